/*
 * Checks adaptOutputToLimiterType, which switches the band limiters of an output and their filters
 * to suit a limiter type, and limiterTypeConsistent, which tells whether the limiters suit the
 * type stored in the preset. prepare brings output 0 into a known state, the adaptation changes
 * it, and describeLimiters turns the result into text lines to compare. The adaptation does not
 * store the type, so a test writes limiter-type itself before it asks for consistency. The last
 * tests cover outputs that the adaptation has to refuse, where nothing may change.
 */
#include <QtTest>

#include "pxa/preset/dpreset.h"
#include "pxa/tree/treeerrors.h"
#include "pxa/tree/treeitemdescription.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeutils.h"
#include "pxl/rules/developerpresetdescription.h"
#include "pxl/rules/limiterrules.h"
#include "pxl/rules/presetaddresses.h"
#include "support/developerpresets.h"
#include "support/testmain.h"

// The limiters of an output follow a new limiter type, and an output's limiters
// are checked against its type.
class TestLimiterRules : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void adaptToType_data();
    void adaptToType();
    void consistency_data();
    void consistency();
    void adaptLogsTheChange();
    void outputWithoutBandLimitersStaysAsItWas();
    void twoBandNeedsOneFilterPerLimiter();

private:
    std::unique_ptr<DeveloperPresets> m_presets;
};

namespace {

// The positions matter: 0 is the peak limiter and 1 the RMS limiter, and the code below picks them
// by index.
const QStringList limiterTags{QStringLiteral("band-peaklimiter"), QStringLiteral("band-rmslimiter")};

// The two peak limiters, then the two RMS limiters, bands 0 and 1 of each. describeLimiters names
// them by position, so the order must match its names.
QList<Pxa::TreeItem *> limitersOf(const Pxa::DPreset &preset)
{
    const Pxa::TreeItem *output = preset.item(Pxl::outputAddr(0));
    return {output->child(limiterTags[0], 0), output->child(limiterTags[0], 1), output->child(limiterTags[1], 0),
            output->child(limiterTags[1], 1)};
}

// Every limiter of output 0 switched on with eqCount band filters, each on and
// of type "Bell"; limiter-configurable (where the output has it) true.
void prepare(Pxa::DPreset &preset, int eqCount)
{
    for (Pxa::TreeItem *limiter : limitersOf(preset)) {
        // Sets the number of filters first, so the loop below reaches the new ones too.
        limiter->setChildCount(QStringLiteral("eq"), eqCount);
        limiter->setChildValue(QStringLiteral("active"), true);
        for (Pxa::TreeItem *eq : limiter->children(QStringLiteral("eq"))) {
            eq->setChildValue(QStringLiteral("active"), true);
            // Index 4 is neither the 1 nor the 3 that the two-band type sets, so an adapted filter
            // can be told from one left alone.
            eq->setChildBinaryValue(QStringLiteral("eqtype"), 4);
        }
    }
    // findItem allows for outputs without this flag. It starts as true so that a test can see
    // whether the adaptation clears it.
    if (Pxa::TreeItem *flag = preset.findItem(Pxl::outputAddr(0).child(QStringLiteral("limiter-configurable"))))
        flag->setValue(true);
}

// "peak0 on: on 1, off 4" lists each limiter of output 0 with its state and the
// state and eqtype index of each of its band filters.
QStringList describeLimiters(const Pxa::DPreset &preset)
{
    // In the order of limitersOf, which the loop relies on when it uses one index for both lists.
    static const QStringList names{QStringLiteral("peak0"), QStringLiteral("peak1"), QStringLiteral("rms0"),
                                   QStringLiteral("rms1")};
    QStringList lines;
    const QList<Pxa::TreeItem *> limiters = limitersOf(preset);
    for (int k = 0; k < limiters.size(); ++k) {
        QStringList eqs;
        for (const Pxa::TreeItem *eq : limiters[k]->children(QStringLiteral("eq")))
            eqs << QStringLiteral("%1 %2")
                       .arg(eq->childValue(QStringLiteral("active")).toBool() ? "on" : "off")
                       .arg(eq->childValue(QStringLiteral("eqtype")).toInt());
        // A limiter without filters gives a line that ends after the colon and a space, as in
        // "peak0 on: ".
        lines << QStringLiteral("%1 %2: %3")
                     .arg(names[k], limiters[k]->childValue(QStringLiteral("active")).toBool() ? "on" : "off",
                          eqs.join(QStringLiteral(", ")));
    }
    return lines;
}

Pxa::TIAddr limiterTypeAddr()
{
    return Pxl::outputAddr(0).child(QStringLiteral("limiter-type"));
}

} // namespace

void TestLimiterRules::initTestCase()
{
    m_presets = std::make_unique<DeveloperPresets>();
}

// The limiter types are 0 Simple, 1 two-band, 2 Custom and 3 Off. consistentWith lists the types
// that the adapted limiters satisfy; 2 is in each list, because Custom accepts any state of the
// limiters.
void TestLimiterRules::adaptToType_data()
{
    QTest::addColumn<int>("presetTypeId");
    QTest::addColumn<int>("eqCount");
    QTest::addColumn<int>("firstType"); // adapted to before the type under test; -1 for none
    QTest::addColumn<int>("limiterType");
    QTest::addColumn<QStringList>("limiters");
    QTest::addColumn<bool>("configurable"); // limiter-configurable afterwards, where the output has it
    QTest::addColumn<QList<int>>("consistentWith");

    // Band 0 gets a low-pass, index 1, and band 1 a high-pass, index 3, with limiters and filters
    // switched on.
    const QStringList twoBand{"peak0 on: on 1", "peak1 on: on 3", "rms0 on: on 1", "rms1 on: on 3"};
    QTest::newRow("6500 2 Band") << 6500 << 1 << -1 << 1 << twoBand << false << QList<int>{1, 2};
    QTest::newRow("6401 2 Band") << 6401 << 1 << -1 << 1 << twoBand << false << QList<int>{1, 2};
    // The two-band type wants one filter per limiter: three are cut to one here, and in the next
    // row a missing one is added.
    QTest::newRow("4000 2 Band keeps one of three filters")
        << 4000 << 3 << -1 << 1 << twoBand << false << QList<int>{1, 2};
    QTest::newRow("4000 2 Band adds a filter where there is none")
        << 4000 << 0 << -1 << 1 << twoBand << false << QList<int>{1, 2};
    // Simple works with band 0 alone and without its filter. Band 1 is switched off but its filter
    // is left as it was, and the filter types stay at 4. The flag stays true, unlike with the
    // other known types.
    QTest::newRow("6500 Simple")
        << 6500 << 1 << -1 << 0 << QStringList{"peak0 on: off 4", "peak1 off: on 4", "rms0 on: off 4", "rms1 off: on 4"}
        << true << QList<int>{0, 2};
    // The first adaptation leaves one filter with type 1 or 3, and Simple keeps those types and
    // only switches.
    QTest::newRow("4000 Simple after 2 Band")
        << 4000 << 3 << 1 << 0 << QStringList{"peak0 on: off 1", "peak1 off: on 3", "rms0 on: off 1", "rms1 off: on 3"}
        << false << QList<int>{0, 2};
    // Simple adds no filters; with none present there is nothing to switch off and the state is
    // still consistent.
    QTest::newRow("4000 Simple without filters")
        << 4000 << 0 << -1 << 0 << QStringList{"peak0 on: ", "peak1 off: ", "rms0 on: ", "rms1 off: "} << false
        << QList<int>{0, 2};
    // Only the limiters are switched off. The result does not pass as Simple, which needs band 0
    // on.
    QTest::newRow("6500 Off keeps the filters")
        << 6500 << 1 << -1 << 3 << QStringList{"peak0 off: on 4", "peak1 off: on 4", "rms0 off: on 4", "rms1 off: on 4"}
        << false << QList<int>{2, 3};
    QTest::newRow("4000 Off after 2 Band")
        << 4000 << 3 << 1 << 3 << QStringList{"peak0 off: on 1", "peak1 off: on 3", "rms0 off: on 1", "rms1 off: on 3"}
        << false << QList<int>{2, 3};
    // Custom leaves the limiters alone but still clears limiter-configurable.
    QTest::newRow("6500 Custom touches no limiter")
        << 6500 << 1 << -1 << 2 << QStringList{"peak0 on: on 4", "peak1 on: on 4", "rms0 on: on 4", "rms1 on: on 4"}
        << false << QList<int>{2};
    // An unknown type leaves even the flag as it was. Limiters that are all on with Bell filters
    // fit neither two-band, Simple nor Off.
    QTest::newRow("6500 unknown type changes nothing")
        << 6500 << 1 << -1 << 7 << QStringList{"peak0 on: on 4", "peak1 on: on 4", "rms0 on: on 4", "rms1 on: on 4"}
        << true << QList<int>{2};
}

void TestLimiterRules::adaptToType()
{
    QFETCH(int, presetTypeId);
    QFETCH(int, eqCount);
    QFETCH(int, firstType);
    QFETCH(int, limiterType);
    QFETCH(QStringList, limiters);
    QFETCH(bool, configurable);
    QFETCH(QList<int>, consistentWith);

    auto context = QSharedPointer<TestPresetContext>::create();
    std::unique_ptr<Pxa::DPreset> preset = m_presets->make(presetTypeId, context);
    prepare(*preset, eqCount);
    // Rows with a first type check that an adaptation also works on what an earlier one left
    // behind.
    if (firstType >= 0)
        Pxl::adaptOutputToLimiterType(*preset, Pxl::outputAddr(0), firstType);

    Pxl::adaptOutputToLimiterType(*preset, Pxl::outputAddr(0), limiterType);

    QCOMPARE(describeLimiters(*preset), limiters);
    const Pxa::TIAddr flag = Pxl::outputAddr(0).child(QStringLiteral("limiter-configurable"));
    // Not all preset types have this flag, so the column is ignored where it is missing.
    if (preset->exists(flag))
        QCOMPARE(preset->value(flag).toBool(), configurable);
    // The rule adapts the limiters only; the type itself is written by the caller.
    for (int type = 0; type <= 3; ++type) {
        // Written to the item, so the limiters stay as adapted while the four types are tried on
        // them in turn.
        preset->item(limiterTypeAddr())->setValue(type);
        // The equality also demands false for the types that are not listed; the message tells
        // which type failed.
        QVERIFY2(Pxl::limiterTypeConsistent(*preset, 0) == consistentWith.contains(type),
                 qPrintable(QStringLiteral("limiter type %1").arg(type)));
    }
}

// A row adapts output 0 to a type and then changes one item by hand. The limiter is a path below
// the output; where it is empty the adapted state itself is checked.
void TestLimiterRules::consistency_data()
{
    QTest::addColumn<int>("presetTypeId");
    QTest::addColumn<int>("limiterType");
    QTest::addColumn<QString>("limiter"); // the item that is changed by hand after the adaptation
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("consistent");

    QTest::newRow("2 Band as adapted") << 6500 << 1 << "" << "" << QVariant() << true;
    // Band 0 has to be a low-pass, so index 3 breaks it; in the next row band 1 has to be a
    // high-pass and index 1 breaks it.
    QTest::newRow("2 Band with a high-pass on the RMS band 0")
        << 6500 << 1 << "band-rmslimiter[0]/eq[0]" << "eqtype" << QVariant(3) << false;
    QTest::newRow("2 Band with a low-pass on the peak band 1")
        << 6500 << 1 << "band-peaklimiter[1]/eq[0]" << "eqtype" << QVariant(1) << false;
    QTest::newRow("2 Band with a band filter off")
        << 6401 << 1 << "band-peaklimiter[0]/eq[0]" << "active" << QVariant(false) << false;
    QTest::newRow("2 Band with a limiter off") << 6401 << 1 << "band-rmslimiter[1]" << "active" << QVariant(false)
                                              << false;
    // For the tag "eq" the value is the new number of filters, here none, and the two-band type
    // needs one.
    QTest::newRow("2 Band with a limiter without filter") << 4000 << 1 << "band-rmslimiter[1]" << "eq"
                                                          << QVariant(0) << false;
    // An additional filter does no harm as long as it is switched off, although the adaptation
    // itself would leave just one.
    QTest::newRow("2 Band with a second filter, off") << 4000 << 1 << "band-peaklimiter[0]" << "eq" << QVariant(2)
                                                      << true;
    QTest::newRow("Simple as adapted") << 6500 << 0 << "" << "" << QVariant() << true;
    // In Simple the filter of band 0 has to be off, band 1 has to be off and band 0 on; this row
    // and the next two break one of these each.
    QTest::newRow("Simple with a band-0 filter on")
        << 6500 << 0 << "band-rmslimiter[0]/eq[0]" << "active" << QVariant(true) << false;
    QTest::newRow("Simple with band 1 on") << 6500 << 0 << "band-peaklimiter[1]" << "active" << QVariant(true)
                                           << false;
    QTest::newRow("Simple with band 0 off") << 4000 << 0 << "band-peaklimiter[0]" << "active" << QVariant(false)
                                            << false;
    QTest::newRow("Off as adapted") << 6401 << 3 << "" << "" << QVariant() << true;
    QTest::newRow("Off with a limiter on") << 6401 << 3 << "band-rmslimiter[1]" << "active" << QVariant(true)
                                           << false;
}

void TestLimiterRules::consistency()
{
    QFETCH(int, presetTypeId);
    QFETCH(int, limiterType);
    QFETCH(QString, limiter);
    QFETCH(QString, tag);
    QFETCH(QVariant, value);
    QFETCH(bool, consistent);

    auto context = QSharedPointer<TestPresetContext>::create();
    std::unique_ptr<Pxa::DPreset> preset = m_presets->make(presetTypeId, context);
    // One filter per limiter is enough here, as the two-band type keeps exactly one.
    prepare(*preset, 1);
    Pxl::adaptOutputToLimiterType(*preset, Pxl::outputAddr(0), limiterType);
    // limiterTypeConsistent reads the type from the preset, and the adaptation above has not
    // stored it.
    preset->item(limiterTypeAddr())->setValue(limiterType);
    if (!limiter.isEmpty()) {
        Pxa::TreeItem *node = preset->item(Pxa::TIAddr::fromString(Pxl::outputAddr(0).toString() + "/" + limiter));
        // The tag decides the kind of write: "eq" changes the number of filters, "eqtype" sets an
        // enum index, and other tags take the value as it is.
        if (tag == QLatin1String("eq"))
            node->setChildCount(tag, value.toInt());
        else if (tag == QLatin1String("eqtype"))
            node->setChildBinaryValue(tag, value.toInt());
        else
            node->setChildValue(tag, value);
    }

    QCOMPARE(Pxl::limiterTypeConsistent(*preset, 0), consistent);
}

void TestLimiterRules::adaptLogsTheChange()
{
    auto context = QSharedPointer<TestPresetContext>::create();
    std::unique_ptr<Pxa::DPreset> preset = m_presets->make(6500, context);
    // The message contains the preset name, so it needs a known one.
    preset->item(Pxa::TIAddr{"device", "name"})->setValue(QStringLiteral("Stage left"));
    const Pxa::TIAddr output = Pxl::outputAddr(0);
    // Announced before the call: QtTest fails the test if this exact debug message does not
    // appear.
    QTest::ignoreMessage(QtDebugMsg,
                         qPrintable(QStringLiteral("Adapting preset \"Stage left\" \"%1\" to limiter type 1")
                                        .arg(output.toString())));
    Pxl::adaptOutputToLimiterType(*preset, output, 1);
}

void TestLimiterRules::outputWithoutBandLimitersStaysAsItWas()
{
    // The outputs of this preset type have no band limiters.
    auto context = QSharedPointer<TestPresetContext>::create();
    std::unique_ptr<Pxa::DPreset> preset = m_presets->make(2000, context);
    std::unique_ptr<Pxa::DPreset> before(preset->clone());
    // Even Custom, which changes no limiter elsewhere, is refused for such an output, and after
    // each refusal the device must equal the clone.
    for (int type = 0; type <= 3; ++type) {
        QVERIFY_EXCEPTION_THROWN(Pxl::adaptOutputToLimiterType(*preset, Pxl::outputAddr(0), type),
                                 Pxa::ChildNotFoundError);
        QVERIFY(Pxa::subtreesEqual(before->deviceItem(), preset->deviceItem()));
    }
}

void TestLimiterRules::twoBandNeedsOneFilterPerLimiter()
{
    // A schema whose RMS limiters hold two to four band filters: the two-band
    // type, one filter per limiter, cannot apply, not even to the peak limiters.
    Pxl::DeveloperPresetDescription description;
    description.setRootTag(QStringLiteral("configuration"));
    // Pure containers, which hold children but no value of their own.
    for (const char *tag : {"configuration", "device", "output", "band-peaklimiter", "band-rmslimiter", "eq"})
        description.addItemDescription(QString::fromLatin1(tag), QString::fromLatin1(tag), QMetaType::Void);
    for (const char *tag : {"active", "limiter-configurable"})
        description.addItemDescription(QString::fromLatin1(tag), QString::fromLatin1(tag), QMetaType::Bool);
    // The position in this list is the index used in the tests: 1 is "Low Pass 12", 3 is "High
    // Pass 12" and 4 is "Bell".
    description
        .addItemDescription(QStringLiteral("EQ-Type"), QStringLiteral("eqtype"), Pxa::TreeItemDescription::EnumType)
        ->setValueList({"Low Pass 6", "Low Pass 12", "High Pass 6", "High Pass 12", "Bell", "Low Shelf 6",
                        "Low Shelf 12", "High Shelf 6", "High Shelf 12", "Allpass 6", "Allpass 12"});
    description.connectChild(QStringLiteral("configuration"), QStringLiteral("device"), 1, 1);
    description.connectChild(QStringLiteral("device"), QStringLiteral("output"), 1, 1);
    description.connectChild(QStringLiteral("output"), QStringLiteral("limiter-configurable"), 1, 1);
    // The last two numbers of connectChild are the smallest and largest number of children. Two
    // limiters of each kind are fixed, as limitersOf expects.
    for (const QString &limiter : limiterTags) {
        description.connectChild(QStringLiteral("output"), limiter, 2, 2);
        description.connectChild(limiter, QStringLiteral("active"), 1, 1);
        // Peak limiters take 0 to 4 filters and could be cut to one; RMS limiters take 2 to 4 and
        // cannot.
        description.connectChild(limiter, QStringLiteral("eq"), limiter == limiterTags[1] ? 2 : 0, 4);
    }
    description.connectChild(QStringLiteral("eq"), QStringLiteral("active"), 1, 1);
    description.connectChild(QStringLiteral("eq"), QStringLiteral("eqtype"), 1, 1);
    description.setHasRoutingMatrix(false);

    Pxa::DPreset preset(&description);
    // Two filters is the lowest number that both kinds of limiter allow.
    prepare(preset, 2);
    const QStringList limiters = describeLimiters(preset);
    // Confirms that the setup took effect, so the comparison at the end is not one of empty
    // limiters.
    QCOMPARE(limiters.first(), QStringLiteral("peak0 on: on 4, on 4"));

    // The warning names the first limiter whose limits rule out a single filter, together with
    // those limits.
    QTest::ignoreMessage(QtWarningMsg, "Limiter type 1 needs one filter per limiter; "
                                       "\"/device[0]/output[0]/band-rmslimiter[0]\" allows 2 to 4");
    QVERIFY_EXCEPTION_THROWN(Pxl::adaptOutputToLimiterType(preset, Pxl::outputAddr(0), 1),
                             Pxa::IllegalChildArraySizeError);
    // The peak limiters must still have both Bell filters although one filter would suit them, so
    // the limits of all limiters have to be checked before the first change.
    QCOMPARE(describeLimiters(preset), limiters);
    // A successful change to the two-band type would have cleared this flag; after the refusal it
    // is still true.
    QCOMPARE(preset.value(Pxl::outputAddr(0).child(QStringLiteral("limiter-configurable"))).toBool(), true);
}

HALCYRA_TEST_MAIN(TestLimiterRules)
#include "tst_limiterrules.moc"
