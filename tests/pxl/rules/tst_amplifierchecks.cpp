/*
 * Checks which errors the comparison of a preset with its context's amplifier reports, and that
 * the comparison leaves the preset as it was. Each row picks a preset type, an amplifier and an
 * output layout. The test first brings the preset in line with that amplifier, then makes the
 * row's one change, so that the errors come from the change or from the chosen combination. The
 * fitting has to come before the change, or it would overwrite it.
 */
#include <QtTest>

#include "pxa/preset/dpreset.h"
#include "pxa/rqbin/amplifiercharacteristic.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeutils.h"
#include "pxl/rules/amplifierchecks.h"
#include "pxl/rules/amplifierlevels.h"
#include "pxl/rules/outputlayout.h"
#include "pxl/rules/presetaddresses.h"
#include "support/developerpresets.h"
#include "support/presetinspection.h"
#include "support/testmain.h"

using HardwareOutputMap = Pxl::HardwareOutputMap;
using Errors = QList<Pxa::PresetError>;
// Lets the error list travel through a test table column and QFETCH.
Q_DECLARE_METATYPE(Errors)

namespace {

const Pxa::TIAddr amplifierChecksDevice{"device"};
const Pxa::TIAddr hardwareOutputs{"device", "hardwareoutput"};

Pxa::TIAddr hardwareOutput(int k)
{
    return hardwareOutputs.withLastIndex(k);
}

// The rows expect code 2 for a missing or unsuitable amplifier and for a count that does not fit,
// and code 1 for a single value or routing pair that differs.
Pxa::PresetError record(int code, const QList<Pxa::TIAddr> &addresses)
{
    return Pxa::PresetError(code, addresses);
}

// An output and its item that contradicts the amplifier.
Pxa::PresetError itemRecord(int output, const char *tag)
{
    return record(1, {Pxl::outputAddr(output), Pxl::outputAddr(output).child(QString::fromLatin1(tag))});
}

void setHardwareOutputs(Pxa::DPreset &preset, const HardwareOutputMap &map)
{
    Pxa::TreeItem *deviceItem = preset.item(amplifierChecksDevice);
    // The children must exist before the loop asks for them by index.
    deviceItem->setChildCount(QStringLiteral("hardwareoutput"), map.size());
    for (int k = 0; k < map.size(); ++k) {
        Pxa::TreeItem *output = deviceItem->child(QStringLiteral("hardwareoutput"), k);
        output->setChildValue(QStringLiteral("output-map"), map.at(k).first);
        output->setChildValue(QStringLiteral("phase-inversion"), map.at(k).second);
    }
}

// Gives preset output o the values of amplifier output k at the impedance.
void fitOutput(Pxa::DPreset &preset, const Pxa::AmplifierCharacteristic &amplifier, int o, int k,
               double impedance)
{
    // The preset is addressed with o and the amplifier with k; the two differ when virtual outputs
    // come first. The power is taken at the same impedance that is stored, since the two are
    // compared together. Outputs without maxw or maxv are left without them.
    Pxa::TreeItem *output = preset.item(Pxl::outputAddr(o));
    output->setChildValue(QStringLiteral("impedance"), impedance);
    output->setChildValue(QStringLiteral("extgain"), amplifier.amplifierGainDb(k));
    if (output->hasChild(QStringLiteral("maxw")))
        output->setChildValue(QStringLiteral("maxw"), amplifier.maxPowerAtImpedance(k, impedance));
    if (output->hasChild(QStringLiteral("maxv")))
        output->setChildValue(QStringLiteral("maxv"), amplifier.maxOutputVoltage(k));
}

} // namespace

// The comparison of a developer preset with the amplifier of its context.
class TestAmplifierChecks : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void amplifierErrors_data();
    void amplifierErrors();
    void checksChangeNothing();

private:
    std::unique_ptr<DeveloperPresets> m_presets;
};

void TestAmplifierChecks::initTestCase()
{
    m_presets = std::make_unique<DeveloperPresets>();
}

void TestAmplifierChecks::amplifierErrors_data()
{
    QTest::addColumn<int>("presetTypeId");
    QTest::addColumn<int>("hardwareId"); // -1: no amplifier
    QTest::addColumn<int>("variant");
    QTest::addColumn<int>("outputs");
    QTest::addColumn<int>("leadingVirtual");
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("changedOutput");
    // True makes the test first confirm the virtual and physical output counts on which the row's
    // expectation rests.
    QTest::addColumn<bool>("needsOutputLayout");
    QTest::addColumn<Errors>("expected");

    const Pxa::TIAddr characteristic = Pxl::contextAddr().child(QStringLiteral("amplifier-characteristic"));

    QTest::newRow("no amplifier, 6500") << 6500 << -1 << 0 << 4 << 0 << "" << 0 << false
                                        << Errors{record(2, {characteristic})};
    QTest::newRow("no amplifier, 4000") << 4000 << -1 << 0 << 2 << 0 << "" << 0 << false
                                        << Errors{record(2, {characteristic})};
    // The wrong type is the only error expected: the hardware output count is not reported as
    // well.
    QTest::newRow("amplifier of another preset type, whatever else is wrong")
        << 6500 << 176 << 0 << 4 << 0 << "three hardware outputs" << 0 << false << Errors{record(2, {amplifierChecksDevice})};
    QTest::newRow("2000 on an amplifier of 6500") << 2000 << 136 << 0 << 2 << 0 << "" << 0 << false
                                                  << Errors{record(2, {amplifierChecksDevice})};
    QTest::newRow("6401 on 64, no amplifier outputs") << 6401 << 64 << 0 << 6 << 0 << "" << 0 << false << Errors{};
    QTest::newRow("no fixed routing, one hardware output")
        << 6500 << 135 << 0 << 2 << 0 << "one hardware output" << 0 << false
        << Errors{record(2, {hardwareOutputs})};
    // Without a fixed routing only the number of hardware outputs counts, here the amplifier's
    // limit of 4 instead of the preset's maximum of 6.
    QTest::newRow("no fixed routing, four hardware outputs for a limit of 4")
        << 6500 << 154 << 0 << 4 << 0 << "" << 0 << false << Errors{};
    // The changed extgain of 20 dB must go unreported here.
    QTest::newRow("flagged, no power map: extgain not compared")
        << 2000 << 134 << 0 << 2 << 0 << "extgain" << 1 << false << Errors{};

    QTest::newRow("everything fits") << 6500 << 136 << 0 << 4 << 0 << "" << 0 << true << Errors{};
    QTest::newRow("fixed routing of four, three hardware outputs")
        << 6500 << 136 << 0 << 4 << 0 << "three hardware outputs" << 0 << true
        << Errors{record(2, {hardwareOutputs})};
    // Each differing pair gets its own record, in the order of the hardware outputs.
    QTest::newRow("fixed routing of four, two pairs differ")
        << 6500 << 136 << 0 << 4 << 0 << "two pairs differ" << 0 << true
        << Errors{record(1, {hardwareOutput(1)}), record(1, {hardwareOutput(3)})};
    QTest::newRow("impedance below the minimum")
        << 6500 << 136 << 0 << 4 << 0 << "impedance" << 2 << true << Errors{itemRecord(2, "impedance")};
    // 100 W replaces the 245 W that this amplifier has at 8 ohm.
    QTest::newRow("maxw not at the impedance")
        << 6500 << 136 << 0 << 4 << 0 << "maxw" << 0 << true << Errors{itemRecord(0, "maxw")};
    QTest::newRow("extgain not the amplifier's gain")
        << 6500 << 145 << 1 << 3 << 0 << "extgain" << 0 << true << Errors{itemRecord(0, "extgain")};
    QTest::newRow("maxv not the amplifier's")
        << 6500 << 155 << 0 << 4 << 0 << "maxv" << 3 << true << Errors{itemRecord(3, "maxv")};
    // With fewer physical outputs than amplifier outputs, the count is reported at output 0 and
    // the outputs that exist are still compared.
    QTest::newRow("four amplifier outputs, two physical: both still compared")
        << 6500 << 136 << 0 << 2 << 0 << "impedance" << 1 << true
        << Errors{record(2, {Pxl::outputAddr(0)}), itemRecord(1, "impedance")};
    // With more physical outputs than amplifier outputs, only the count is reported. The impedance
    // changed on output 0 must not add a record.
    QTest::newRow("four amplifier outputs, six physical: none compared")
        << 6500 << 136 << 0 << 6 << 0 << "impedance" << 0 << true << Errors{record(2, {Pxl::outputAddr(0)})};
    // Unlike the row with 136, having fewer physical outputs is no error here, but the values are
    // still compared.
    QTest::newRow("flagged, six amplifier outputs, two physical")
        << 4000 << 176 << 0 << 2 << 0 << "extgain" << 1 << true << Errors{itemRecord(1, "extgain")};
    // Five outputs less one virtual make the four that the amplifier has. The error names the
    // preset's output 1, although it was compared with amplifier output 0.
    QTest::newRow("leading virtual output: the first physical output is amplifier output 0")
        << 6500 << 136 << 0 << 5 << 1 << "maxv" << 1 << true << Errors{itemRecord(1, "maxv")};
}

void TestAmplifierChecks::amplifierErrors()
{
    QFETCH(int, presetTypeId);
    QFETCH(int, hardwareId);
    QFETCH(int, variant);
    QFETCH(int, outputs);
    QFETCH(int, leadingVirtual);
    QFETCH(QString, change);
    QFETCH(int, changedOutput);
    QFETCH(bool, needsOutputLayout);
    QFETCH(Errors, expected);

    auto context = QSharedPointer<TestPresetContext>::create();
    // With -1 the context keeps no amplifier, and the fitting further down is skipped.
    if (hardwareId >= 0)
        context->setCharacteristic(hardwareId, variant);
    std::unique_ptr<Pxa::DPreset> preset = m_presets->make(presetTypeId, context);
    // The outputs must exist before the first ones are marked virtual.
    preset->setChildCount(amplifierChecksDevice, QStringLiteral("output"), outputs);
    for (int i = 0; i < leadingVirtual; ++i)
        preset->item(Pxl::outputAddr(i).child(QStringLiteral("virtual")))->setValue(true);
    if (needsOutputLayout) {
        QCOMPARE(Pxl::leadingVirtualOutputCount(*preset), leadingVirtual);
        QCOMPARE(Pxl::physicalOutputCount(*preset), outputs - leadingVirtual);
    }

    // A preset that fits its amplifier, then the change of the row.
    if (const Pxa::AmplifierCharacteristic *amplifier = context->characteristic()) {
        // Some preset types have no hardware outputs, and addressing them there would fail the
        // setup.
        if (preset->description()->isAddressAllowed(hardwareOutputs)) {
            HardwareOutputMap map = amplifier->hardwareOutputMap();
            // Without a fixed routing the amplifier asks only for the count.
            if (map.isEmpty()) {
                // The pairs are fillers that give the right count: 4 for an amplifier limited to
                // 4, and at most 6, the largest count the preset allows.
                while (map.size() < qMin(amplifier->outputCountLimit(), 6))
                    map.append({-1, false});
            }
            setHardwareOutputs(*preset, map);
        }
        // Only outputs present on both sides are fitted. One leading virtual output among five
        // gives min(5 - 1, 4) = 4, so preset outputs 1 to 4 get the values of amplifier outputs 0
        // to 3. With six physical outputs the last two keep their defaults.
        const int fitted = qMin(outputs - leadingVirtual, amplifier->dacOutputCount());
        for (int k = 0; k < fitted; ++k)
            fitOutput(*preset, *amplifier, leadingVirtual + k, k, 8.0);
    }
    // An empty change matches none of the branches below and leaves the fitted preset as it is.
    Pxa::TreeItem *output = preset->item(Pxl::outputAddr(changedOutput));
    if (change == QLatin1String("three hardware outputs")) {
        preset->item(amplifierChecksDevice)->setChildCount(QStringLiteral("hardwareoutput"), 3);
    } else if (change == QLatin1String("one hardware output")) {
        preset->item(amplifierChecksDevice)->setChildCount(QStringLiteral("hardwareoutput"), 1);
    } else if (change == QLatin1String("two pairs differ")) {
        preset->item(hardwareOutput(1).child(QStringLiteral("phase-inversion")))->setValue(true);
        preset->item(hardwareOutput(3).child(QStringLiteral("output-map")))->setValue(0);
    } else if (change == QLatin1String("impedance")) {
        // Below the minimum of 2 ohm, with maxw where the table puts it.
        fitOutput(*preset, *context->characteristic(), changedOutput, changedOutput - leadingVirtual, 1.5);
    } else if (change == QLatin1String("maxw")) {
        output->setChildValue(QStringLiteral("maxw"), 100.0);
    } else if (change == QLatin1String("extgain")) {
        output->setChildValue(QStringLiteral("extgain"), 20.0);
    } else if (change == QLatin1String("maxv")) {
        output->setChildValue(QStringLiteral("maxv"), 3.0);
    }

    // The errors are compared as texts and then as records. Each line calls the check anew, so a
    // repeated call must give the same list.
    COMPARE_TEXTS(errorTexts(Pxl::amplifierErrors(*preset)), errorTexts(expected));
    QCOMPARE(Pxl::amplifierErrors(*preset), expected);
}

void TestAmplifierChecks::checksChangeNothing()
{
    auto context = QSharedPointer<TestPresetContext>::create();
    context->setCharacteristic(136);
    std::unique_ptr<Pxa::DPreset> preset = m_presets->make(6500, context);
    // 1 ohm is below the amplifier's minimum of 2. This makes sure that errors are found, so the
    // test does not pass merely because there was nothing to report.
    preset->item(Pxl::outputAddr(0).child(QStringLiteral("impedance")))->setValue(1.0);
    // The copy is taken after the edit, so that only a change made by the check itself can make
    // the trees differ.
    std::unique_ptr<Pxa::DPreset> before(preset->clone());
    QVERIFY(!Pxl::amplifierErrors(*preset).isEmpty());
    QVERIFY(Pxa::subtreesEqual(before->root(), preset->root()));
}

HALCYRA_TEST_MAIN(TestAmplifierChecks)
#include "tst_amplifierchecks.moc"
