#include <QtTest>

#include "image/binarymapperbase.h"

using namespace Pxa;

class TestRecordCodecs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void routingCellWord_data();
    void routingCellWord();
    void scrambler();
    void scramblerSeedIsASetting();
};

void TestRecordCodecs::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Kelvorn"));
    QCoreApplication::setApplicationName(QStringLiteral("HalcyraImageTest"));
    QSettings().clear();
}

void TestRecordCodecs::routingCellWord_data()
{
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("exclude");
    QTest::addColumn<double>("gain");
    QTest::addColumn<double>("delay");
    QTest::addColumn<int>("word");
    QTest::addColumn<int>("result");
    QTest::newRow("active, -63 dB, no delay") << true << false << -63.0 << 0.0 << 0 << 0x8000;
    QTest::newRow("excluded, inactive, 0 dB") << false << true << 0.0 << 0.0 << 0 << 0x7FFF;
    QTest::newRow("inactive clears bit 15") << false << false << -63.0 << 0.0 << 0x8000 << 0x0000;
    // 0.005 s -> 5, gain 6 dB -> 69 kept to 6 bits = 5
    QTest::newRow("delay and gain fields") << true << false << 6.0 << 0.005 << 0 << (0x8000 | (5 << 6) | 5);
    QTest::newRow("delay kept to 9 bits") << true << false << 0.0 << 0.513 << 0 << (0x8000 | (1 << 6) | 63);
}

void TestRecordCodecs::routingCellWord()
{
    QFETCH(bool, active);
    QFETCH(bool, exclude);
    QFETCH(double, gain);
    QFETCH(double, delay);
    QFETCH(int, word);
    QFETCH(int, result);
    QCOMPARE(int(BinaryMapperBase::routingCellWord(active, exclude, gain, delay, quint16(word))), result);
}

void TestRecordCodecs::scrambler()
{
    const quint32 seed = 0x12345678u;
    QVector<quint32> zero(3, 0u);
    BinaryMapperBase::scrambleWords(zero, seed);
    // The generator's outputs: the seed, then state * 1664525 + 1013904223.
    const quint32 s1 = seed * 1664525u + 1013904223u;
    const quint32 s2 = s1 * 1664525u + 1013904223u;
    QCOMPARE(zero, (QVector<quint32>{seed, s1, s2}));
    QVector<quint32> words{1, 2, 3, 0xFFFFFFFFu};
    const QVector<quint32> original = words;
    BinaryMapperBase::scrambleWords(words);
    QVERIFY(words != original);
    BinaryMapperBase::scrambleWords(words);
    QCOMPARE(words, original);
}

void TestRecordCodecs::scramblerSeedIsASetting()
{
    QCOMPARE(BinaryMapperBase::scramblerSeed(), BinaryMapperBase::DefaultScramblerSeed);
    QSettings().setValue(QStringLiteral("crypto/firScramblerSeed"), 77u);
    QCOMPARE(BinaryMapperBase::scramblerSeed(), 77u);
    QVector<quint32> w{0};
    BinaryMapperBase::scrambleWords(w);
    QCOMPARE(w.first(), 77u);
    QSettings().remove(QStringLiteral("crypto/firScramblerSeed"));
}

QTEST_GUILESS_MAIN(TestRecordCodecs)
#include "tst_recordcodecs.moc"
