/*
 * Derives gains, levels, output limits and FIR capacity from the amplifier in the preset's
 * context, and writes amplifier data back into the preset. The characteristic is fetched from the
 * context at each call, so the context must be filled first; without it, readers fall back to
 * zero, a schema limit or a default amplifier, and the updates that need it log a warning and
 * change nothing. Amplifier tables count DAC outputs, while presets count outputs with the leading
 * virtual ones included, and dacOutputIndex converts between the two.
 */
#include "pxl/rules/amplifierlevels.h"

#include <cmath>
#include <limits>

#include "pxa/preset/dpreset.h"
#include "pxa/rqbin/amplifiercharacteristic.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"
#include "pxl/core/devicetypes.h"
#include "pxl/core/logcategories.h"
#include "pxl/rules/outputlayout.h"
#include "pxl/rules/presetaddresses.h"
#include "pxl/rules/xoverrules.h"

namespace Pxl {

namespace {

// 0 dBu in volts.
constexpr double zeroDbuVolts = 0.7746;
// ln(10) / 20: level in dB to the exponent of a voltage ratio.
constexpr double dbToNeper = 0.1151292546497023;

const Pxa::TIAddr &hardwareOutputAddr()
{
    static const Pxa::TIAddr address{"device", "hardwareoutput"};
    return address;
}

// The values of an amplifier that no table lists: no channels, gain factor 1,
// the common ADC level. Used where a level is asked for without an amplifier.
const Pxa::AmplifierCharacteristic &unknownAmplifier()
{
    static const Pxa::AmplifierCharacteristic characteristic;
    return characteristic;
}

// Returns a reference in either case, so callers need no null test; the operation name goes into
// the warning to show which calculation used the defaults.
const Pxa::AmplifierCharacteristic &characteristicOrUnknown(const Pxa::DPreset &preset, const char *operation)
{
    if (const Pxa::AmplifierCharacteristic *characteristic = amplifierCharacteristic(preset))
        return *characteristic;
    qCWarning(lcRules).nospace() << operation << ": no amplifier characteristic in the preset context";
    return unknownAmplifier();
}

} // namespace

const Pxa::AmplifierCharacteristic *amplifierCharacteristic(const Pxa::DPreset &preset)
{
    const QVariant value = preset.value(contextAddr().child(QStringLiteral("amplifier-characteristic")));
    // The variant must hold exactly this pointer type. An empty value or another type gives null,
    // which callers treat as no amplifier. The functions here read through the pointer and do not
    // delete it.
    if (value.userType() != qMetaTypeId<const Pxa::AmplifierCharacteristic *>())
        return nullptr;
    return value.value<const Pxa::AmplifierCharacteristic *>();
}

int contextDeviceTypeId(const Pxa::DPreset &preset)
{
    return preset.value(contextAddr().child(QStringLiteral("device-type-id"))).toInt();
}

quint64 requiredHardwareFeatures(const Pxa::DPreset &preset)
{
    return preset.value(contextAddr().child(QStringLiteral("required-hw-features"))).toULongLong();
}

int firTapCapacity(const Pxa::DPreset &preset)
{
    // Presets of type 4000 get no practical limit, and this test comes first so that the context
    // is not consulted for them.
    if (preset.presetTypeId() == 4000)
        return std::numeric_limits<int>::max();
    const int deviceTypeId = contextDeviceTypeId(preset);
    if (deviceTypeId == 134)
        return 5200;
    if (!isZorAmpType(deviceTypeId))
        return 2048;
    // The larger capacity needs the feature bit 0x100 among the preset's requirements; a device of
    // this family without it gets 2048.
    return (requiredHardwareFeatures(preset) & 0x100) ? 5632 : 2048;
}

int effectiveOutputCount(const Pxa::DPreset &preset)
{
    return effectiveOutputCount(*preset.description(), amplifierCharacteristic(preset));
}

int effectiveOutputCount(const Pxa::PresetDescription &description,
                         const Pxa::AmplifierCharacteristic *characteristic)
{
    const int schemaMaximum = description.maxChildCount(QStringLiteral("device"), QStringLiteral("output"));
    if (!characteristic)
        return schemaMaximum;
    // The tighter limit wins: a schema maximum of 32 and an amplifier limit of 16 give 16.
    return qMin(schemaMaximum, characteristic->outputCountLimit());
}

int dacOutputIndex(const Pxa::DPreset &preset, const Pxa::TIAddr &outputAddress)
{
    // With two leading virtual outputs, output 5 becomes DAC index 3; a leading virtual output
    // itself gives a negative index.
    return outputAddress.parts().last().index - leadingVirtualOutputCount(preset);
}

double appliedAmplifierGainDb(const Pxa::DPreset &preset, const Pxa::TIAddr &channelAddress)
{
    const Pxa::AmplifierCharacteristic *characteristic = amplifierCharacteristic(preset);
    if (!characteristic || channelAddress.isEmpty())
        return 0.0;
    // A gain stored at a physical output takes precedence over the table. Virtual outputs, outputs
    // without extgain and addresses that end in another tag use the table value at the converted
    // index.
    if (channelAddress.lastTag() == QLatin1String("output")) {
        const Pxa::TreeItem *output = preset.findItem(channelAddress);
        if (output && isPhysicalOutput(output)) {
            if (const Pxa::TreeItem *gain = output->findChild(QStringLiteral("extgain")))
                return gain->value().toDouble();
        }
    }
    return characteristic->amplifierGainDb(dacOutputIndex(preset, channelAddress));
}

QVector<double> appliedOutputGainsDb(const Pxa::DPreset &preset)
{
    const int outputs = outputCount(preset);
    QVector<double> gains;
    gains.reserve(outputs);
    for (int i = 0; i < outputs; ++i)
        gains.append(appliedAmplifierGainDb(preset, outputAddr(i)));
    return gains;
}

// gainsBefore must come from appliedOutputGainsDb before the change, as the lists are compared
// index by index and outputs beyond the shorter list are left alone. The result tells whether an
// output with a changed gain had algorithm 3 stored, not whether some gain changed.
bool resetFirsOfChangedGains(Pxa::DPreset &preset, const QVector<double> &gainsBefore)
{
    // Below the resolution of a stored gain (0.1 dB): the same gain.
    constexpr double sameGainDb = 1e-6;
    const QVector<double> gains = appliedOutputGainsDb(preset);
    bool reset = false;
    for (int i = 0; i < qMin(gains.size(), gainsBefore.size()); ++i) {
        if (std::abs(gains.at(i) - gainsBefore.at(i)) <= sameGainDb)
            continue;
        const Pxa::TIAddr algorithm = outputAddr(i) + Pxa::TIAddr{"crossover-fir", "algorithm-id"};
        // Read before the reset, which may replace the stored algorithm.
        const bool stored = preset.exists(algorithm) && preset.value(algorithm).toInt() == 3;
        resetFirAlgorithm(preset, i, false);
        reset = stored || reset;
    }
    return reset;
}

void updateOutputAmplifierData(Pxa::DPreset &preset)
{
    const Pxa::AmplifierCharacteristic *characteristic = amplifierCharacteristic(preset);
    if (!characteristic) {
        qCWarning(lcRules) << "Output amplifier data not updated: no amplifier characteristic in the preset context";
        return;
    }
    const int dacOutputs = characteristic->dacOutputCount();
    if (dacOutputs <= 0)
        return;

    // Every output the amplifier drives must be there before anything is written.
    const int leading = leadingVirtualOutputCount(preset);
    for (int n = 0; n < dacOutputs; ++n) {
        const Pxa::TreeItem *output = preset.findItem(outputAddr(n + leading));
        if (!output || !output->findChild(QStringLiteral("impedance"))
            || !output->findChild(QStringLiteral("extgain"))) {
            qCWarning(lcRules) << "Output amplifier data not updated: the amplifier has" << dacOutputs
                                  << "outputs, the preset has no output" << outputAddr(n + leading).toString()
                                  << "with impedance and extgain";
            return;
        }
    }

    for (int n = 0; n < dacOutputs; ++n) {
        const Pxa::TIAddr address = outputAddr(n + leadingVirtualOutputCount(preset));
        const Pxa::TreeItem *output = preset.item(address);
        double impedance = output->childValue(QStringLiteral("impedance")).toDouble();
        const double minimum = characteristic->minimumImpedance(n);
        // The impedance is raised before the power is looked up, so that maxw belongs to the value
        // now stored: an impedance of 2 with a minimum of 4 becomes 4, and maxw is taken at 4.
        if (impedance < minimum) {
            impedance = minimum;
            setOutputAmplifierValue(preset, address, QStringLiteral("impedance"), minimum);
        }
        // maxw and maxv are optional and are updated just where present; the loop above has made
        // sure of impedance and extgain.
        if (output->hasChild(QStringLiteral("maxw")))
            setOutputAmplifierValue(preset, address, QStringLiteral("maxw"),
                                    characteristic->maxPowerAtImpedance(n, impedance));
        setOutputAmplifierValue(preset, address, QStringLiteral("extgain"), characteristic->amplifierGainDb(n));
        if (output->hasChild(QStringLiteral("maxv")))
            setOutputAmplifierValue(preset, address, QStringLiteral("maxv"), characteristic->maxOutputVoltage(n));
    }
}

bool setOutputAmplifierValue(Pxa::DPreset &preset, const Pxa::TIAddr &output, const QString &tag, const QVariant &value)
{
    const Pxa::TIAddr address = output.child(tag);
    // A false result from setChildValue ends the call before the FIR test, so the reset is tied to
    // a write that took effect.
    if (!preset.item(output)->setChildValue(tag, value))
        return false;
    if (invalidatesFir(address))
        resetFirAlgorithm(preset, output.parts().last().index, false);
    return true;
}

void adaptHardwareOutputs(Pxa::DPreset &preset)
{
    const Pxa::AmplifierCharacteristic *characteristic = amplifierCharacteristic(preset);
    if (!characteristic) {
        qCWarning(lcRules) << "Hardware outputs not adapted: no amplifier characteristic in the preset context";
        return;
    }
    const HardwareOutputMap map = characteristic->hardwareOutputMap();
    // A prescribed map sets both number and content of the hardware outputs; without one just the
    // number is adapted, and nothing happens where the schema has no hardware outputs.
    if (!map.isEmpty()) {
        applyHardwareOutputMap(preset, map);
        return;
    }
    const Pxa::PresetDescription *description = preset.description();
    if (!description->isAddressAllowed(hardwareOutputAddr()))
        return;
    const int count = qMin(characteristic->outputCountLimit(),
                           description->maxChildCount(QStringLiteral("device"), QStringLiteral("hardwareoutput")));
    preset.setChildCount(Pxa::TIAddr{"device"}, QStringLiteral("hardwareoutput"), count);
}

void applyHardwareOutputMap(Pxa::DPreset &preset, const HardwareOutputMap &map)
{
    // Check that the schema holds the whole map before the first write.
    const Pxa::PresetDescription *description = preset.description();
    const Pxa::TreeItemDescription *device = description->itemDescription(QStringLiteral("device"));
    const Pxa::TreeItemDescription *outputMap = description->itemDescription(QStringLiteral("output-map"));
    const Pxa::TreeItemDescription *phaseInversion = description->itemDescription(QStringLiteral("phase-inversion"));
    // Without a device description a default spec stands in, so the limits can be read below in
    // either case.
    const Pxa::ChildSpec spec =
        device ? device->childSpec(QStringLiteral("hardwareoutput")) : Pxa::ChildSpec();
    if (!description->isAddressAllowed(hardwareOutputAddr()) || !outputMap || !phaseInversion
        || map.size() < spec.minCount || map.size() > spec.maxCount) {
        qCWarning(lcRules) << "Hardware output map of" << map.size()
                              << "outputs not applied: the preset allows" << spec.minCount << "to"
                              << spec.maxCount << "hardware outputs";
        return;
    }
    // A full pass over the values before the writes keeps a bad last entry from leaving the first
    // ones applied.
    for (const QPair<int, bool> &entry : map) {
        if (!outputMap->isValidValue(entry.first)) {
            qCWarning(lcRules) << "Hardware output map not applied: output map" << entry.first
                                  << "is outside" << outputMap->minimum << "to" << outputMap->maximum;
            return;
        }
    }

    const Pxa::TIAddr device0{"device"};
    // The children must exist before their values are set, so the count comes first.
    preset.setChildCount(device0, QStringLiteral("hardwareoutput"), map.size());
    for (int k = 0; k < map.size(); ++k) {
        const Pxa::TIAddr output = hardwareOutputAddr().withLastIndex(k);
        preset.setValue(output.child(QStringLiteral("output-map")), map.at(k).first);
        preset.setValue(output.child(QStringLiteral("phase-inversion")), map.at(k).second);
    }
}

double amplifierMaxLevelDbu(const Pxa::DPreset &preset, const Pxa::TIAddr &outputAddress)
{
    const Pxa::AmplifierCharacteristic &characteristic =
        characteristicOrUnknown(preset, "amplifierMaxLevelDbu");
    const Pxa::TIAddr maxv = outputAddress.child(QStringLiteral("maxv"));
    // A stored maxv is scaled by the gain factor and related to 0 dBu: 77.46 V at factor 1 is a
    // ratio of 100, hence 40 dBu. Without maxv the amplifier's own DAC level is used.
    if (preset.exists(maxv))
        return 20.0 * std::log10(characteristic.gainFactor() * preset.value(maxv).toDouble() / zeroDbuVolts);
    return characteristic.dacOutputLevelDbu(dacOutputIndex(preset, outputAddress));
}

double outputOverallGainDb(const Pxa::DPreset &preset, const Pxa::TIAddr &outputAddress)
{
    const Pxa::AmplifierCharacteristic &characteristic = characteristicOrUnknown(preset, "outputOverallGainDb");
    // The stored gain plus the maximum level, less the ADC full scale: 30 dB, 40 dBu and 20 dBu
    // give 30 - 20 + 40 = 50 dB.
    return preset.value(outputAddress.child(QStringLiteral("extgain"))).toDouble()
           - characteristic.adcFullScaleDbu() + amplifierMaxLevelDbu(preset, outputAddress);
}

void setAmplifierMaxLevelDbu(Pxa::DPreset &preset, const Pxa::TIAddr &outputAddress, double levelDbu)
{
    const Pxa::AmplifierCharacteristic *characteristic = amplifierCharacteristic(preset);
    if (!characteristic) {
        qCWarning(lcRules) << "Maximum level not set: no amplifier characteristic in the preset context";
        return;
    }
    const Pxa::TIAddr maxv = outputAddress.child(QStringLiteral("maxv"));
    if (!preset.exists(maxv)) {
        qCWarning(lcRules) << "Maximum level not set:" << maxv.toString() << "does not exist";
        return;
    }
    // Inverse of the maxv branch in amplifierMaxLevelDbu: 40 dBu gives exp(4.605) = 100, so gain
    // factor 1 stores 77.46 V and factor 2 stores 38.73 V.
    preset.setValue(maxv, std::exp(levelDbu * dbToNeper) * zeroDbuVolts / characteristic->gainFactor());
}

} // namespace Pxl
