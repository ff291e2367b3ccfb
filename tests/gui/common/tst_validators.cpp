/*
 * Feeds whole texts to the validators for addresses, netmasks, names, device strings and system
 * ids, and compares the state each one returns. Most tests are data-driven: a function ending in
 * _data fills the rows, then the function with the same name minus that ending runs once per row
 * and fetches the columns by name, so column names and types must agree with the fetches. Two
 * tests work through a shown QLineEdit instead, because input masks and revalidation show only
 * there. Throughout, Invalid means the line edit refuses the keystroke, while Intermediate lets
 * the text stand without making it acceptable input.
 */
#include <QtTest/QtTest>

#include <QLineEdit>

#include "common/inputs/devicestringvalidator.h"
#include "common/inputs/ipvalidator.h"
#include "common/inputs/namevalidator.h"
#include "common/inputs/netmaskvalidator.h"
#include "common/inputs/systemidvalidator.h"
#include "common/utils/guiutils.h"
#include "pxa/identity/deviceidentity.h"
#include "support/widgettestmain.h"

// Lets the state be used as a column type by QTest::addColumn and QFETCH. The macro has to stand
// outside any namespace and ahead of the first such use.
Q_DECLARE_METATYPE(QValidator::State)

namespace {

// Takes the text by value because validate() wants a modifiable string and cursor position. The
// cursor is put at the end, as after typing, and any change the validator makes to the copy is
// dropped: only the state comes back.
QValidator::State validated(const QValidator &validator, QString text)
{
    int pos = text.size();
    return validator.validate(text, pos);
}

QString repeated(QChar c, int n)
{
    return QString(n, c);
}

} // namespace

class TestValidators : public QObject
{
    Q_OBJECT

private slots:
    // QTest finds the tests among the private slots and runs them in the order declared here. The
    // _data slots are not tests of their own; each is called ahead of its partner.
    void ipAddresses_data();
    void ipAddresses();
    void ipWithInputMask();
    void netmasks_data();
    void netmasks();
    void names_data();
    void names();
    void sanitizedNames_data();
    void sanitizedNames();
    void deviceStrings_data();
    void deviceStrings();
    void deviceKindChangeRevalidatesField();
    void systemIds_data();
    void systemIds();
};

void TestValidators::ipAddresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QValidator::State>("state");
    QTest::newRow("leading zeros") << QStringLiteral("192.168.001.010") << QValidator::Acceptable;
    QTest::newRow("plain") << QStringLiteral("10.0.0.1") << QValidator::Acceptable;
    QTest::newRow("broadcast") << QStringLiteral("255.255.255.255") << QValidator::Acceptable;
    // Well formed but not usable as an address, so it is Intermediate: a further edit can still
    // make it acceptable. 256 in the next row is refused outright.
    QTest::newRow("any address") << QStringLiteral("0.0.0.0") << QValidator::Intermediate;
    QTest::newRow("octet too large") << QStringLiteral("256.1.1.1") << QValidator::Invalid;
    QTest::newRow("letters") << QStringLiteral("192.168.a.1") << QValidator::Invalid;
    QTest::newRow("IPv6") << QStringLiteral("::1") << QValidator::Invalid;
    // Empty text is Invalid for addresses, whereas the name, device string and system id
    // validators call it Intermediate.
    QTest::newRow("empty") << QString() << QValidator::Invalid;
    QTest::newRow("blank octets") << QStringLiteral("192.168.___.___") << QValidator::Acceptable;
    QTest::newRow("half-blank octets") << QStringLiteral("192.168.1__.10_") << QValidator::Acceptable;
    QTest::newRow("all blank") << QStringLiteral("___.___.___.___") << QValidator::Intermediate;
}

void TestValidators::ipAddresses()
{
    QFETCH(QString, text);
    QFETCH(QValidator::State, state);
    QCOMPARE(validated(PxaGui::IpValidator(), text), state);
}

void TestValidators::ipWithInputMask()
{
    // An address typed into a masked field, the last two octets left blank.
    QLineEdit edit;
    // In a Qt mask, 0 permits a digit without requiring it, so the mask itself does not object to
    // blank octets and hasAcceptableInput() depends on the validator. The part after the semicolon
    // sets the blank character.
    edit.setInputMask(QStringLiteral("000.000.000.000;_"));
    // setValidator() does not take ownership; the parent passed to the constructor is what deletes
    // the validator.
    edit.setValidator(new PxaGui::IpValidator(&edit));
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    edit.setFocus();
    // Typing has to start in the first octet. The mask steps over the dots by itself, so six
    // digits fill exactly two octets.
    edit.setCursorPosition(0);
    QTest::keyClicks(&edit, QStringLiteral("192168"));
    QCOMPARE(edit.displayText(), QStringLiteral("192.168.___.___"));
    QVERIFY(edit.hasAcceptableInput());
    // displayText() still holds the underscores, which text() would leave out. They are stripped
    // first, then the empty octets are filled with 0.
    QCOMPARE(PxaGui::normalizedIpv4Text(PxaGui::withoutMaskBlanks(edit.displayText())),
             QStringLiteral("192.168.0.0"));
}

void TestValidators::netmasks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QValidator::State>("state");
    // Acceptable masks are an unbroken run of one bits from the top, here from /1 up to /30.
    // Broken runs and the lengths 0, 31 and 32 are Intermediate, since they consist of valid
    // octets and may be on the way to a good mask.
    QTest::newRow("/24") << QStringLiteral("255.255.255.0") << QValidator::Acceptable;
    QTest::newRow("/1") << QStringLiteral("128.0.0.0") << QValidator::Acceptable;
    QTest::newRow("/30") << QStringLiteral("255.255.255.252") << QValidator::Acceptable;
    QTest::newRow("gap") << QStringLiteral("255.0.255.0") << QValidator::Intermediate;
    QTest::newRow("lowest bit only") << QStringLiteral("0.0.0.1") << QValidator::Intermediate;
    QTest::newRow("/31") << QStringLiteral("255.255.255.254") << QValidator::Intermediate;
    QTest::newRow("/32") << QStringLiteral("255.255.255.255") << QValidator::Intermediate;
    QTest::newRow("/0") << QStringLiteral("0.0.0.0") << QValidator::Intermediate;
    QTest::newRow("blank octets") << QStringLiteral("255.255.___.___") << QValidator::Acceptable;
    // An octet that is missing altogether is Invalid, unlike one made of mask blanks in the row
    // above.
    QTest::newRow("no address") << QStringLiteral("255.255.255.") << QValidator::Invalid;
    QTest::newRow("octet too large") << QStringLiteral("255.256.0.0") << QValidator::Invalid;
}

void TestValidators::netmasks()
{
    QFETCH(QString, text);
    QFETCH(QValidator::State, state);
    QCOMPARE(validated(PxaGui::NetmaskValidator(), text), state);
}

void TestValidators::names_data()
{
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QValidator::State>("state");
    QTest::newRow("empty") << 19 << QString() << QValidator::Intermediate;
    // The maximum is exclusive: with 19, a name of 18 characters passes and one of 19 is refused.
    QTest::newRow("18 of 19") << 19 << repeated(QLatin1Char('a'), 18) << QValidator::Acceptable;
    QTest::newRow("19 of 19") << 19 << repeated(QLatin1Char('a'), 19) << QValidator::Invalid;
    QTest::newRow("31 of 32") << 32 << repeated(QLatin1Char('a'), 31) << QValidator::Acceptable;
    // The last letter is U+00FF, the top of Latin-1. The euro sign in the next row, U+20AC, lies
    // beyond it and is refused even though the text is short enough.
    QTest::newRow("Latin-1 letters") << 19 << QStringLiteral("Bühne Süd ÿ") << QValidator::Acceptable;
    QTest::newRow("euro sign") << 19 << QStringLiteral("Price €") << QValidator::Invalid;
}

void TestValidators::names()
{
    QFETCH(int, maximum);
    QFETCH(QString, text);
    QFETCH(QValidator::State, state);
    QCOMPARE(validated(PxaGui::NameValidator(maximum), text), state);
}

void TestValidators::sanitizedNames_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fixed");
    QTest::newRow("euro sign") << QStringLiteral("Price €") << QStringLiteral("Price ?");
    // Spaces are left alone while the name fits, including the double one and the one at the end.
    QTest::newRow("short stays") << QStringLiteral("a  b ") << QStringLiteral("a  b ");
    // The input has 28 characters, too many for a maximum of 19. Collapsing the spaces leaves 23,
    // still too many, so the text is then cut to 18.
    QTest::newRow("long simplified and cut")
        << QStringLiteral("  Left   main  array speaker") << QStringLiteral("Left main array sp");
    QTest::newRow("long with euro") << QStringLiteral("€€€€€€€€€€€€€€€€€€€€") << repeated(QLatin1Char('?'), 18);
}

void TestValidators::sanitizedNames()
{
    QFETCH(QString, text);
    QFETCH(QString, fixed);
    PxaGui::NameValidator validator(19);
    // fixup() works in place, so it gets a copy; the untouched text is needed again for
    // sanitizeName(), which must give the same result.
    QString input = text;
    validator.fixup(input);
    QCOMPARE(input, fixed);
    QCOMPARE(sanitizeName(text, 19), fixed);
    // Repaired text has to pass the validator that repaired it.
    QCOMPARE(validated(validator, input), QValidator::Acceptable);
}

void TestValidators::deviceStrings_data()
{
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QValidator::State>("state");
    // Lengths on both sides of the two limits: names (kind 1) may have 22 characters, other texts
    // 31.
    const QString n22 = repeated(QLatin1Char('x'), 22);
    const QString n23 = repeated(QLatin1Char('x'), 23);
    const QString n31 = repeated(QLatin1Char('x'), 31);
    const QString n32 = repeated(QLatin1Char('x'), 32);
    QTest::newRow("154 name 22") << 154 << 1 << n22 << QValidator::Acceptable;
    QTest::newRow("154 name 23") << 154 << 1 << n23 << QValidator::Invalid;
    QTest::newRow("154 text 31") << 154 << 0 << n31 << QValidator::Acceptable;
    QTest::newRow("154 text 32") << 154 << 0 << n32 << QValidator::Invalid;
    QTest::newRow("154 name Latin-1") << 154 << 1 << QStringLiteral("Bühne") << QValidator::Acceptable;
    QTest::newRow("176 name 22") << 176 << 1 << n22 << QValidator::Acceptable;
    QTest::newRow("176 name 23") << 176 << 1 << n23 << QValidator::Invalid;
    // For type 176 an asterisk is refused in names only, but Latin-1 letters are refused in names
    // and texts alike. Type 130 refuses them only in names.
    QTest::newRow("176 name asterisk") << 176 << 1 << QStringLiteral("a*b") << QValidator::Invalid;
    QTest::newRow("176 name Latin-1") << 176 << 1 << QStringLiteral("Bühne") << QValidator::Invalid;
    QTest::newRow("176 text asterisk") << 176 << 0 << QStringLiteral("a*b") << QValidator::Acceptable;
    QTest::newRow("176 text Latin-1") << 176 << 2 << QStringLiteral("Bühne") << QValidator::Invalid;
    QTest::newRow("6500 name Latin-1") << 130 << 1 << QStringLiteral("Bühne") << QValidator::Invalid;
    QTest::newRow("6500 name ASCII") << 130 << 1 << QStringLiteral("Stage left") << QValidator::Acceptable;
    QTest::newRow("6500 text Latin-1") << 130 << 0 << QStringLiteral("Bühne") << QValidator::Acceptable;
    QTest::newRow("other name Latin-1") << 3 << 1 << QStringLiteral("Bühne") << QValidator::Acceptable;
    // Nothing typed after a leading space can remove it, so it is Invalid. A trailing space is
    // Intermediate because the next character turns it into an inner one: "a " becomes "a b".
    QTest::newRow("leading space") << 3 << 1 << QStringLiteral(" a") << QValidator::Invalid;
    QTest::newRow("trailing space") << 3 << 0 << QStringLiteral("a ") << QValidator::Intermediate;
    QTest::newRow("inner space") << 3 << 0 << QStringLiteral("a b") << QValidator::Acceptable;
    QTest::newRow("empty") << 3 << 1 << QString() << QValidator::Intermediate;
}

void TestValidators::deviceStrings()
{
    QFETCH(int, deviceType);
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(QValidator::State, state);
    Pxl::DeviceStringValidator validator;
    validator.setDeviceKind(Pxa::DeviceIdentity(1, deviceType, {1}), kind);
    QCOMPARE(validated(validator, text), state);
}

void TestValidators::deviceKindChangeRevalidatesField()
{
    QLineEdit edit;
    auto *validator = new Pxl::DeviceStringValidator(&edit);
    // Even before a device kind is set, 23 characters are too many.
    QCOMPARE(validated(*validator, QString(23, QLatin1Char('x'))), QValidator::Invalid);
    const Pxa::DeviceIdentity identity(1, 154, {1});
    // Kind 0 allows 31 characters and kind 1 only 22. The 25 typed below fit the first and not the
    // second, so the later switch has to change the verdict.
    validator->setDeviceKind(identity, 0);
    edit.setValidator(validator);
    PxaGui::enableValidationStyling(&edit);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    edit.setFocus();
    QTest::keyClicks(&edit, QString(25, QLatin1Char('x')));
    // Refused keystrokes would be missing from the text, so the full length shows that each one
    // got through.
    QCOMPARE(edit.text().size(), 25);
    QVERIFY(edit.hasAcceptableInput());

    // Created after the first setDeviceKind() call, so that one is not counted.
    QSignalSpy changed(validator, &QValidator::changed);
    validator->setDeviceKind(identity, 1);
    QCOMPARE(changed.count(), 1);
    // The text stays as typed; only its verdict changes with the new limit.
    QVERIFY(!edit.hasAcceptableInput());
    // The same kind again still tells the fields to validate anew.
    validator->setDeviceKind(identity, 1);
    QCOMPARE(changed.count(), 2);
}

void TestValidators::systemIds_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QValidator::State>("state");
    QTest::newRow("product line") << 0 << QStringLiteral("line.name") << QValidator::Acceptable;
    // The missing dot can still be typed, hence Intermediate. In mode 2 a dot is never part of the
    // id, so there it is Invalid.
    QTest::newRow("product line without dot") << 0 << QStringLiteral("line") << QValidator::Intermediate;
    QTest::newRow("component") << 2 << QStringLiteral("woofer") << QValidator::Acceptable;
    QTest::newRow("component with dot") << 2 << QStringLiteral("woo.fer") << QValidator::Invalid;
    QTest::newRow("preset with version") << 3 << QStringLiteral("club.v2") << QValidator::Acceptable;
    // The version needs something after the v, as in "v2" above; until then the id is unfinished
    // rather than wrong.
    QTest::newRow("preset with bare v") << 3 << QStringLiteral("club.v") << QValidator::Intermediate;
    QTest::newRow("empty") << 3 << QString() << QValidator::Intermediate;
    QTest::newRow("too long") << 2 << QString(16, QLatin1Char('a')) << QValidator::Invalid;
}

void TestValidators::systemIds()
{
    QFETCH(int, mode);
    QFETCH(QString, text);
    QFETCH(QValidator::State, state);
    QCOMPARE(validated(Pxl::SystemIdValidator(mode), text), state);
}

HALCYRA_WIDGET_TEST_MAIN(TestValidators)
#include "tst_validators.moc"
