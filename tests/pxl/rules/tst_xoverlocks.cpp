/*
 * Checks the lock flags of a developer preset from four sides: which items a flag ties, how
 * applyLock carries a value across them, how broken locks are reported and released, and how the
 * crossover locks are rebuilt from input types. A test makes a preset of a numbered type, sets the
 * output count where it matters, then the locks, then single values, and runs the rule on that
 * state. Setup writes go straight to tree items, so the rules do not interfere with it. Locks are
 * compared as pairs of output numbers, addresses as text with the indexes written out.
 */
#include <QtTest>

#include "pxa/preset/dpreset.h"
#include "pxa/tree/preseterror.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"
#include "pxa/tree/treeutils.h"
#include "pxl/rules/developerpresetdescription.h"
#include "pxl/rules/presetaddresses.h"
#include "pxl/rules/xoverlocks.h"
#include "support/developerpresets.h"
#include "support/testmain.h"

using Pxa::TIAddr;

namespace {

// The rows write addresses in short form. A missing index is read as 0, so "/device/delay-locked"
// comes back from toString() as "/device[0]/delay-locked[0]", which is the form the expected lists
// use.
TIAddr xoverLocksAddr(const QString &text)
{
    return TIAddr::fromString(text);
}

QStringList texts(const QList<TIAddr> &addresses)
{
    QStringList result;
    for (const TIAddr &address : addresses)
        result << address.toString();
    return result;
}

// "code address[, address]" per record.
QStringList texts(const QList<Pxa::PresetError> &errors)
{
    QStringList result;
    for (const Pxa::PresetError &error : errors)
        result << QString::number(error.code) + QLatin1Char(' ') + texts(error.addresses).join(QStringLiteral(", "));
    return result;
}

// A crossover lock per pair (lower output, upper output).
using LockMaps = QList<QPair<int, int>>;

// Replaces the whole set of crossover locks. The child count is set first because child() needs
// lock k to be there. The numbers are stored as given, so a row can name -1, -2 or an output that
// does not exist.
void setLocks(Pxa::DPreset &preset, const LockMaps &maps)
{
    Pxa::TreeItem *device = preset.deviceItem();
    device->setChildCount(QStringLiteral("xover-lock"), maps.size());
    for (int k = 0; k < maps.size(); ++k) {
        Pxa::TreeItem *lock = device->child(QStringLiteral("xover-lock"), k);
        lock->child(QStringLiteral("output-map"), 0)->setValue(maps.at(k).first);
        lock->child(QStringLiteral("output-map"), 1)->setValue(maps.at(k).second);
    }
}

// Counterpart of setLocks: reads the pairs back in index order, so a comparison with a LockMaps
// covers the number of locks, their order and both ends.
LockMaps locksOf(const Pxa::DPreset &preset)
{
    LockMaps maps;
    for (int k = 0; k < preset.childCount(TIAddr{"device"}, QStringLiteral("xover-lock")); ++k) {
        const TIAddr lock = TIAddr{"device"}.child(QStringLiteral("xover-lock"), k);
        maps << qMakePair(preset.value(lock.child(QStringLiteral("output-map"), 0)).toInt(),
                          preset.value(lock.child(QStringLiteral("output-map"), 1)).toInt());
    }
    return maps;
}

// Direct writes of the values, keyed by address text.
void setValues(Pxa::DPreset &preset, const QVariantMap &values)
{
    // QVariantMap iterates in key order, not in the order a row lists its entries.
    // "/device/delay-locked" is therefore written before "/device/output[0]/...", with the lock on
    // before the delays arrive. The rows with broken locks depend on these item writes not
    // carrying values over.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        preset.item(xoverLocksAddr(it.key()))->setValue(it.value());
}

// As many outputs as the schema allows, up to n.
void xoverLocksSetOutputCount(Pxa::DPreset &preset, int n)
{
    Pxa::TreeItem *device = preset.deviceItem();
    // The schema limits win over n. For type 6401 the lower limit matters: a request for 3 outputs
    // still leaves output[4] in place, and the row "spl lock broken" writes to it.
    const Pxa::ChildSpec spec = device->description()->childSpec(QStringLiteral("output"));
    device->setChildCount(QStringLiteral("output"), qBound(spec.minCount, n, spec.maxCount));
}

Pxl::DeveloperPresetDescription &developerDescription(Pxa::DPreset &preset)
{
    // applyLock belongs to the developer description, not to the general one that the preset
    // returns. qFatal ends the program on a mismatch, so callers can use the reference without a
    // check.
    auto *description = dynamic_cast<Pxl::DeveloperPresetDescription *>(preset.description());
    if (!description)
        qFatal("not a developer preset");
    return *description;
}

} // namespace

// Lets test columns carry a LockMaps. The macro specialises a Qt template of the global namespace,
// so it has to stand outside the unnamed namespace above.
Q_DECLARE_METATYPE(LockMaps)

// Lock flags of developer presets: which items a lock ties, how switching it on
// and changing a tied item carry values over, how locks are tested and how the
// crossover locks follow the outputs' input types.
class TestXoverLocks : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void lockedItemPatterns_data();
    void lockedItemPatterns();
    void applyLock_data();
    void applyLock();
    void lockErrorsAndRelease_data();
    void lockErrorsAndRelease();
    void rebuildXoverLocks_data();
    void rebuildXoverLocks();
    void rebuildKeepsFlagsOfExistingLocks();
    void rebuildBeyondTheMaximumIsRefused();
    void typeChangeRebuildsAndReleases_data();
    void typeChangeRebuildsAndReleases();

private:
    // Made once in initTestCase and shared by the tests. Each data row asks it for its own preset,
    // so what one row writes does not reach the next.
    std::unique_ptr<DeveloperPresets> m_presets;
};

void TestXoverLocks::initTestCase()
{
    m_presets = std::make_unique<DeveloperPresets>();
}

void TestXoverLocks::lockedItemPatterns_data()
{
    // "lock" is the flag asked about, "patterns" the items it ties, in order, and "required" the
    // addresses that must hold false for the lock to make sense.
    QTest::addColumn<int>("presetTypeId");
    QTest::addColumn<LockMaps>("locks");
    QTest::addColumn<QString>("lock");
    QTest::addColumn<QStringList>("patterns");
    QTest::addColumn<QStringList>("required");

    const LockMaps oneTwo{{1, 2}};
    // The -1 in an expected pattern is a wildcard over the outputs: the delay and SPL locks tie
    // the item of the whole device, whatever the crossover locks say.
    QTest::newRow("delay") << 6500 << oneTwo << "/device/delay-locked"
                           << QStringList{"/device[0]/output[-1]/crossover-fir[0]/target-delay[0]"} << QStringList{};
    QTest::newRow("spl") << 4000 << oneTwo << "/device/spl-locked"
                         << QStringList{"/device[0]/output[-1]/crossover-fir[0]/target-spl[0]"} << QStringList{};
    // The tied edge of the upper output is its lower one, and an output that is low-pass only has
    // no use for it. Hence the flag must be false on output 2 of the pair (1, 2), while output 1
    // has no such condition.
    const QStringList lowPassOnly{"/device[0]/output[2]/crossover-fir[0]/low-pass-only[0]"};
    // Index 1 is the upper edge and index 0 the lower edge of an output. The pair (1, 2) thus ties
    // frequency[1] of output 1 to frequency[0] of output 2, the two edges that face each other.
    QTest::newRow("frequency") << 6500 << oneTwo << "/device/xover-lock[0]/frequency-locked"
                               << QStringList{"/device[0]/output[1]/crossover-fir[0]/frequency[1]",
                                              "/device[0]/output[2]/crossover-fir[0]/frequency[0]"}
                               << lowPassOnly;
    QTest::newRow("order") << 6401 << oneTwo << "/device/xover-lock[0]/order-locked"
                           << QStringList{"/device[0]/output[1]/crossover-fir[0]/order[1]",
                                          "/device[0]/output[2]/crossover-fir[0]/order[0]"}
                           << lowPassOnly;
    // The roles come from the position in the output map, not from the output numbers. In (2, 0)
    // output 2 is the lower one and gives characteristic[1], and output 0 is the upper one and
    // gives characteristic[0] and the low-pass-only condition.
    QTest::newRow("characteristic of the second lock")
        << 2000 << LockMaps{{0, 1}, {2, 0}} << "/device/xover-lock[1]/characteristic-locked"
        << QStringList{"/device[0]/output[2]/crossover-fir[0]/characteristic[1]",
                       "/device[0]/output[0]/crossover-fir[0]/characteristic[0]"}
        << QStringList{"/device[0]/output[0]/crossover-fir[0]/low-pass-only[0]"};
    // Only two existing outputs are tied; -1 ("none") is no wildcard.
    QTest::newRow("both none") << 6500 << LockMaps{{-1, -1}} << "/device/xover-lock[0]/frequency-locked"
                               << QStringList{} << QStringList{};
    QTest::newRow("lower none") << 6500 << LockMaps{{-1, 2}} << "/device/xover-lock[0]/frequency-locked"
                                << QStringList{} << QStringList{};
    QTest::newRow("upper none") << 6500 << LockMaps{{1, -1}} << "/device/xover-lock[0]/order-locked"
                                << QStringList{} << QStringList{};
    // With 3 outputs the last one is number 2, so the upper end 3 names nothing and the lock ties
    // nothing, although its lower end exists.
    QTest::newRow("beyond the last output") << 6500 << LockMaps{{2, 3}} << "/device/xover-lock[0]/frequency-locked"
                                            << QStringList{} << QStringList{};
    QTest::newRow("below none") << 6500 << LockMaps{{-2, 1}} << "/device/xover-lock[0]/frequency-locked"
                                << QStringList{} << QStringList{};
    // The two functions differ here. lockedItemPatterns looks at the flag and returns nothing for
    // overlap-active, while lockRequiredValues still demands that output 2 is not low-pass only.
    QTest::newRow("not a lock flag") << 6500 << oneTwo << "/device/xover-lock[0]/overlap-active" << QStringList{}
                                     << lowPassOnly;
}

void TestXoverLocks::lockedItemPatterns()
{
    QFETCH(int, presetTypeId);
    QFETCH(LockMaps, locks);
    QFETCH(QString, lock);
    QFETCH(QStringList, patterns);
    QFETCH(QStringList, required);

    auto preset = m_presets->make(presetTypeId);
    // The outputs have to be there before the query, because whether a lock ties anything depends
    // on both ends of its map existing in this preset.
    xoverLocksSetOutputCount(*preset, 3);
    setLocks(*preset, locks);
    QCOMPARE(texts(Pxl::lockedItemPatterns(xoverLocksAddr(lock), *preset)), patterns);
    const QList<Pxl::LockRequirement> requirements = Pxl::lockRequiredValues(xoverLocksAddr(lock), *preset);
    QStringList requiredAddresses;
    for (const Pxl::LockRequirement &requirement : requirements) {
        requiredAddresses << requirement.address.toString();
        QCOMPARE(requirement.value, QVariant(false));
    }
    QCOMPARE(requiredAddresses, required);
}

void TestXoverLocks::applyLock_data()
{
    // "lock" is the flag being applied, "changed" the address about to be written and "value" its
    // new value. When both addresses are the same, the row switches the lock itself. "result" is
    // what applyLock returns.
    QTest::addColumn<int>("presetTypeId");
    QTest::addColumn<LockMaps>("locks");
    QTest::addColumn<QVariantMap>("setup");
    QTest::addColumn<QString>("lock");
    QTest::addColumn<QString>("changed");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QVariantMap>("expected"); // empty: nothing changes
    QTest::addColumn<QString>("warning");

    const QString delayLocked = QStringLiteral("/device/delay-locked");
    const QString frequencyLocked = QStringLiteral("/device/xover-lock[0]/frequency-locked");
    const QVariantMap delays{{"/device/output[0]/crossover-fir/target-delay", 1.0},
                             {"/device/output[1]/crossover-fir/target-delay", 2.0},
                             {"/device/output[2]/crossover-fir/target-delay", 3.0}};
    // The same unequal delays 1.0, 2.0 and 3.0, now with the flag already on. They stay unequal
    // until applyLock runs, so a copied value can be told from an old one.
    QVariantMap delaysLocked = delays;
    delaysLocked[delayLocked] = true;

    // Switching the lock on has no changed item to copy from, so output 0 serves as the source:
    // its 1.0 replaces the 2.0 and 3.0 of the others.
    QTest::newRow("delay lock switched on copies output 0")
        << 6500 << LockMaps{} << delays << delayLocked << delayLocked << QVariant(true) << true
        << QVariantMap{{"/device/output[1]/crossover-fir/target-delay", 1.0},
                       {"/device/output[2]/crossover-fir/target-delay", 1.0}}
        << "";
    // Here the changed item is the source. The 7.5 is expected on output 2 as well, so applyLock
    // writes the changed item along with the others it ties.
    QTest::newRow("delay lock on carries a change to all outputs")
        << 4000 << LockMaps{} << delaysLocked << delayLocked << "/device/output[2]/crossover-fir/target-delay"
        << QVariant(7.5) << true
        << QVariantMap{{"/device/output[0]/crossover-fir/target-delay", 7.5},
                       {"/device/output[1]/crossover-fir/target-delay", 7.5},
                       {"/device/output[2]/crossover-fir/target-delay", 7.5}}
        << "";
    // A false result means that applyLock wrote nothing, not even the changed item: output 2 still
    // holds 3.0 afterwards and the 7.5 is left to the caller.
    QTest::newRow("delay lock off changes nothing")
        << 6500 << LockMaps{} << delays << delayLocked << "/device/output[2]/crossover-fir/target-delay"
        << QVariant(7.5) << false << QVariantMap{} << "";
    QTest::newRow("delay lock switched off changes nothing")
        << 6500 << LockMaps{} << delaysLocked << delayLocked << delayLocked << QVariant(false) << false
        << QVariantMap{} << "";
    // The change is all or nothing. Since the items refuse 5000.0, the delays must stay at 1.0,
    // 2.0 and 3.0, with no output already changed.
    QTest::newRow("delay lock on, a value the items refuse")
        << 6500 << LockMaps{} << delaysLocked << delayLocked << "/device/output[2]/crossover-fir/target-delay"
        << QVariant(5000.0) << false << QVariantMap{} << "";
    QTest::newRow("spl lock on, another item changes")
        << 6401 << LockMaps{} << QVariantMap{{"/device/spl-locked", true}} << "/device/spl-locked"
        << "/device/output[2]/crossover-fir/target-delay" << QVariant(7.5) << false << QVariantMap{} << "";

    // The facing edges differ (800 and 1200) and the upper output is low-pass only, so switching
    // the frequency lock on has two things to put right on output 2.
    const QVariantMap edges{{"/device/output[1]/crossover-fir/frequency[1]", 800.0},
                            {"/device/output[2]/crossover-fir/frequency[0]", 1200.0},
                            {"/device/output[2]/crossover-fir/low-pass-only", true}};
    // The upper edge of the lower output is the source: 800 replaces the 1200 of output 2. Its
    // low-pass-only flag is cleared in the same call, because the lock would otherwise count as
    // broken at once.
    QTest::newRow("frequency lock switched on")
        << 6500 << LockMaps{{1, 2}} << edges << frequencyLocked << frequencyLocked << QVariant(true) << true
        << QVariantMap{{"/device/output[1]/crossover-fir/frequency[1]", 800.0},
                       {"/device/output[2]/crossover-fir/frequency[0]", 800.0},
                       {"/device/output[2]/crossover-fir/low-pass-only", false}}
        << "";
    QVariantMap edgesLocked = edges;
    edgesLocked[frequencyLocked] = true;
    QTest::newRow("frequency lock on, upper edge of the lower output changes")
        << 4000 << LockMaps{{1, 2}} << edgesLocked << frequencyLocked
        << "/device/output[1]/crossover-fir/frequency[1]" << QVariant(500.0) << true
        << QVariantMap{{"/device/output[1]/crossover-fir/frequency[1]", 500.0},
                       {"/device/output[2]/crossover-fir/frequency[0]", 500.0}}
        << "";
    // frequency[0] of output 1 is that output's own lower edge. The lock (1, 2) ties frequency[1]
    // there, so the write is none of its business and the result is false.
    QTest::newRow("frequency lock on, an edge it does not tie")
        << 6500 << LockMaps{{1, 2}} << edgesLocked << frequencyLocked
        << "/device/output[1]/crossover-fir/frequency[0]" << QVariant(500.0) << false << QVariantMap{} << "";
    // A pair need not consist of neighbouring outputs: with (0, 2) the order 3 of output 0
    // replaces the 5 of output 2, and output 1 takes no part.
    QTest::newRow("order lock switched on")
        << 6401 << LockMaps{{0, 2}}
        << QVariantMap{{"/device/output[0]/crossover-fir/order[1]", 3}, {"/device/output[2]/crossover-fir/order[0]", 5}}
        << "/device/xover-lock[0]/order-locked" << "/device/xover-lock[0]/order-locked" << QVariant(true) << true
        << QVariantMap{{"/device/output[2]/crossover-fir/order[0]", 3}} << "";
    // The text has to match to the letter: QtTest fails a test whose announced message does not
    // arrive. Addresses in it carry their indexes, as toString() writes them.
    const QString tiesNothing =
        QStringLiteral("Crossover lock /device[0]/xover-lock[0]/frequency-locked[0] ties nothing: "
                       "its output map does not name two existing outputs");
    QTest::newRow("frequency lock without outputs switched on")
        << 6500 << LockMaps{{-1, -1}} << edges << frequencyLocked << frequencyLocked << QVariant(true) << false
        << QVariantMap{} << tiesNothing;
    QTest::newRow("frequency lock without lower output switched on")
        << 6500 << LockMaps{{-1, 2}} << edges << frequencyLocked << frequencyLocked << QVariant(true) << false
        << QVariantMap{} << tiesNothing;
    QTest::newRow("frequency lock beyond the outputs switched on")
        << 2000 << LockMaps{{1, 3}} << edges << frequencyLocked << frequencyLocked << QVariant(true) << false
        << QVariantMap{} << tiesNothing;
    // The lock is on but ties nothing, so a changed edge is treated like an item without a lock:
    // the result is false and the device stays as it was.
    QTest::newRow("frequency lock without outputs, an edge changes")
        << 6500 << LockMaps{{-1, -1}} << edgesLocked << frequencyLocked
        << "/device/output[1]/crossover-fir/frequency[1]" << QVariant(500.0) << false << QVariantMap{} << "";
    // The 5.0 sits on the upper edge of output 1, the very item whose value is copied when the
    // lock goes on. As it does not fit the tied items, nothing may change, and that includes the
    // low-pass-only flag of output 2, which stays true.
    QVariantMap refusedEdge = edges;
    refusedEdge["/device/output[1]/crossover-fir/frequency[1]"] = 5.0;
    QTest::newRow("frequency lock switched on, first value refused")
        << 6500 << LockMaps{{1, 2}} << refusedEdge << frequencyLocked << frequencyLocked << QVariant(true) << false
        << QVariantMap{}
        << "Lock /device[0]/xover-lock[0]/frequency-locked[0] not applied: the value of "
           "/device[0]/output[1]/crossover-fir[0]/frequency[1] does not fit every tied item";
}

void TestXoverLocks::applyLock()
{
    QFETCH(int, presetTypeId);
    QFETCH(LockMaps, locks);
    QFETCH(QVariantMap, setup);
    QFETCH(QString, lock);
    QFETCH(QString, changed);
    QFETCH(QVariant, value);
    QFETCH(bool, result);
    QFETCH(QVariantMap, expected);
    QFETCH(QString, warning);

    auto preset = m_presets->make(presetTypeId);
    xoverLocksSetOutputCount(*preset, 3);
    setLocks(*preset, locks);
    setValues(*preset, setup);
    // Taken after the setup, so the comparison below sees just what applyLock does. The clone
    // belongs to the test, which frees it through the unique_ptr.
    std::unique_ptr<Pxa::TreeItem> before(preset->deviceItem()->clone());
    const QVariant flagBefore = preset->value(xoverLocksAddr(lock));

    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, warning.toUtf8().constData());
    QCOMPARE(developerDescription(*preset).applyLock(*preset, xoverLocksAddr(changed), xoverLocksAddr(lock), value), result);

    // An empty expectation is the stronger check: the whole device must equal the clone. Rows with
    // expected values compare just the addresses they name.
    if (expected.isEmpty())
        QVERIFY(Pxa::subtreesEqual(before.get(), preset->deviceItem()));
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(preset->value(xoverLocksAddr(it.key())).toDouble(), it.value().toDouble());
    // The lock flag itself is the caller's write.
    QCOMPARE(preset->value(xoverLocksAddr(lock)), flagBefore);
}

void TestXoverLocks::lockErrorsAndRelease_data()
{
    // "errors" holds the records as "code address", "released" the flags that must go off. In
    // these rows a lock that is reported is also one that is released.
    QTest::addColumn<int>("presetTypeId");
    QTest::addColumn<LockMaps>("locks");
    QTest::addColumn<QVariantMap>("setup");
    QTest::addColumn<QStringList>("errors");
    QTest::addColumn<QStringList>("released");

    const QVariantMap equalDelays{{"/device/output[0]/crossover-fir/target-delay", 4.0},
                                  {"/device/output[1]/crossover-fir/target-delay", 4.0},
                                  {"/device/output[2]/crossover-fir/target-delay", 4.0}};
    QVariantMap differentDelays = equalDelays;
    differentDelays["/device/output[2]/crossover-fir/target-delay"] = 4.5;

    // The delays differ (4.0, 4.0, 4.5), but with the flags off that is no error: unequal values
    // matter only under a lock that is on.
    QTest::newRow("no lock on") << 6500 << LockMaps{{0, 1}} << differentDelays << QStringList{} << QStringList{};
    QVariantMap delaysHold = equalDelays;
    delaysHold["/device/delay-locked"] = true;
    QTest::newRow("delay lock holds") << 6500 << LockMaps{} << delaysHold << QStringList{} << QStringList{};
    QVariantMap delaysBroken = differentDelays;
    delaysBroken["/device/delay-locked"] = true;
    QTest::newRow("delay lock broken") << 4000 << LockMaps{} << delaysBroken
                                       << QStringList{"1 /device[0]/delay-locked[0]"}
                                       << QStringList{"/device[0]/delay-locked[0]"};
    // One output is set to 90.0 and the others keep the target SPL of the new preset, which is
    // enough to break the lock.
    QTest::newRow("spl lock broken")
        << 6401 << LockMaps{}
        << QVariantMap{{"/device/spl-locked", true}, {"/device/output[4]/crossover-fir/target-spl", 90.0}}
        << QStringList{"1 /device[0]/spl-locked[0]"} << QStringList{"/device[0]/spl-locked[0]"};

    const QString frequencyLocked = QStringLiteral("/device/xover-lock[0]/frequency-locked");
    // Frequencies are stored in half hertz: 1000.0 and 1000.2 are the same value.
    const QVariantMap sameStored{{frequencyLocked, true},
                                 {"/device/output[0]/crossover-fir/frequency[1]", 1000.0},
                                 {"/device/output[1]/crossover-fir/frequency[0]", 1000.2}};
    QTest::newRow("frequency lock holds in stored values") << 6500 << LockMaps{{0, 1}} << sameStored
                                                           << QStringList{} << QStringList{};
    // Doubled and rounded, 1000.2 gives 2000.4 and so 2000, the same as 1000.0, while 1000.3 gives
    // 2000.6 and so 2001. The first pair holds and this one is broken.
    QVariantMap differentStored = sameStored;
    differentStored["/device/output[1]/crossover-fir/frequency[0]"] = 1000.3;
    QTest::newRow("frequency lock broken") << 6500 << LockMaps{{0, 1}} << differentStored
                                           << QStringList{"1 /device[0]/xover-lock[0]/frequency-locked[0]"}
                                           << QStringList{"/device[0]/xover-lock[0]/frequency-locked[0]"};
    // The edges are equal here, yet the lock is broken: it also requires that the upper output is
    // not low-pass only.
    QVariantMap lowPassOnly = sameStored;
    lowPassOnly["/device/output[1]/crossover-fir/low-pass-only"] = true;
    QTest::newRow("upper output low-pass only") << 6500 << LockMaps{{0, 1}} << lowPassOnly
                                                << QStringList{"1 /device[0]/xover-lock[0]/frequency-locked[0]"}
                                                << QStringList{"/device[0]/xover-lock[0]/frequency-locked[0]"};
    // The lower output takes part with its upper edge, which a low-pass still has, so the same
    // flag on this side leaves the lock intact.
    QVariantMap lowerLowPassOnly = sameStored;
    lowerLowPassOnly["/device/output[0]/crossover-fir/low-pass-only"] = true;
    QTest::newRow("lower output low-pass only") << 6500 << LockMaps{{0, 1}} << lowerLowPassOnly << QStringList{}
                                                << QStringList{};
    QVariantMap lockOff = differentStored;
    lockOff[frequencyLocked] = false;
    QTest::newRow("crossover lock off") << 6500 << LockMaps{{0, 1}} << lockOff << QStringList{} << QStringList{};
    // The flag is on and the edges differ, but a lock that ties nothing cannot be broken. It is
    // not reported and also stays on after the release.
    QTest::newRow("lock without outputs") << 6500 << LockMaps{{-1, -1}} << differentStored << QStringList{}
                                          << QStringList{};
    // No flag is set in this row. It makes sure that numbers below -1, on either end of a map, are
    // read without yielding a record.
    QTest::newRow("output map below none")
        << 6500 << LockMaps{{-2, 1}, {0, -5}} << QVariantMap{}
        << QStringList{} << QStringList{};
    // The flags are tested in the order of the lock patterns: every frequency
    // lock before every order lock.
    QTest::newRow("order of the records")
        << 6500 << LockMaps{{0, 1}, {1, 2}, {-2, -1}}
        << QVariantMap{{"/device/xover-lock[0]/order-locked", true},
                       {"/device/xover-lock[1]/frequency-locked", true},
                       {"/device/delay-locked", true},
                       {"/device/output[0]/crossover-fir/order[1]", 2},
                       {"/device/output[1]/crossover-fir/order[0]", 4},
                       {"/device/output[1]/crossover-fir/frequency[1]", 300.0},
                       {"/device/output[2]/crossover-fir/frequency[0]", 400.0},
                       {"/device/output[2]/crossover-fir/target-delay", 9.0}}
        << QStringList{"1 /device[0]/delay-locked[0]",
                       "1 /device[0]/xover-lock[1]/frequency-locked[0]",
                       "1 /device[0]/xover-lock[0]/order-locked[0]"}
        << QStringList{"/device[0]/delay-locked[0]", "/device[0]/xover-lock[1]/frequency-locked[0]",
                       "/device[0]/xover-lock[0]/order-locked[0]"};
}

void TestXoverLocks::lockErrorsAndRelease()
{
    QFETCH(int, presetTypeId);
    QFETCH(LockMaps, locks);
    QFETCH(QVariantMap, setup);
    QFETCH(QStringList, errors);
    QFETCH(QStringList, released);

    auto preset = m_presets->make(presetTypeId);
    xoverLocksSetOutputCount(*preset, 3);
    setLocks(*preset, locks);
    setValues(*preset, setup);

    // A record is already in the list before the call. It must still come first afterwards, which
    // shows that lockErrors appends and does not clear what other checks have collected.
    QList<Pxa::PresetError> records{Pxa::PresetError(0, {xoverLocksAddr("/device/name")})};
    Pxl::lockErrors(*preset, records);
    QCOMPARE(texts(records), QStringList{"0 /device[0]/name[0]"} + errors);

    // The flags that are on are noted before the release, as a flag that is off afterwards may
    // have been off from the start.
    QSet<QString> onBefore;
    for (const TIAddr &lock : preset->addressesMatching(Pxl::lockPatterns())) {
        if (preset->value(lock).toBool())
            onBefore << lock.toString();
    }
    std::unique_ptr<Pxa::TreeItem> before(preset->deviceItem()->clone());
    Pxl::releaseBrokenLocks(*preset);
    QStringList releasedNow;
    QSet<QString> onAfter;
    // The loop visits the flags in the order of the lock patterns, so releasedNow can be compared
    // with the expected list as it stands, without sorting.
    for (const TIAddr &lock : preset->addressesMatching(Pxl::lockPatterns())) {
        if (preset->value(lock).toBool())
            onAfter << lock.toString();
        else if (onBefore.contains(lock.toString()))
            releasedNow << lock.toString();
    }
    QCOMPARE(releasedNow, released);
    // The set comparison covers the other direction: locks that are not broken stay on, and the
    // release switches no further flag on.
    QCOMPARE(onAfter, onBefore - QSet<QString>(released.cbegin(), released.cend()));
    if (released.isEmpty())
        QVERIFY(Pxa::subtreesEqual(before.get(), preset->deviceItem()));
    // Released locks hold; what stays on is not reported.
    QList<Pxa::PresetError> after;
    Pxl::lockErrors(*preset, after);
    QVERIFY(after.isEmpty());
}

void TestXoverLocks::rebuildXoverLocks_data()
{
    // "types" holds one input type per output, by position. Each output is joined to the next one
    // of the same type, so a group of n outputs gives n - 1 locks.
    QTest::addColumn<int>("presetTypeId");
    QTest::addColumn<QVector<int>>("types");
    QTest::addColumn<LockMaps>("locks");

    // Outputs 0, 1 and 3 share type 0 and give (0, 1) and (1, 3), stepping over output 2, which is
    // alone in type 1. The last two also share a value, but 16 means off and joins nothing.
    QTest::newRow("two groups and off") << 6500 << QVector<int>{0, 0, 1, 0, 16, 16} << LockMaps{{0, 1}, {1, 3}};
    // Two chains run through each other. The lock of type 1 comes first because it starts at
    // output 0, so the locks are not sorted by type value.
    QTest::newRow("interleaved") << 6500 << QVector<int>{1, 0, 1, 0} << LockMaps{{0, 2}, {1, 3}};
    QTest::newRow("all off") << 6500 << QVector<int>{16, 16, 16} << LockMaps{};
    QTest::newRow("one output") << 6500 << QVector<int>{3} << LockMaps{};
    QTest::newRow("all different") << 6401 << QVector<int>{0, 1, 2, 3, 4, 5} << LockMaps{};
    QTest::newRow("chain of six") << 6401 << QVector<int>{7, 7, 7, 7, 7, 7}
                                  << LockMaps{{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}};
    QTest::newRow("without input types") << 4000 << QVector<int>{0, 0, 0, 0} << LockMaps{{0, 1}, {1, 2}, {2, 3}};
    QTest::newRow("2000 without input types") << 2000 << QVector<int>{0, 0} << LockMaps{{0, 1}};
}

void TestXoverLocks::rebuildXoverLocks()
{
    QFETCH(int, presetTypeId);
    QFETCH(QVector<int>, types);
    QFETCH(LockMaps, locks);

    auto preset = m_presets->make(presetTypeId);
    // Three old locks with other maps are in place first. The rebuild has to overwrite the maps
    // and adjust the count both ways, down to 0 for "all off" and up to 5 for "chain of six".
    setLocks(*preset, {{4, 5}, {-1, -1}, {0, 0}});
    Pxl::rebuildXoverLocks(*preset, types);
    QCOMPARE(locksOf(*preset), locks);
}

// The rebuild keeps existing locks by position, not by the outputs they join. Lock 0 moves from
// (3, 4) to (0, 1) and still has its flag and its ratio 0.25, while the added lock 1 starts with
// the flag off and the ratio 0.5.
void TestXoverLocks::rebuildKeepsFlagsOfExistingLocks()
{
    auto preset = m_presets->make(6500);
    setLocks(*preset, {{3, 4}});
    setValues(*preset, {{"/device/xover-lock[0]/frequency-locked", true},
                        {"/device/xover-lock[0]/overlap-ratio", 0.25}});
    Pxl::rebuildXoverLocks(*preset, {2, 2, 2});
    QCOMPARE(locksOf(*preset), (LockMaps{{0, 1}, {1, 2}}));
    QCOMPARE(preset->value(xoverLocksAddr("/device/xover-lock[0]/frequency-locked")), QVariant(true));
    QCOMPARE(preset->value(xoverLocksAddr("/device/xover-lock[0]/overlap-ratio")).toDouble(), 0.25);
    QCOMPARE(preset->value(xoverLocksAddr("/device/xover-lock[1]/frequency-locked")), QVariant(false));
    QCOMPARE(preset->value(xoverLocksAddr("/device/xover-lock[1]/overlap-ratio")).toDouble(), 0.5);
}

void TestXoverLocks::rebuildBeyondTheMaximumIsRefused()
{
    auto preset = m_presets->make(6500);
    setLocks(*preset, {{0, 1}});
    // Seven outputs of one type need 6 locks and the preset takes 5. The rebuild is then dropped
    // as a whole, so the old lock (0, 1) remains and no shortened chain is stored.
    QTest::ignoreMessage(QtWarningMsg, "Cannot rebuild the crossover locks: 6 locks needed, the preset holds at most 5");
    Pxl::rebuildXoverLocks(*preset, {0, 0, 0, 0, 0, 0, 0});
    QCOMPARE(locksOf(*preset), (LockMaps{{0, 1}}));
}

void TestXoverLocks::typeChangeRebuildsAndReleases_data()
{
    // "written" and "type" describe the write that is about to happen, "locks" the chain after the
    // rebuild, and "locksOn" the flags that survive the release.
    QTest::addColumn<QString>("written");
    QTest::addColumn<int>("type");
    QTest::addColumn<LockMaps>("locks");
    QTest::addColumn<QStringList>("locksOn");

    // Outputs of types (0, 0, 0, 0), chained (0, 1), (1, 2), (2, 3); the
    // frequency locks of the first two are on and hold.
    QTest::newRow("last output leaves the chain")
        << "/device/output[3]/inputtype" << 1 << LockMaps{{0, 1}, {1, 2}}
        << QStringList{"/device[0]/xover-lock[0]/frequency-locked[0]", "/device[0]/xover-lock[1]/frequency-locked[0]"};
    // Lock 0 now joins outputs 0 and 2, whose facing edges differ.
    QTest::newRow("second output leaves the chain")
        << "/device/output[1]/inputtype" << 1 << LockMaps{{0, 2}, {2, 3}}
        << QStringList{"/device[0]/xover-lock[1]/frequency-locked[0]"};
    // Writing the type an output already has gives the same chain again, so maps and flags must
    // come out unchanged.
    QTest::newRow("same type") << "/device/output[1]/inputtype" << 0 << LockMaps{{0, 1}, {1, 2}, {2, 3}}
                               << QStringList{"/device[0]/xover-lock[0]/frequency-locked[0]",
                                              "/device[0]/xover-lock[1]/frequency-locked[0]"};
    // The address ends in inputtype too, but it belongs to an input. Crossover locks follow the
    // outputs alone, so this write must not touch them.
    QTest::newRow("an input's type") << "/device/input[0]/inputtype" << 1 << LockMaps{{0, 1}, {1, 2}, {2, 3}}
                                     << QStringList{"/device[0]/xover-lock[0]/frequency-locked[0]",
                                                    "/device[0]/xover-lock[1]/frequency-locked[0]"};
    // Outputs 1 to 3 keep their chain; both locks still hold on their new outputs.
    QTest::newRow("first output off") << "/device/output[0]/inputtype" << 16 << LockMaps{{1, 2}, {2, 3}}
                                      << QStringList{"/device[0]/xover-lock[0]/frequency-locked[0]",
                                                     "/device[0]/xover-lock[1]/frequency-locked[0]"};
}

void TestXoverLocks::typeChangeRebuildsAndReleases()
{
    QFETCH(QString, written);
    QFETCH(int, type);
    QFETCH(LockMaps, locks);
    QFETCH(QStringList, locksOn);

    auto preset = m_presets->make(6500);
    xoverLocksSetOutputCount(*preset, 4);
    for (int i = 0; i < 4; ++i)
        preset->item(Pxl::outputAddr(i).child("inputtype"))->setValue(0);
    setLocks(*preset, {{0, 1}, {1, 2}, {2, 3}});
    // The facing edges match pair by pair, at 300, 2000 and 5000, but the pairs differ from one
    // another. A lock that moves to other outputs therefore holds or breaks depending on which
    // edges now meet.
    setValues(*preset, {{"/device/xover-lock[0]/frequency-locked", true},
                        {"/device/xover-lock[1]/frequency-locked", true},
                        {"/device/output[0]/crossover-fir/frequency[1]", 300.0},
                        {"/device/output[1]/crossover-fir/frequency[0]", 300.0},
                        {"/device/output[1]/crossover-fir/frequency[1]", 2000.0},
                        {"/device/output[2]/crossover-fir/frequency[0]", 2000.0},
                        {"/device/output[2]/crossover-fir/frequency[1]", 5000.0},
                        {"/device/output[3]/crossover-fir/frequency[0]", 5000.0}});

    // The rebuild runs before the new type is stored and takes it as an argument. The release has
    // to follow, because a rebuilt lock keeps its flag by position: with output 1 gone, lock 0
    // joins outputs 0 and 2, where 300 meets 2000.
    Pxl::rebuildLocksForTypeChange(*preset, xoverLocksAddr(written), type);
    Pxl::releaseBrokenLocks(*preset);

    QCOMPARE(locksOf(*preset), locks);
    QStringList on;
    for (const TIAddr &lock : preset->addressesMatching(Pxl::lockPatterns())) {
        if (preset->value(lock).toBool())
            on << lock.toString();
    }
    QCOMPARE(on, locksOn);
    // The input type itself is stored afterwards by the caller.
    QCOMPARE(preset->value(xoverLocksAddr(written)).toInt(), 0);
}

HALCYRA_TEST_MAIN(TestXoverLocks)
#include "tst_xoverlocks.moc"
