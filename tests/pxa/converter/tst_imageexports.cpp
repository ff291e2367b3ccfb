/*
 * Checks the text forms in which images, preset lists and spectra are exported, comparing whole
 * outputs byte for byte. The C array test is driven by data rows, while the two tables are written
 * into in-memory buffers. Tabs, line ends and spaces are therefore part of what is fixed here, and
 * any change of layout needs the expected texts changed too.
 */
#include <QtTest>

#include "pxa/core/bytereader.h"
#include "pxa/converter/carraytext.h"
#include "pxa/presetlist/presetinfolist.h"
#include "pxa/converter/presetlisttable.h"
#include "pxa/converter/spectratable.h"
#include "support/testmain.h"

using namespace Pxa;

class TestImageExports : public QObject
{
    Q_OBJECT
private slots:
    void cArray_data();
    void cArray();
    void presetListTable();
    void spectraTable();
};

void TestImageExports::cArray_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<QByteArray>("text");
    // The array length counts 32-bit words, not bytes. This ending therefore fits both the 8-byte
    // rows and the 6-byte row, whose short last word counts as one.
    const QByteArray tail2 = "}; \n\n unsigned long array_length = 0x00000002;\n\n #define ARRAY_LENGTH 0x00000002\n\n";
    const QByteArray eight = QByteArray::fromHex("0001020304050607");
    QTest::newRow("8 bytes") << eight << false
                             << QByteArray("unsigned int array[] = {\n0x00010203 ,0x04050607 ,") + tail2;
    QTest::newRow("8 bytes reversed") << eight << true
                                      << QByteArray("unsigned int array[] = {\n0x03020100 ,0x07060504 ,") + tail2;
    // A line break follows the fourth word, so here the closing brace starts a new line. The
    // two-word rows have it on the same line as the words.
    QTest::newRow("16 bytes") << QByteArray::fromHex("000102030405060708090a0b0c0d0eff") << false
                              << QByteArray("unsigned int array[] = {\n0x00010203 ,0x04050607 ,0x08090a0b ,0x0c0d0eff ,\n"
                                            "}; \n\n unsigned long array_length = 0x00000004;\n\n #define ARRAY_LENGTH 0x00000004\n\n");
    // Reversal works within each word: a1 b2 c3 d4 becomes 0xd4c3b2a1, and the remaining e5 f6
    // becomes 0xf6e5 without padding.
    QTest::newRow("6 bytes, short last word") << QByteArray::fromHex("a1b2c3d4e5f6") << true
                                              << QByteArray("unsigned int array[] = {\n0xd4c3b2a1 ,0xf6e5 ,") + tail2;
    QTest::newRow("empty") << QByteArray() << false
                           << QByteArray("unsigned int array[] = {\n}; \n\n unsigned long array_length = 0x00000000;\n\n"
                                         " #define ARRAY_LENGTH 0x00000000\n\n");
}

void TestImageExports::cArray()
{
    QFETCH(QByteArray, image);
    QFETCH(bool, reverse);
    QFETCH(QByteArray, text);
    QCOMPARE(cArrayText(image, reverse), text);
}

void TestImageExports::presetListTable()
{
    {
        // An empty list still gets its heading, followed by an error line in place of rows.
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        writePresetListTable(PresetInfoList(), &buf);
        QCOMPARE(buf.data(), QByteArray("#\tBank\tIndex\tName\nERROR: Exported Preset List invalid!\n"));
    }
    QByteArray rec;
    ByteWriter w(&rec);
    // A record is 32 bytes: five single bytes, a 32-bit number and a name filled with zeros to 23
    // bytes, here 5 + 18 and below 4 + 19. The second and third bytes appear in the table as bank
    // and index.
    w.u8(0).u8(1).u8(10).u8(0).u8(0).i32(-1).bytes("Stage").zeros(18);
    w.u8(1).u8(0).u8(255).u8(0).u8(0).i32(-1).bytes("User").zeros(19);
    ByteReader r(rec);
    PresetInfoList list;
    list.appendExtendedRecords(r, 2, 0);
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    writePresetListTable(list, &buf);
    QCOMPARE(buf.data(), QByteArray("#\tBank\tIndex\tName\n1\t0x01\t0x0a\tStage\n2\t0x00\t0xff\tUser\n"));
}

void TestImageExports::spectraTable()
{
    // Numbers are written with two decimals. 2.005 becomes 2.00 because the nearest double lies
    // slightly below it.
    SpectraTable t({20.0, 1000.5});
    t.addColumn(QStringLiteral("Left"), {-3.14159, 0.0});
    t.addColumn(QStringLiteral("Right"), {1.0, 2.005});
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    t.write(&buf);
    QCOMPARE(buf.data(), QByteArray("f [Hz]\tLeft\tRight\n20.00\t-3.14\t1.00\n1000.50\t0.00\t2.00\n"));
}

HALCYRA_TEST_MAIN(TestImageExports)
#include "tst_imageexports.moc"
