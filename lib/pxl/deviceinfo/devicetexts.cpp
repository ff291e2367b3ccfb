#include "pxl/deviceinfo/devicetexts.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include "pxa/deviceinterface/device.h"
#include "pxa/devices/presetlistsyncer.h"
#include "pxa/identity/devicedata.h"
#include "pxa/identity/deviceidentity.h"
#include "pxa/identity/firmwareversionnumber.h"
#include "pxl/core/devicetypes.h"
#include "pxl/registry/devicecapabilities.h"

namespace Pxl {

namespace {

const char *const kContext = "Pxl::DeviceTexts";
// The preset library version belongs to the preset list syncer's texts.
const char *const kSyncerContext = "Pxa::PresetListSyncer";

QString tr(const char *text)
{
    return QCoreApplication::translate(kContext, text);
}

bool bitSet(quint32 word, int bit)
{
    return (word >> bit) & 1u;
}

struct FeatureRow
{
    int bit;
    const char *name;
    bool fixed;
    bool listed;
};

const FeatureRow kType176Features[] = {
    {0, QT_TRANSLATE_NOOP("Pxl::DeviceTexts", "Dante"), true, true},
};

const FeatureRow kType273Features[] = {
    {0, QT_TRANSLATE_NOOP("Pxl::DeviceTexts", "Analog"), false, true},
    {1, QT_TRANSLATE_NOOP("Pxl::DeviceTexts", "AES"), false, true},
    {2, QT_TRANSLATE_NOOP("Pxl::DeviceTexts", "Dante"), true, true},
    {3, QT_TRANSLATE_NOOP("Pxl::DeviceTexts", "AES Out"), false, false},
    {4, QT_TRANSLATE_NOOP("Pxl::DeviceTexts", "Analog|AES Switch"), false, false},
    {5, QT_TRANSLATE_NOOP("Pxl::DeviceTexts", "ADC8to4Mode"), false, false},
    {6, QT_TRANSLATE_NOOP("Pxl::DeviceTexts", "Analog 2"), false, true},
};

const FeatureRow kMainFamilyFeatures[] = {
    {0, QT_TRANSLATE_NOOP("Pxl::DeviceTexts", "Analog 2"), false, true},
    {1, QT_TRANSLATE_NOOP("Pxl::DeviceTexts", "AES"), false, true},
    {2, QT_TRANSLATE_NOOP("Pxl::DeviceTexts", "Dante"), true, true},
    {3, QT_TRANSLATE_NOOP("Pxl::DeviceTexts", "SR Converter"), false, true},
    {4, QT_TRANSLATE_NOOP("Pxl::DeviceTexts", "IntShiftReg"), false, false},
    {5, QT_TRANSLATE_NOOP("Pxl::DeviceTexts", "ExtShiftReg"), false, false},
    {6, QT_TRANSLATE_NOOP("Pxl::DeviceTexts", "Ext MCU"), false, false},
    {7, QT_TRANSLATE_NOOP("Pxl::DeviceTexts", "Input Shift"), false, false},
    {8, QT_TRANSLATE_NOOP("Pxl::DeviceTexts", "DSP v4"), true, false},
};

template<size_t N>
HardwareFeature featureOf(const FeatureRow (&rows)[N], int bit)
{
    for (const FeatureRow &row : rows) {
        if (row.bit == bit)
            return {tr(row.name), true, row.fixed, row.listed};
    }
    return {};
}

const char *const kOutputCategories[] = {"undefined", "INFRA", "SUB", "LF", "LMF", "MF",
                                         "MHF",       "HF",    "FR",  "SIDE", "REAR", "MON"};

} // namespace

QString vendorIdDisplayName(quint8 vendorId, const VendorNameMap *names)
{
    if (names && names->contains(vendorId))
        return names->value(vendorId);
    if (vendorId == 1)
        return QStringLiteral("Vantrel");
    if (vendorId == 255)
        return QStringLiteral("NOT SET");
    return QStringLiteral("0x") + QString::number(vendorId, 16);
}

QString vendorIdPrefix(quint8 vendorId, const VendorPrefixMap *prefixes)
{
    return lookupVendorName(prefixes, vendorId);
}

QString deviceConnectionText(const Pxa::Device *device)
{
    if (!device || !device->isOnline())
        return tr("Offline");
    const Pxa::ConnectionInfo info = device->connectionInfo();
    if (!info.isSerial() && !info.isIp())
        return tr("Virtual");
    return info.toString();
}

QString currentPresetDisplayText(const Pxa::PresetListSyncer *syncer, const QString &fallback)
{
    if (!syncer)
        return QStringLiteral("?");
    const int current = syncer->activePresetPosition();
    const int base = syncer->activeBasePresetPosition();
    if (current < 0)
        return fallback;
    const Pxa::PresetInfoList &list = syncer->presetList();
    QString text = list.nameAt(current);
    if (syncer->activeDirty())
        text += QLatin1Char('*');
    if (base != current && base >= 0)
        text += tr(" (based on %1)").arg(list.nameAt(base));
    return text;
}

QStringList deviceDiagnostics(const Pxa::DeviceData &data)
{
    using D = Pxa::DeviceData;
    const quint8 state = data.diagnosticState();
    QStringList texts;
    if (bitSet(state, D::DiscoveryFailed))
        texts << tr("Device failed to discover other components.");
    if (bitSet(state, D::PresetNotAppropriate))
        texts << tr("The current preset on device is not appropriate for its type.");
    if (bitSet(state, D::InconsistentFlash))
        texts << tr("Device reports an inconsistent flash state.");
    if (bitSet(state, D::MaintenanceMode))
        texts << tr("Device is currently set to maintenance mode.");
    if (bitSet(state, D::EmergencyMode))
        texts << tr("Device is in emergency mode.");
    if (!data.compareEntries().namesEqual)
        texts << tr("Device name is inconsistent among components.");
    // Bits without a text of their own show the whole state.
    const quint8 unnamedBits = (1u << 1) | (1u << 6) | (1u << 7);
    if (state & unnamedBits)
        texts << tr("Device reports diagnostic state 0b%1").arg(uint(state), 8, 2, QLatin1Char('0'));
    return texts;
}

QStringList deviceProblems(const Pxa::Device *device)
{
    if (!device)
        return {};
    const Pxa::DeviceData data = device->deviceData();
    QStringList problems = deviceDiagnostics(data);
    const Pxa::PresetListSyncer *syncer = device->presetListSyncer;
    if (syncer && isDaOfVendor4(data)) {
        const std::optional<quint8> version = syncer->listVersion();
        if (version && *version == 0xFF)
            problems << tr("Preset Library on device is missing or incomplete");
    }
    return problems;
}

QString problemListText(const QStringList &problems)
{
    if (problems.isEmpty())
        return {};
    if (problems.size() == 1)
        return problems.first();
    QString html = QStringLiteral("<ul>");
    for (const QString &problem : problems)
        html += QStringLiteral("<li>") + problem.toHtmlEscaped() + QStringLiteral("</li>");
    html += QStringLiteral("</ul>");
    return html;
}

QString deviceProblemText(const Pxa::Device *device)
{
    return problemListText(deviceProblems(device));
}

QString presetLibVersionText(quint8 version, bool known)
{
    if (!known)
        return QCoreApplication::translate(kSyncerContext, "-", "no preset lib version");
    if (version == 255)
        return QCoreApplication::translate(kSyncerContext, "invalid", "preset lib version");
    return QCoreApplication::translate(kSyncerContext, "v%1", "preset lib version").arg(version);
}

HardwareFeature hardwareFeatureName(int deviceTypeId, int bit)
{
    if (deviceTypeId == 176)
        return featureOf(kType176Features, bit);
    if (deviceTypeId == 273)
        return featureOf(kType273Features, bit);
    if (isZorFamilyType(deviceTypeId))
        return featureOf(kMainFamilyFeatures, bit);
    return {};
}

quint32 deviceHardwareOptions(const Pxa::Device *device)
{
    if (!device)
        return 0;
    const Pxa::DeviceData data = device->deviceData();
    quint32 options = data.hardwareOptions();
    // Older amplifier firmware reports the DSP generation bit without meaning it.
    if (isZorAmpType(data.deviceTypeId()) && data.firmwareVersion() < Pxa::FirmwareVersionNumber(1, 0, 4, 0))
        options &= ~(1u << 8);
    return options;
}

QString outputCategoryName(uint category)
{
    if (category < sizeof(kOutputCategories) / sizeof(kOutputCategories[0]))
        return QString::fromLatin1(kOutputCategories[category]);
    return QStringLiteral("category 0x") + QString::number(category, 16);
}

QString sanitizedName(const QString &name)
{
    static const QRegularExpression unwanted(QStringLiteral("[^\\w\\(\\) ]"));
    QString result = name.trimmed();
    result.replace(unwanted, QStringLiteral("_"));
    result.truncate(22);
    if (result.isEmpty())
        return tr("(unnamed)");
    return result;
}

quint8 modelSortKey(const Pxa::DeviceIdentity &identity)
{
    if (identity.vendor == 29 && identity.deviceTypeId == 273 && identity.modelIds.size() == 1)
        return quint8(identity.modelIds.first() & 0xFF);
    return 255;
}

} // namespace Pxl
