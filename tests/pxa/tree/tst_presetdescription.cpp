/*
 * Exercises PresetDescription, the schema that says which items exist, how they nest and how many
 * of each a parent may hold. Most checks start from the small schema of buildSchema and then ask
 * about addresses, counts and value ranges, or provoke an error. Order matters when a schema is
 * set up: inheriting comes before the first own item, and both items must be known before a rule
 * connects them.
 */
#include <QtTest>

#include "pxa/tree/treeerrors.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/treeitem.h"
#include "support/testmain.h"

using namespace Pxa;

namespace {

// Runs f and returns the text of the PresetDescriptionError it throws, or an empty string if it
// throws nothing. Other exception types pass through and fail the test.
QString descriptionError(const std::function<void()> &f)
{
    try {
        f();
    } catch (const PresetDescriptionError &e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

// configuration > device > output (1..999) > eq (0..20) > gain
void buildSchema(PresetDescription &d)
{
    d.setRootTag("configuration");
    d.addItemDescription("Configuration", "configuration", QMetaType::Void);
    d.addItemDescription("Device", "device", QMetaType::Void);
    d.addItemDescription("Output", "output", QMetaType::Void);
    d.addItemDescription("EQ", "eq", QMetaType::Void);
    auto *gain = d.addItemDescription("Gain", "gain", QMetaType::Double);
    gain->minimum = -15;
    gain->maximum = 15;
    // The last two arguments are the least and the greatest number of children. Each rule names
    // items added above, because connectChild refuses unknown tags.
    d.connectChild("configuration", "device", 1, 1);
    d.connectChild("device", "output", 1, 999);
    d.connectChild("output", "eq", 0, 20);
    d.connectChild("eq", "gain", 1, 1);
}

} // namespace

class TestPresetDescription : public QObject
{
    Q_OBJECT
private slots:
    void initialState();
    void registrationErrors_data();
    void registrationErrors();
    void inheritance();
    void addressesAllowed_data();
    void addressesAllowed();
    void ranges();
};

void TestPresetDescription::initialState()
{
    PresetDescription d;
    QVERIFY(d.name().isEmpty());
    QVERIFY(d.rootTag().isEmpty());
    // A new description has a routing matrix until it is told otherwise, so a configuration that
    // doesn't mention it keeps it.
    QVERIFY(d.hasRoutingMatrix());
    QVERIFY(!d.modelLimits());
    QVERIFY(d.items().isEmpty());
    QVERIFY(!d.itemDescription("device"));
    TreeItemDescription *item = d.addItemDescription("Gain", "gain", QMetaType::Double);
    // The pointer returned on adding is the stored item itself, so changes made through it take
    // effect in the description, as buildSchema does with the gain limits.
    QCOMPARE(d.itemDescription("gain"), item);
    QCOMPARE(item->name(), QString("Gain"));
    QCOMPARE(item->valueType(), int(QMetaType::Double));
}

void TestPresetDescription::registrationErrors_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("error");
    QTest::newRow("duplicate") << "duplicate" << "PresetDescriptionError in zor: Duplicate definition of gain";
    QTest::newRow("inherited duplicate") << "inherited" << "PresetDescriptionError in zor: Duplicate definition of name";
    QTest::newRow("self") << "self" << "PresetDescriptionError in zor: Can't connect eq to itself";
    QTest::newRow("unknown child") << "unknown child"
                                   << "PresetDescriptionError in zor: Can't add <child> filter to <parent> output.";
    QTest::newRow("unknown parent") << "unknown parent"
                                    << "PresetDescriptionError in zor: Can't add <child> gain to <parent> input.";
    QTest::newRow("late inherit") << "late inherit"
                                  << "PresetDescriptionError in zor: inheritFrom can't be called after descriptions are assigned";
}

void TestPresetDescription::registrationErrors()
{
    QFETCH(QString, step);
    QFETCH(QString, error);
    PresetDescription base;
    base.setName("system-base");
    base.addItemDescription("Name", "name", QMetaType::QString);
    PresetDescription d;
    d.setName("zor");
    // Has to come before buildSchema, since inheriting is refused once the description has items
    // of its own.
    d.inheritFrom(&base);
    buildSchema(d);
    // Performs the single call named by the row. A step that matches no branch does nothing, and
    // the comparison with the expected error then fails.
    const auto run = [&] {
        if (step == "duplicate")
            d.addItemDescription("Gain 2", "gain", QMetaType::Int);
        else if (step == "inherited")
            d.addItemDescription("Name", "name", QMetaType::QString);
        else if (step == "self")
            d.connectChild("eq", "eq", 0, 1);
        else if (step == "unknown child")
            d.connectChild("output", "filter", 0, 1);
        else if (step == "unknown parent")
            d.connectChild("input", "gain", 0, 1);
        else if (step == "late inherit")
            d.inheritFrom(&base);
    };
    // Output starts with one rule, the one for eq. Counting before and after shows that a refused
    // connectChild leaves no half-made rule behind.
    const int rulesBefore = int(d.itemDescription("output")->childSpecs().size());
    QCOMPARE(descriptionError(run), error);
    QCOMPARE(int(d.itemDescription("output")->childSpecs().size()), rulesBefore);
    // The refused duplicate asked for Int, so a type that is still Double proves the first
    // definition was not overwritten.
    QCOMPARE(d.itemDescription("gain")->valueType(), int(QMetaType::Double));
}

void TestPresetDescription::inheritance()
{
    PresetDescription base;
    base.setName("system-base");
    base.setRootTag("configuration");
    base.setHasRoutingMatrix(false);
    TreeItemDescription *name = base.addItemDescription("Name", "name", QMetaType::QString);
    base.addItemDescription("Gain", "gain", QMetaType::Double);

    PresetDescription derived;
    derived.setName("zor");
    derived.inheritFrom(&base);
    // The root tag and the routing matrix flag are taken over from the base, but the name set
    // before inheriting stays.
    QCOMPARE(derived.name(), QString("zor"));
    QCOMPARE(derived.rootTag(), QString("configuration"));
    QVERIFY(!derived.hasRoutingMatrix());
    // The item descriptions are shared, not copied.
    QCOMPARE(derived.itemDescription("name"), name);
    derived.addItemDescription("Device", "device", QMetaType::Void);
    // The rule is kept by the parent, here an item of the derived description. The shared name
    // item gains no rules, so the base and its other heirs don't notice the connection.
    derived.connectChild("device", "name", 1, 1);
    QVERIFY(!base.itemDescription("device"));
    QCOMPARE(name->childSpecs().size(), size_t(0));
    QCOMPARE(derived.itemDescription("device")->childSpec("name").description, name);

    // The shared item descriptions outlive the base description.
    auto *temporary = new PresetDescription;
    temporary->addItemDescription("Mute", "mute", QMetaType::Bool);
    PresetDescription heir;
    heir.inheritFrom(temporary);
    delete temporary;
    QCOMPARE(heir.itemDescription("mute")->xmlTag(), QString("mute"));
}

void TestPresetDescription::addressesAllowed_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("allowed");
    // Indexes count from zero, so at most 999 outputs means 0 to 998 are allowed and 999 is the
    // first one refused. In the same way eq ends at 19, and an item that may occur once has just
    // index 0.
    QTest::newRow("output 998") << "/device/output[998]" << true;
    QTest::newRow("output 999") << "/device/output[999]" << false;
    QTest::newRow("device 1") << "/device[1]" << false;
    QTest::newRow("eq 19 gain") << "/device/output[5]/eq[19]/gain" << true;
    QTest::newRow("eq 20") << "/device/output[5]/eq[20]" << false;
    QTest::newRow("gain 1") << "/device/output/eq/gain[1]" << false;
    // Gain is a known item, but no rule puts it directly below device.
    QTest::newRow("no rule") << "/device/gain" << false;
    QTest::newRow("unknown tag") << "/device/filter" << false;
    // Addresses start below the root item, so the first step has to be a child of configuration,
    // which output is not.
    QTest::newRow("skipped level") << "/output" << false;
}

void TestPresetDescription::addressesAllowed()
{
    QFETCH(QString, address);
    QFETCH(bool, allowed);
    PresetDescription d;
    buildSchema(d);
    QCOMPARE(d.isAddressAllowed(TIAddr::fromString(address)), allowed);
    // The empty address has no step that could break a rule, and AnyIndex is accepted in place of
    // a number.
    QVERIFY(d.isAddressAllowed(TIAddr()));
    QVERIFY(d.isAddressAllowed(TIAddr{"device", "output", AnyIndex}));
}

void TestPresetDescription::ranges()
{
    PresetDescription d;
    buildSchema(d);
    QCOMPARE(d.maxChildCount("device", "output"), 999);
    QCOMPARE(d.maxChildCount("output", "eq"), 20);
    // An unknown parent and a pair without a rule both give 0, not an error. Eq does exist, but
    // below output and not below device.
    QCOMPARE(d.maxChildCount("bogus", "output"), 0);
    QCOMPARE(d.maxChildCount("device", "eq"), 0);
    QCOMPARE(d.valueRange("gain"), qMakePair(-15.0, 15.0));
    // Nothing in this schema makes one item's range depend on another, so the list is empty.
    QCOMPARE(d.rangeDependents(TIAddr::fromString("/device/output/eq/gain")), TIBA());
}

HALCYRA_TEST_MAIN(TestPresetDescription)
#include "tst_presetdescription.moc"
