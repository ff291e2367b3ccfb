#include <QtTest>

#include <limits>
#include <stdexcept>

#include "pxa/core/exception.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/floatvector.h"
#include "pxa/tree/treeitem.h"
#include "pxl/dspresources/presetlistrows.h"
#include "pxl/dspresources/presetresourceusage.h"
#include "pxl/routing/xoverpresetinfofrompreset.h"
#include "support/developerpresets.h"
#include "support/testmain.h"

using Pxa::TIAddr;
using Pxa::TreeItem;

namespace {

constexpr quint64 LargeDelayMemory = 0x100;

// A preset list of presets owned by the test.
class PresetList : public Pxl::PresetListRows
{
public:
    int rowCount(const QModelIndex & = QModelIndex()) const override { return rows.size(); }
    Pxa::DPreset *presetAt(int row) override
    {
        if (row < 0 || row >= int(rows.size()))
            throw std::out_of_range("row outside the list");
        return rows.at(row).get();
    }
    std::vector<std::unique_ptr<Pxa::DPreset>> rows;
};

TreeItem *outputItem(Pxa::DPreset &preset, int i)
{
    return preset.item(TIAddr{"device", "output", i});
}

// n EQ bands: the first `active` active, the rest inactive; the first
// `special` of the inactive ones marked special.
void setEqs(TreeItem *output, int n, int active, int special = 0)
{
    output->setChildCount("eq", n);
    for (int i = 0; i < n; ++i) {
        TreeItem *band = output->child("eq", i);
        band->setChildValue("active", i < active);
        if (band->hasChild("is-special"))
            band->setChildValue("is-special", i >= active && i < active + special);
    }
}

void setFilter(TreeItem *output, int i, bool special, int maxOrder, bool active, int order)
{
    if (output->childCount("filter") <= i)
        output->setChildCount("filter", i + 1);
    TreeItem *filter = output->child("filter", i);
    filter->setChildValue("is-special", special);
    filter->setChildValue("max-order", maxOrder);
    filter->setChildValue("order", order);
    filter->setChildValue("active", active);
}

void setFir(TreeItem *output, bool active, int taps)
{
    TreeItem *fir = output->child("crossover-fir");
    fir->setChildValue("active", active);
    fir->setChildValue("taps", taps);
    fir->setChildValue("algorithm-id", 0);
}

// A plain output: physical, fed by input type, no EQs, filters, FIR or delay.
void setOutput(TreeItem *output, int inputType)
{
    output->setChildValue("virtual", false);
    output->setChildValue("inputtype", inputType);
    output->setChildValue("delay", 0);
    setEqs(output, 0, 0);
    output->setChildCount("filter", 0);
    setFir(output, false, 0);
}

struct Counts
{
    int required;
    int available;

    friend bool operator==(const Counts &a, const Counts &b)
    {
        return a.required == b.required && a.available == b.available;
    }
};

Counts counts(const Pxl::AbstractResource &r)
{
    return {r.required(), r.available()};
}

} // namespace

Q_DECLARE_METATYPE(Counts)

namespace QTest {
template <>
char *toString(const Counts &c)
{
    return qstrdup(QByteArray::number(c.required) + " of " + QByteArray::number(c.available));
}
} // namespace QTest

class TestPresetResourceUsage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void maximalAmplifierPreset();
    void budgetsOfOutputs_data();
    void budgetsOfOutputs();
    void outputMapGroups();
    void delayMemoryAvailable_data();
    void delayMemoryAvailable();
    void oneOverTheBudget_data();
    void oneOverTheBudget();
    void duplicateCrossoverKeys();

private:
    // A 6500 preset of an amplifier (device type 128) with the given hardware
    // features, n inputs without delay and outputs made plain.
    std::unique_ptr<Pxa::DPreset> amplifierPreset(int inputs, int outputs, quint64 features = LargeDelayMemory);

    std::unique_ptr<DeveloperPresets> m_presets;
    QSharedPointer<TestPresetContext> m_context;
};

void TestPresetResourceUsage::initTestCase()
{
    m_presets = std::make_unique<DeveloperPresets>();
}

std::unique_ptr<Pxa::DPreset> TestPresetResourceUsage::amplifierPreset(int inputs, int outputs, quint64 features)
{
    m_context = QSharedPointer<TestPresetContext>::create();
    m_context->setDeviceTypeId(128);
    m_context->setValue("required-hw-features", QVariant::fromValue<quint64>(features));
    std::unique_ptr<Pxa::DPreset> preset = m_presets->make(6500, m_context);
    preset->setPresetTypeId(6500);
    TreeItem *device = preset->deviceItem();
    device->setChildCount("input", inputs);
    for (TreeItem *input : device->children("input"))
        input->setChildValue("delay", 0);
    device->setChildCount("output", outputs);
    for (TreeItem *output : device->children("output"))
        setOutput(output, 3);
    return preset;
}

void TestPresetResourceUsage::maximalAmplifierPreset()
{
    // The most the shipped amplifier configuration holds: 8 inputs, 6 outputs
    // of 20 active EQs and 3 special filters of maximum order 10, and FIR taps
    // up to the amplifier's capacity of 5632.
    std::unique_ptr<Pxa::DPreset> preset = amplifierPreset(8, 6);
    const int inputTypes[] = {3, 3, 4, 4, 5, 7}; // Analog1, Analog1, Analog2, Analog2, AnalogSum, Aes1
    const int delays[] = {100, 300, 200, 50, 400, 10};
    for (int i = 0; i < 6; ++i) {
        TreeItem *output = outputItem(*preset, i);
        output->setChildValue("inputtype", inputTypes[i]);
        output->setChildValue("delay", delays[i]);
        setEqs(output, 20, 20);
        for (int f = 0; f < 3; ++f)
            setFilter(output, f, true, 10, false, 1);
        setFir(output, true, i < 5 ? 1024 : 512);
    }
    for (TreeItem *input : preset->deviceItem()->children("input"))
        input->setChildValue("delay", 1000);

    const Pxl::PresetResourceUsage usage(preset.get(), nullptr, -1);
    // Biquads: 20 EQs + 3 * (10 + 1) / 2 = 35 on every output.
    QCOMPARE(counts(usage.biquads()), (Counts{35, 32}));
    // FIR taps: one group per output, 5 * 1024 + 512.
    QCOMPARE(counts(usage.firTaps()), (Counts{5632, 5632}));
    QCOMPARE(counts(usage.inputs()), (Counts{8, 4}));
    // Delay groups: source 3 {0, 1, 4}, source 4 {2, 3, 4}, source 7 {5}.
    // Delays 400 + 400 + 10, FIR taps 1024 + 1024 + 512, inputs 8 * 1000.
    QCOMPARE(counts(usage.delayMem()), (Counts{810 + 2560 + 8000, 32304}));
    QVERIFY(!usage.duplicateKey());
    QVERIFY(!usage.fits());

    // Within every budget once the inputs and biquads are cut to the limits.
    preset->deviceItem()->setChildCount("input", 4);
    for (int i = 0; i < 6; ++i)
        outputItem(*preset, i)->setChildCount("filter", 2);
    const Pxl::PresetResourceUsage cut(preset.get(), nullptr, -1);
    QCOMPARE(counts(cut.biquads()), (Counts{30, 32}));
    QCOMPARE(counts(cut.delayMem()), (Counts{810 + 2560 + 4000, 32304}));
    QVERIFY(cut.fits());
}

void TestPresetResourceUsage::budgetsOfOutputs_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("biquads");
    QTest::addColumn<int>("firTaps");
    QTest::addColumn<int>("delayMem");
    QTest::newRow("EQs and filters of two outputs") << "eqs" << 6 << 0 << 0;
    QTest::newRow("special filter takes its maximum order") << "special" << 4 << 0 << 0;
    QTest::newRow("virtual and switched-off outputs") << "virtual" << 5 << 300 << 300 + 300 + 700;
    QTest::newRow("sum input type") << "sum" << 0 << 0 << 600;
    QTest::newRow("coefficient FIR") << "coefficients" << 0 << 1000 + 700 << 64 + 700;
}

void TestPresetResourceUsage::budgetsOfOutputs()
{
    QFETCH(QString, setup);
    QFETCH(int, biquads);
    QFETCH(int, firTaps);
    QFETCH(int, delayMem);
    std::unique_ptr<Pxa::DPreset> preset = amplifierPreset(2, 2);
    TreeItem *o0 = outputItem(*preset, 0);
    TreeItem *o1 = outputItem(*preset, 1);
    if (setup == "eqs") {
        // 3 active bands, 1 inactive special band and a filter of order 4:
        // 3 + 1 + 2; the second output 2 bands; the largest counts.
        setEqs(o0, 5, 3, 1);
        setFilter(o0, 0, false, 4, true, 4);
        setEqs(o1, 2, 2);
        setFilter(o1, 0, false, 10, false, 10); // inactive, not special
    } else if (setup == "special") {
        // A special filter reserves its maximum order 8 (4 biquads), not the
        // order 2 it is active with.
        setFilter(o0, 0, true, 8, true, 2);
    } else if (setup == "virtual") {
        // A virtual output and one that is off count for neither biquads nor
        // FIR taps; the virtual one holds no delay memory, the one that is off
        // none either (it draws from no source).
        preset->deviceItem()->setChildCount("output", 3);
        TreeItem *o2 = outputItem(*preset, 2);
        setOutput(o2, 3);
        o0->setChildValue("virtual", true);
        setEqs(o0, 20, 20);
        setFir(o0, true, 4000);
        o1->setChildValue("inputtype", 16);
        setEqs(o1, 10, 10);
        setFir(o1, true, 2000);
        o1->setChildValue("delay", 900);
        setEqs(o2, 5, 5);
        setFir(o2, true, 300);
        o2->setChildValue("delay", 300);
        preset->item(TIAddr{"device", "input", 1})->setChildValue("delay", 700);
    } else if (setup == "sum") {
        // Both outputs fed by the sum of sources 0 and 1: two groups of both.
        o0->setChildValue("inputtype", 2);
        o0->setChildValue("delay", 100);
        o1->setChildValue("inputtype", 2);
        o1->setChildValue("delay", 300);
    } else if (setup == "coefficients") {
        // Algorithm 254 counts the 1000 coefficients, not its 64 taps, for the
        // FIR budget; the delay memory counts the taps of the active FIRs.
        setFir(o0, true, 64);
        o0->child("crossover-fir")->setChildValue("algorithm-id", 254);
        o0->setChildValue("fir", QVariant::fromValue(FloatVector(1000, 0.5f)));
        o0->setChildValue("inputtype", 3);
        o1->setChildValue("inputtype", 4);
        setFir(o1, true, 700);
    }
    const Pxl::PresetResourceUsage usage(preset.get(), nullptr, -1);
    QCOMPARE(usage.biquads().required(), biquads);
    QCOMPARE(usage.firTaps().required(), firTaps);
    QCOMPARE(usage.delayMem().required(), delayMem);
}

void TestPresetResourceUsage::outputMapGroups()
{
    // The MV7 preset has four output-map items; with 3 outputs the map
    // [1, 1, 3, -1] forms the groups {1}, {1}: 3 and -1 name no output, and
    // output 1's taps count twice.
    auto context = QSharedPointer<TestPresetContext>::create();
    context->setDeviceTypeId(134);
    std::unique_ptr<Pxa::DPreset> preset = m_presets->make(2000, context);
    preset->setPresetTypeId(2000);
    TreeItem *device = preset->deviceItem();
    device->setChildCount("output", 3);
    QCOMPARE(device->childCount("output-map"), 4);
    const int map[] = {1, 1, 3, -1};
    for (int i = 0; i < 4; ++i)
        device->child("output-map", i)->setValue(map[i]);
    for (int i = 0; i < 3; ++i) {
        TreeItem *output = device->child("output", i);
        setEqs(output, i == 2 ? 12 : 3, i == 2 ? 12 : 3);
        output->setChildCount("filter", 0);
        setFir(output, true, i == 1 ? 300 : 1000);
    }
    const Pxl::PresetResourceUsage usage(preset.get(), nullptr, -1);
    QCOMPARE(counts(usage.firTaps()), (Counts{600, 5200}));
    QCOMPARE(counts(usage.biquads()), (Counts{3, 32}));
}

void TestPresetResourceUsage::delayMemoryAvailable_data()
{
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<quint64>("features");
    QTest::addColumn<int>("available");
    QTest::addColumn<int>("firCapacity");
    QTest::newRow("amplifier with large memory") << 128 << quint64(0x100) << 32304 << 5632;
    QTest::newRow("amplifier, other features") << 157 << quint64(0xFEFF) << 9548 << 2048;
    QTest::newRow("type 134") << 134 << quint64(0x100) << 9548 << 5200;
    QTest::newRow("type 154") << 154 << quint64(0x100) << 9548 << 2048;
}

void TestPresetResourceUsage::delayMemoryAvailable()
{
    QFETCH(int, deviceType);
    QFETCH(quint64, features);
    QFETCH(int, available);
    QFETCH(int, firCapacity);
    std::unique_ptr<Pxa::DPreset> preset = amplifierPreset(1, 1, features);
    m_context->setDeviceTypeId(deviceType);
    const Pxl::PresetResourceUsage usage(preset.get(), nullptr, -1);
    QCOMPARE(usage.delayMem().available(), available);
    QCOMPARE(usage.firTaps().available(), firCapacity);
    QCOMPARE(counts(usage.inputs()), (Counts{1, 4}));
}

void TestPresetResourceUsage::oneOverTheBudget_data()
{
    QTest::addColumn<quint64>("features");
    QTest::addColumn<QString>("budget");
    QTest::addColumn<int>("amount");
    QTest::addColumn<bool>("fits");
    QTest::newRow("32 biquads") << LargeDelayMemory << "biquads" << 32 << true;
    QTest::newRow("33 biquads") << LargeDelayMemory << "biquads" << 33 << false;
    QTest::newRow("5632 taps") << LargeDelayMemory << "taps" << 5632 << true;
    QTest::newRow("5633 taps") << LargeDelayMemory << "taps" << 5633 << false;
    QTest::newRow("2048 taps, small memory") << quint64(0) << "taps" << 2048 << true;
    QTest::newRow("2049 taps, small memory") << quint64(0) << "taps" << 2049 << false;
    QTest::newRow("4 inputs") << LargeDelayMemory << "inputs" << 4 << true;
    QTest::newRow("5 inputs") << LargeDelayMemory << "inputs" << 5 << false;
    QTest::newRow("delay memory full") << quint64(0) << "delay" << 9548 << true;
    QTest::newRow("delay memory one over") << quint64(0) << "delay" << 9549 << false;
}

void TestPresetResourceUsage::oneOverTheBudget()
{
    QFETCH(quint64, features);
    QFETCH(QString, budget);
    QFETCH(int, amount);
    QFETCH(bool, fits);
    std::unique_ptr<Pxa::DPreset> preset = amplifierPreset(budget == "inputs" ? amount : 1, 2, features);
    TreeItem *o1 = outputItem(*preset, 1);
    if (budget == "biquads") {
        // 20 EQs, a special filter of maximum order 10 (5 biquads), an active
        // one of order 9 (5) and one of order 3 (2) or 5 (3).
        setEqs(o1, 20, 20);
        setFilter(o1, 0, true, 10, false, 1);
        setFilter(o1, 1, false, 10, true, 9);
        setFilter(o1, 2, false, 10, true, amount == 32 ? 3 : 5);
    } else if (budget == "taps") {
        setFir(outputItem(*preset, 0), true, 1000);
        setFir(o1, true, amount - 1000);
    } else if (budget == "delay") {
        o1->setChildValue("delay", amount - 48);
        preset->item(TIAddr{"device", "input", 0})->setChildValue("delay", 48);
    }
    const Pxl::PresetResourceUsage usage(preset.get(), nullptr, -1);
    const Pxl::AbstractResource &resource = budget == "biquads" ? usage.biquads()
                                            : budget == "taps"  ? usage.firTaps()
                                            : budget == "inputs" ? usage.inputs()
                                                                 : usage.delayMem();
    QCOMPARE(resource.required(), amount);
    QCOMPARE(usage.fits(), fits);
}

void TestPresetResourceUsage::duplicateCrossoverKeys()
{
    auto crossover = [this](const char *productLine, const char *component, const char *presetId) {
        std::unique_ptr<Pxa::DPreset> preset = m_presets->make(4000);
        preset->setPresetTypeId(4000);
        TreeItem *meta = preset->deviceItem()->child("speaker-meta");
        meta->setChildValue("product-line-id", QString::fromLatin1(productLine));
        meta->setChildValue("speaker-component-id", QString::fromLatin1(component));
        meta->setChildValue("preset-id", QString::fromLatin1(presetId));
        return preset;
    };
    PresetList list;
    list.rows.push_back(crossover("PL", "C1", "P1"));
    list.rows.push_back(crossover("PL", "C1", "P2"));
    list.rows.push_back(crossover("PL", "C1", "P1"));

    // Row 0 and row 2 share their key; row 1 stands alone.
    const Pxl::PresetResourceUsage first(list.rows.at(0).get(), &list, 0);
    QVERIFY(first.duplicateKey());
    QVERIFY(!first.fits());
    QCOMPARE(first.firTaps().available(), std::numeric_limits<int>::max());
    const Pxl::PresetResourceUsage second(list.rows.at(1).get(), &list, 1);
    QVERIFY(!second.duplicateKey());
    const Pxl::PresetResourceUsage third(list.rows.at(2).get(), &list, 2);
    QVERIFY(third.duplicateKey());

    // A preset not yet in the list compares with every row.
    std::unique_ptr<Pxa::DPreset> newcomer = crossover("PL", "C1", "P2");
    QVERIFY(Pxl::PresetResourceUsage(newcomer.get(), &list, -1).duplicateKey());

    // The walk ends at the first preset that is not a crossover preset.
    list.rows.insert(list.rows.begin() + 1, m_presets->make(6500));
    list.rows.at(1)->setPresetTypeId(6500);
    QVERIFY(!Pxl::PresetResourceUsage(list.rows.at(0).get(), &list, 0).duplicateKey());
    // Presets of other types have no key.
    QVERIFY(!Pxl::PresetResourceUsage(list.rows.at(1).get(), &list, 1).duplicateKey());

    // Neither has a row whose preset does not parse (a preset library read
    // from a file): the walk goes past it.
    list.rows.at(1).reset();
    QVERIFY(Pxl::PresetResourceUsage(list.rows.at(0).get(), &list, 0).duplicateKey());
    list.rows.erase(list.rows.begin() + 2, list.rows.end());
    QVERIFY(!Pxl::PresetResourceUsage(list.rows.at(0).get(), &list, 0).duplicateKey());
}

HALCYRA_TEST_MAIN(TestPresetResourceUsage)
#include "tst_presetresourceusage.moc"
