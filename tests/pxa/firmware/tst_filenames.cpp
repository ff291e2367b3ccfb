// Safe file names and proposed paths of file dialogs.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fstream>

#include "pxa/core/filenames.h"
#include "support/testmain.h"

class TestFileNames : public QObject
{
    Q_OBJECT

private slots:
    void safeFileName_data();
    void safeFileName();
    void suggestedFilePath_data();
    void suggestedFilePath();
    void stdFileNameOpensTheFile();
};

void TestFileNames::safeFileName_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("safe");

    QTest::newRow("refused and blanks") << "  My:Preset / 2 \n" << "My_Preset _ 2";
    QTest::newRow("every refused character") << "a>b<c:d/e\\f|g?h*i\"j" << "a_b_c_d_e_f_g_h_i_j";
    QTest::newRow("tab is white space") << QStringLiteral("A\tB") << "A B";
    QTest::newRow("inner runs") << QStringLiteral("A \t\r\n  B") << "A B";
    QTest::newRow("other control characters") << QStringLiteral("A\x01" "B\x1f" "C\x7f" "D") << "A_B_C_D";
    QTest::newRow("allowed punctuation") << "a-b_c.d (e) [f] #1 &g" << "a-b_c.d (e) [f] #1 &g";
    QTest::newRow("non-ASCII kept") << QStringLiteral("Größe µ") << QStringLiteral("Größe µ");
    QTest::newRow("empty") << "" << "";
}

void TestFileNames::safeFileName()
{
    QFETCH(QString, text);
    QFETCH(QString, safe);
    QCOMPARE(Pxa::toSafeFileName(text), safe);
}

void TestFileNames::suggestedFilePath_data()
{
    QTest::addColumn<QString>("location"); // relative to a temporary folder; "<missing>" for a path that does not exist
    QTest::addColumn<QString>("baseName");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("expected"); // relative to the temporary folder

    QTest::newRow("folder") << "docs" << "presetlist_A" << "csv" << "docs/presetlist_A.csv";
    QTest::newRow("remembered file") << "x/old.csv" << "presetlist_A" << "csv" << "x/presetlist_A.csv";
    QTest::newRow("question mark") << "docs" << "what?" << "csv" << "docs/what_.csv";
    QTest::newRow("suffix replaced too") << "docs" << "a" << "c:v" << "docs/a.c_v";
    QTest::newRow("slash cannot leave the folder") << "docs" << "../up" << "csv" << "docs/.._up.csv";
    QTest::newRow("file that no longer exists") << "x/gone.csv" << "b" << "txt" << "x/b.txt";
}

void TestFileNames::suggestedFilePath()
{
    QFETCH(QString, location);
    QFETCH(QString, baseName);
    QFETCH(QString, suffix);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    QDir root(dir.path());
    QVERIFY(root.mkpath(QStringLiteral("docs")));
    QVERIFY(root.mkpath(QStringLiteral("x")));
    QFile old(root.filePath(QStringLiteral("x/old.csv")));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.close();

    QCOMPARE(Pxa::suggestedFilePath(root.filePath(location), baseName, suffix), root.filePath(expected));
}

void TestFileNames::stdFileNameOpensTheFile()
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("Grüße µ.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write("hello"), qint64(5));
    file.close();

    const std::string name = Pxa::toStdFileName(path);
    QCOMPARE(QByteArray::fromStdString(name), QFile::encodeName(path));
    std::ifstream in(name);
    std::string text;
    in >> text;
    QCOMPARE(text, std::string("hello"));
}

HALCYRA_TEST_MAIN(TestFileNames)
#include "tst_filenames.moc"
