/*
 * Checks the functions that derive preset types, families, permitted names and capabilities from a
 * device type number, or from device data with firmware and vendor. Most tests are table driven: a
 * _data method lists inputs with literal answers and its partner compares them. The tables include
 * neighbouring and unknown types as well as firmware on both sides of a threshold. Name lists are
 * parsed from JSON, and loadDeviceTypeNames must run before type names are looked up.
 */
#include <QtTest>

#include "support/devicedatafixture.h"
#include "support/testmain.h"

#include "pxa/identity/devicedata.h"
#include "pxl/registry/devicecapabilities.h"
#include "pxl/core/devicetypes.h"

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
    void nameListFailures_data();
    void nameListFailures();
    void nameList();
    void capabilities_data();
    void userPresetCapabilities_data();
    void userPresetCapabilities();
    void capabilities();
    void vendorTests();
};

// Types 64 and 134 have preset types of their own, while the other known types from 65 to 157
// listed here share 6500. An unknown type gives 0, but its global preset type still falls back to
// 6501.
void TestDeviceTypes::presetTypes_data()
{
    QTest::addColumn<int>("dti");
    QTest::addColumn<int>("pti");
    QTest::addColumn<int>("globalPti");
    QTest::newRow("norb2") << 64 << 6401 << 6501;
    QTest::newRow("65") << 65 << 6500 << 6501;
    QTest::newRow("128") << 128 << 6500 << 6501;
    QTest::newRow("133") << 133 << 6500 << 6501;
    QTest::newRow("mv7") << 134 << 2000 << 6501;
    QTest::newRow("135") << 135 << 6500 << 6501;
    QTest::newRow("154") << 154 << 6500 << 6501;
    QTest::newRow("157") << 157 << 6500 << 6501;
    // 158 and 127 sit just outside known types, so a range check that is off by one shows up here.
    QTest::newRow("158 unknown") << 158 << 0 << 6501;
    QTest::newRow("127 unknown") << 127 << 0 << 6501;
    // For type 176 the two ids differ, 4000 and 4001; the 25x ids below are the same for both
    // questions.
    QTest::newRow("da") << 176 << 4000 << 4001;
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

// Being an amplifier is narrower than being in the family: 128 and 157 are both, 65 and 154 are
// only in the family. Only 257, 273 and 1025 expect FIR taps and a stack offset. The unknown type
// 9 gets user preset kind 3, the same as 64 and 134.
void TestDeviceTypes::families_data()
{
    QTest::addColumn<int>("dti");
    QTest::addColumn<bool>("zorAmp");
    QTest::addColumn<bool>("zorFamily");
    QTest::addColumn<int>("userPresetKind");
    QTest::addColumn<int>("firTaps");
    QTest::addColumn<double>("stackOffset");
    QTest::newRow("64") << 64 << false << false << 3 << 0 << 0.0;
    QTest::newRow("65") << 65 << false << true << 1 << 0 << 0.0;
    QTest::newRow("128") << 128 << true << true << 1 << 0 << 0.0;
    QTest::newRow("134") << 134 << false << false << 3 << 0 << 0.0;
    QTest::newRow("154") << 154 << false << true << 1 << 0 << 0.0;
    QTest::newRow("157") << 157 << true << true << 1 << 0 << 0.0;
    QTest::newRow("176") << 176 << false << false << 2 << 0 << 0.0;
    QTest::newRow("257") << 257 << false << false << 0 << 1024 << -1.04e-05;
    QTest::newRow("273") << 273 << false << false << 0 << 1024 << -1.04e-05;
    QTest::newRow("1025") << 1025 << false << false << 0 << 1024 << -1.04e-05;
    QTest::newRow("unknown") << 9 << false << false << 3 << 0 << 0.0;
}

void TestDeviceTypes::families()
{
    QFETCH(int, dti);
    // QTEST compares with the named column of the current row and needs exactly the column's type,
    // so a changed return type must be matched in families_data.
    QTEST(isZorAmpType(dti), "zorAmp");
    QTEST(isZorFamilyType(dti), "zorFamily");
    QTEST(userPresetKindForType(dti), "userPresetKind");
    QTEST(firTapsForDeviceType(dti), "firTaps");
    QTEST(filterStackOffsetForDeviceType(dti), "stackOffset");
    // Every listed type must belong to its own preset family, even the unknown one.
    QVERIFY(isSamePresetFamily(dti, dti));
}

// Tells whether the expression matches the entire text and not just a part of it. The anchored
// copy is built from the pattern alone, without the pattern options of re. An invalid pattern
// counts as no match.
static bool wholeMatch(const QRegularExpression &re, const QString &text)
{
    const QRegularExpression anchored(QRegularExpression::anchoredPattern(re.pattern()));
    return anchored.isValid() && anchored.match(text).hasMatch();
}

void TestDeviceTypes::names_data()
{
    QTest::addColumn<int>("dti");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    // 22 characters is the longest device name accepted and 23 the shortest one refused for
    // length.
    const QString n22 = QString(22, QLatin1Char('a'));
    const QString n23 = QString(23, QLatin1Char('a'));
    // These seven rules hold alike for all four types: 1 to 22 characters, blanks only inside the
    // name.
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
    // A letter outside ASCII separates the types: 130 and 176 refuse it, 154 and 257 accept it.
    const QString umlaut = QStringLiteral("K\u00e4fer");
    QTest::newRow("zor umlaut") << 130 << umlaut << false;
    QTest::newRow("154 umlaut") << 154 << umlaut << true;
    QTest::newRow("rq umlaut") << 257 << umlaut << true;
    QTest::newRow("da umlaut") << 176 << umlaut << false;
    // The star is refused for 176 but accepted for 130, while the tilde is accepted for 176, so
    // the sets of permitted characters differ by type.
    QTest::newRow("da star") << 176 << "Amp*1" << false;
    QTest::newRow("zor star") << 130 << "Amp*1" << true;
    QTest::newRow("da tilde") << 176 << "Amp~1" << true;
    // Accepting letters beyond ASCII does not extend to control characters.
    QTest::newRow("154 control char") << 154 << QStringLiteral("a\u0001b") << false;
}

void TestDeviceTypes::names()
{
    QFETCH(int, dti);
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    // Checked first because wholeMatch returns false for an invalid pattern, which would let the
    // rows that expect a refusal pass.
    QVERIFY(deviceNameRegex(dti).isValid());
    QCOMPARE(wholeMatch(deviceNameRegex(dti), name), accepted);
}

// Other names follow looser rules than device names: up to 31 characters instead of 22. Type 130
// accepts an accented letter here and type 176 accepts a star, both refused in names_data.
void TestDeviceTypes::otherStrings_data()
{
    QTest::addColumn<int>("dti");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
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
    // Fills the names that deviceTypeName and stringTableText read below.
    loadDeviceTypeNames();
    for (int dti : {64, 65, 128, 134, 135, 154, 157, 176, 257, 273, 1025}) {
        QVERIFY2(!deviceTypeName(dti).isEmpty(), qPrintable(QString::number(dti)));
        // The string table must give the same text when asked with a device type number.
        QCOMPARE(stringTableText(dti), deviceTypeName(dti));
    }
    // An unknown type yields an empty string, not a placeholder.
    QVERIFY(deviceTypeName(999).isEmpty());
    QVERIFY(deviceTypeName(0).isEmpty());
}

// The expected warnings contain the text of Qt's JSON parser, in quotes because QDebug quotes
// strings. Empty input is an error too and reports the same text as input that is not JSON.
void TestDeviceTypes::nameListFailures_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("warning");
    QTest::newRow("unterminated") << QByteArray("{\"64\": \"A\"") << "Device type names not available: \"unterminated string\"";
    QTest::newRow("not JSON") << QByteArray("names") << "Device type names not available: \"illegal value\"";
    QTest::newRow("empty") << QByteArray() << "Device type names not available: \"illegal value\"";
}

void TestDeviceTypes::nameListFailures()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, warning);
    // Must precede the call that warns. If the message does not arrive, the test fails, so this
    // also verifies the wording.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    QVERIFY(readDeviceTypeNames(json).isEmpty());
}

void TestDeviceTypes::nameList()
{
    // Bad entries are dropped one by one without losing the rest: "x" is not a number and the
    // value of "65" is not a string, which leaves 64 and 1025.
    const QHash<int, QString> names = readDeviceTypeNames(R"({"64": "Alpha", "x": "No id", "65": 3, "1025": "Beta"})");
    QCOMPARE(names, (QHash<int, QString>{{64, "Alpha"}, {1025, "Beta"}}));
}

void TestDeviceTypes::capabilities_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<QString>("expected");
    // Letters, in order: isType154OrFirmware1005, isType154OrFirmware1033,
    // hasZorFamilyFirmware1032, hasZorFamilyFirmware1034, supportsDeviceDataNotifications,
    // isType154OrDaOrMinFirmware, isOldZorFirmware, isDaOrType154WithMinFirmware,
    // isDaWithFirmware01031, isType154DaOrGesk; then userPresetKind and deviceKindCode.
    QTest::newRow("130 fw 1.0.3.2") << 130 << "1.0.3.2" << "YNYNYYYNNN 0 0";
    QTest::newRow("130 fw 1.0.3.3") << 130 << "1.0.3.3" << "YYYNYYNNNN 1 0";
    QTest::newRow("130 fw 1.0.3.4") << 130 << "1.0.3.4" << "YYYYYYNNNN 1 0";
    QTest::newRow("130 fw 1.0.0.4") << 130 << "1.0.0.4" << "NNNNNYYNNN 0 0";
    QTest::newRow("130 fw 1.0.2.3") << 130 << "1.0.2.3" << "YNNNYYYNNN 0 0";
    // Type 154 counts its firmware differently: below 0.101 it lacks the third and fifth letters,
    // though the fourth is already set.
    QTest::newRow("154 fw 0.100.0.0") << 154 << "0.100.0.0" << "YYNYNYNNNY 1 0";
    QTest::newRow("154 fw 0.101.0.0") << 154 << "0.101.0.0" << "YYYYYYNNNY 1 0";
    QTest::newRow("154 fw 0.102.0.100") << 154 << "0.102.0.100" << "YYYYYYNYNY 1 0";
    QTest::newRow("176 fw 0.103.0.255") << 176 << "0.103.0.255" << "NNNNYYNYNY 2 2";
    QTest::newRow("176 fw 0.103.1.0") << 176 << "0.103.1.0" << "NNNNYYNYYY 2 2";
    QTest::newRow("273 fw 0.1.0.0") << 273 << "0.1.0.0" << "NNNYNNNNNY 0 1";
    QTest::newRow("257 fw 0.128.0.100") << 257 << "0.128.0.100" << "NNNYNYNNNN 0 0";
    QTest::newRow("64 fw 2.0.0.0") << 64 << "2.0.0.0" << "YYNNYYNNNN 3 0";
    QTest::newRow("134 fw 1.0.3.3") << 134 << "1.0.3.3" << "YYNNYYNNNN 3 0";
}

void TestDeviceTypes::capabilities()
{
    QFETCH(int, type);
    QFETCH(QString, firmware);
    QFETCH(QString, expected);
    const Pxa::DeviceData d = device(quint16(type), firmware.toLatin1().constData());
    // The order must match the list of letters in capabilities_data, since the answers are told
    // apart by position alone.
    const bool results[] = {isType154OrFirmware1005(d), isType154OrFirmware1033(d), hasZorFamilyFirmware1032(d),
                            hasZorFamilyFirmware1034(d), supportsDeviceDataNotifications(d),
                            isType154OrDaOrMinFirmware(d), isOldZorFirmware(d), isDaOrType154WithMinFirmware(d),
                            isDaWithFirmware01031(d), isType154DaOrGesk(d)};
    QString actual;
    for (bool r : results)
        actual += r ? QLatin1Char('Y') : QLatin1Char('N');
    actual += QStringLiteral(" %1 %2").arg(userPresetKind(d)).arg(deviceKindCode(d));
    // Comparing one string shows all twelve answers of a row at once when any of them is wrong.
    QCOMPARE(actual, expected);
}

void TestDeviceTypes::userPresetCapabilities_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<bool>("reorder");
    QTest::addColumn<bool>("basePresets");
    QTest::newRow("130 fw 1.0.3.1") << 130 << "1.0.3.1" << false << false;
    QTest::newRow("130 fw 1.0.3.2") << 130 << "1.0.3.2" << false << true;
    QTest::newRow("130 fw 1.0.3.4") << 130 << "1.0.3.4" << true << true;
    QTest::newRow("154 fw 0.100.0.0") << 154 << "0.100.0.0" << true << false;
    QTest::newRow("154 fw 0.101.0.0") << 154 << "0.101.0.0" << true << true;
    QTest::newRow("176 fw 0.103.1.0") << 176 << "0.103.1.0" << false << false;
    QTest::newRow("257 fw 0.128.0.100") << 257 << "0.128.0.100" << true << false;
    QTest::newRow("273 fw 0.1.0.0") << 273 << "0.1.0.0" << true << false;
    QTest::newRow("64 fw 2.0.0.0") << 64 << "2.0.0.0" << false << false;
}

void TestDeviceTypes::userPresetCapabilities()
{
    QFETCH(int, type);
    QFETCH(QString, firmware);
    const Pxa::DeviceData d = device(quint16(type), firmware.toLatin1().constData());
    QTEST(canReorderUserPresets(d), "reorder");
    QTEST(hasBasePresetInfo(d), "basePresets");
}

// The last argument of device() is the vendor; 255 and 49 serve as vendors other than 4.
void TestDeviceTypes::vendorTests()
{
    QVERIFY(isVendor4(device(130, "1.0.0.0", 4)));
    QVERIFY(!isVendor4(device(130, "1.0.0.0", 255)));
    QVERIFY(isDaOfVendor4(device(176, "1.0.0.0", 4)));
    QVERIFY(!isDaOfVendor4(device(176, "1.0.0.0", 49)));
    QCOMPARE(daOfVendor4Flag(device(176, "1.0.0.0", 4)), std::optional<bool>(true));
    // The flag is either true or absent, never false in these cases: another vendor or another
    // type leaves the optional empty.
    QVERIFY(!daOfVendor4Flag(device(176, "1.0.0.0", 49)).has_value());
    QVERIFY(!daOfVendor4Flag(device(130, "1.0.0.0", 4)).has_value());
    // Compares addresses, not patterns: both overloads must return a reference to the same stored
    // expression.
    QCOMPARE(&deviceNameRegex(device(176, "1.0.0.0")), &deviceNameRegex(176));
}

HALCYRA_TEST_MAIN(TestDeviceTypes)
#include "tst_devicetypes.moc"
