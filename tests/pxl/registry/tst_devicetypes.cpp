/*
 * Pins the tables and rules keyed by device type number: the preset types that belong to it, its
 * family flags, filter values, permitted names and display name. The rows sit mostly at the edges
 * of number ranges and length limits, so that a shifted bound shows up. Name patterns are tested
 * against the whole text through wholeMatch(). Only the display names need loading first; the
 * other functions are called without preparation.
 */
#include <QtTest>

#include "registry/devicetypes.h"

using namespace Pxl;

class TestDeviceTypes : public QObject
{
    Q_OBJECT
private slots:
    void presetTypes_data();
    void presetTypes();
    void families_data();
    void families();
    void names_data();
    void names();
    void otherStrings_data();
    void otherStrings();
    void typeNames();
};

void TestDeviceTypes::presetTypes_data()
{
    QTest::addColumn<int>("dti");
    QTest::addColumn<int>("pti");
    // An unknown device type has preset type 0 but still gets 6501 as its global type. Types 127
    // and 158 lie just outside the range that starts at 128 and ends at 157.
    QTest::addColumn<int>("globalPti");
    QTest::newRow("norb2") << 64 << 6401 << 6501;
    QTest::newRow("65") << 65 << 6500 << 6501;
    QTest::newRow("128") << 128 << 6500 << 6501;
    QTest::newRow("133") << 133 << 6500 << 6501;
    // Device type 134 is an exception inside that range: its neighbours 133 and 135 both give
    // 6500.
    QTest::newRow("mv7") << 134 << 2000 << 6501;
    QTest::newRow("135") << 135 << 6500 << 6501;
    QTest::newRow("154") << 154 << 6500 << 6501;
    QTest::newRow("157") << 157 << 6500 << 6501;
    QTest::newRow("158 unknown") << 158 << 0 << 6501;
    QTest::newRow("127 unknown") << 127 << 0 << 6501;
    QTest::newRow("da") << 176 << 4000 << 4001;
    // For 257, 1025 and 273 the ordinary and the global preset type are the same.
    QTest::newRow("rq") << 257 << 251 << 251;
    QTest::newRow("rq 1025") << 1025 << 251 << 251;
    QTest::newRow("gesk") << 273 << 252 << 252;
    QTest::newRow("zero") << 0 << 0 << 6501;
}

void TestDeviceTypes::presetTypes()
{
    QFETCH(int, dti);
    QFETCH(int, pti);
    QFETCH(int, globalPti);
    QCOMPARE(presetTypeIdForDeviceType(dti), pti);
    QCOMPARE(globalPresetTypeIdForDeviceType(dti), globalPti);
}

void TestDeviceTypes::families_data()
{
    QTest::addColumn<int>("dti");
    QTest::addColumn<bool>("zorAmp");
    QTest::addColumn<bool>("zorFamily");
    QTest::addColumn<int>("userPresetKind");
    QTest::addColumn<int>("firTaps");
    QTest::addColumn<double>("stackOffset");
    QTest::newRow("64") << 64 << false << false << 3 << 0 << 0.0;
    // The two flags are not the same: 65 and 154 belong to the family without being amplifiers of
    // it, while 128 and 157 are both.
    QTest::newRow("65") << 65 << false << true << 1 << 0 << 0.0;
    QTest::newRow("128") << 128 << true << true << 1 << 0 << 0.0;
    QTest::newRow("134") << 134 << false << false << 3 << 0 << 0.0;
    QTest::newRow("154") << 154 << false << true << 1 << 0 << 0.0;
    QTest::newRow("157") << 157 << true << true << 1 << 0 << 0.0;
    QTest::newRow("176") << 176 << false << false << 2 << 0 << 0.0;
    // The 1024 taps and the non-zero stack offset occur together, in the rows with user preset
    // kind 0; every other row has 0 for both.
    QTest::newRow("257") << 257 << false << false << 0 << 1024 << -1.04e-05;
    QTest::newRow("273") << 273 << false << false << 0 << 1024 << -1.04e-05;
    QTest::newRow("1025") << 1025 << false << false << 0 << 1024 << -1.04e-05;
    QTest::newRow("unknown") << 9 << false << false << 3 << 0 << 0.0;
}

void TestDeviceTypes::families()
{
    QFETCH(int, dti);
    // QTEST compares the result with the column of the given name in the current row, so the names
    // must match those in families_data().
    QTEST(isZorAmpType(dti), "zorAmp");
    QTEST(isZorFamilyType(dti), "zorFamily");
    QTEST(userPresetKindForType(dti), "userPresetKind");
    QTEST(firTapsForDeviceType(dti), "firTaps");
    // Doubles are compared with a relative tolerance, which leaves no room around an expected 0.0.
    QTEST(filterStackOffsetForDeviceType(dti), "stackOffset");
    QVERIFY(isSamePresetFamily(dti, dti));
}

static bool wholeMatch(const QRegularExpression &re, const QString &text)
{
    // Without anchoring, a name of 23 characters would pass because 22 of them match. An invalid
    // pattern counts as no match. Only the pattern text is carried over, so options set on the
    // expression have no effect here.
    const QRegularExpression anchored(QRegularExpression::anchoredPattern(re.pattern()));
    return anchored.isValid() && anchored.match(text).hasMatch();
}

void TestDeviceTypes::names_data()
{
    QTest::addColumn<int>("dti");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    // The longest name accepted and the first one refused: the limit is 22 characters.
    const QString n22 = QString(22, QLatin1Char('a'));
    const QString n23 = QString(23, QLatin1Char('a'));
    for (int dti : {130, 154, 176, 257}) {
        const QByteArray t = QByteArray::number(dti);
        QTest::newRow(t + " one char") << dti << "A" << true;
        QTest::newRow(t + " 22 chars") << dti << n22 << true;
        QTest::newRow(t + " 23 chars") << dti << n23 << false;
        QTest::newRow(t + " trailing blank") << dti << "Amp " << false;
        QTest::newRow(t + " leading blank") << dti << " Amp" << false;
        QTest::newRow(t + " inner blank") << dti << "Amp 1" << true;
        QTest::newRow(t + " empty") << dti << "" << false;
    }
    // The same letter outside ASCII is refused for 130 and 176 but accepted for 154 and 257, so
    // each type needs its own row.
    const QString umlaut = QStringLiteral("K\u00e4fer");
    QTest::newRow("zor umlaut") << 130 << umlaut << false;
    QTest::newRow("154 umlaut") << 154 << umlaut << true;
    QTest::newRow("rq umlaut") << 257 << umlaut << true;
    QTest::newRow("da umlaut") << 176 << umlaut << false;
    // The star is refused in a device name of type 176, yet otherStrings_data() expects it to be
    // accepted for the same type in other strings.
    QTest::newRow("da star") << 176 << "Amp*1" << false;
    QTest::newRow("zor star") << 130 << "Amp*1" << true;
    QTest::newRow("da tilde") << 176 << "Amp~1" << true;
    // The escape takes exactly four hexadecimal digits, so the text is an a, the control character
    // 1 and a b.
    QTest::newRow("154 control char") << 154 << QStringLiteral("a\u0001b") << false;
}

void TestDeviceTypes::names()
{
    QFETCH(int, dti);
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    // Checked on its own because wholeMatch() answers false for an invalid pattern, which would
    // let the rows that expect a refusal pass.
    QVERIFY(deviceNameRegex(dti).isValid());
    QCOMPARE(wholeMatch(deviceNameRegex(dti), name), accepted);
}

void TestDeviceTypes::otherStrings_data()
{
    QTest::addColumn<int>("dti");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    // Other strings may be longer than device names: 31 characters are accepted and 32 are
    // refused.
    QTest::newRow("31 chars") << 130 << QString(31, QLatin1Char('x')) << true;
    QTest::newRow("32 chars") << 130 << QString(32, QLatin1Char('x')) << false;
    QTest::newRow("da 31 chars") << 176 << QString(31, QLatin1Char('x')) << true;
    QTest::newRow("da 32 chars") << 176 << QString(32, QLatin1Char('x')) << false;
    QTest::newRow("latin letter") << 130 << QStringLiteral("\u00c0bc") << true;
    QTest::newRow("da latin letter") << 176 << QStringLiteral("\u00c0bc") << false;
    QTest::newRow("da star") << 176 << "a*b" << true;
}

void TestDeviceTypes::otherStrings()
{
    QFETCH(int, dti);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QVERIFY(nameRegexForDeviceType(dti).isValid());
    QCOMPARE(wholeMatch(nameRegexForDeviceType(dti), text), accepted);
}

void TestDeviceTypes::typeNames()
{
    // Has to come first, as the lookups below expect the names to be loaded.
    loadDeviceTypeNames();
    for (int dti : {64, 65, 128, 134, 135, 154, 157, 176, 257, 273, 1025}) {
        QVERIFY2(!deviceTypeName(dti).isEmpty(), qPrintable(QString::number(dti)));
        QCOMPARE(stringTableText(dti), deviceTypeName(dti));
    }
    // An unknown type gives an empty string.
    QVERIFY(deviceTypeName(999).isEmpty());
    QVERIFY(deviceTypeName(0).isEmpty());
}

QTEST_GUILESS_MAIN(TestDeviceTypes)
#include "tst_devicetypes.moc"
