/*
 * Creates the demo devices, owns them and puts them on and off line. The constructor builds them
 * in a fixed order: first one for each usable project file if the demo switch is on, then the DEMO
 * Amp, which is filled from a JSON stock, and last it sends the custom controllers to the devices
 * they name. The devices reach the device manager only when setDemoDevicesEnabled is first called
 * with true; later calls just switch them on or off line. A file that cannot be used is skipped,
 * so the other devices are still built.
 */
#include "manager/demodevices/demodevicecontroller.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSharedPointer>
#include <exception>
#include <memory>

#include "common/utils/guiutils.h"
#include "manager/demodevices/demologcategories.h"
#include "pxa/core/exception.h"
#include "pxa/cuscon/cuscondefinition.h"
#include "pxa/devices/mockdevice.h"
#include "pxa/identity/firmwareversionnumber.h"
#include "pxa/preset/dpreset.h"
#include "pxa/presetlist/xoverpresetinfolist.h"
#include "pxa/repo/presetfunctions.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/request/submitcuscondefinitionrequest.h"
#include "pxl/cuscon/cusconfile.h"
#include "pxl/cuscon/manager.h"
#include "pxl/db/dbmanager.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/firmware/firmwarerepositoryuniversal.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/registry/devicecapabilities.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/rules/presetaddresses.h"
#include "pxl/demodevices/amp2mockdevice.h"
#include "pxl/demodevices/mockdevicebuilder.h"
#include "pxl/demodevices/zormockdevice.h"

namespace {

// Once handed to the device manager the demo devices answer at once.
constexpr int EnabledResponseDelayMs = 5;

// What the DEMO Amp holds from the factory, as a real amplifier does.
const char *const DemoAmpStockFile = ":/demo/demo_amp.json";

using DemoIndex = Pxa::PresetInfoList::Index;

// The stock writes a product line, speaker or preset as an array of id and name, so 0 gives the id
// and 1 the name. A missing array or element gives an empty string.
QString demoStockText(const QJsonValue &pair, int n)
{
    return pair.toArray().at(n).toString();
}

// Turns one speaker preset entry of the stock into a preset that can be stored. The ids written
// here come from the same JSON fields as in demoSpeakerPresetInfo; the two must stay in step,
// because channels refer to the preset by the key of that info.
std::unique_ptr<Pxa::DPreset> demoSpeakerPreset(const Pxl::DCRUniversal &registry, const QJsonObject &entry)
{
    std::unique_ptr<Pxa::DPreset> preset(registry.createPreset(4000));
    const Pxa::TIAddr meta{"device", "speaker-meta"};
    preset->setValue(meta.child(QStringLiteral("product-line-id")), demoStockText(entry.value("productLine"), 0));
    preset->setValue(meta.child(QStringLiteral("product-line-name")), demoStockText(entry.value("productLine"), 1));
    preset->setValue(meta.child(QStringLiteral("speaker-component-id")), demoStockText(entry.value("speaker"), 0));
    preset->setValue(meta.child(QStringLiteral("speaker-component-name")), demoStockText(entry.value("speaker"), 1));
    preset->setValue(meta.child(QStringLiteral("preset-id")), demoStockText(entry.value("preset"), 0));
    preset->setValue(meta.child(QStringLiteral("preset-display-name")), demoStockText(entry.value("preset"), 1));
    preset->setValue(Pxa::TIAddr{"device", "name"}, demoStockText(entry.value("preset"), 0));
    const QJsonArray categories = entry.value("categories").toArray();
    // The outputs are counted before they are written: three categories make outputs 0 to 2, and
    // the loop then fills in each one's category.
    preset->deviceItem()->setChildCount(QStringLiteral("output"), categories.size());
    for (int o = 0; o < categories.size(); ++o)
        preset->setValue(Pxl::outputAddr(o).child(QStringLiteral("speaker-channel-meta"))
                             .child(QStringLiteral("speaker-channel-category")),
                         categories.at(o).toInt());
    return preset;
}

// What a channel needs to know of a speaker preset of the stock: its key and
// the categories of its channels (one output each).
Pxa::XoverPresetInfoList::Info demoSpeakerPresetInfo(const QJsonObject &entry)
{
    Pxa::XoverPresetInfoList::Info info;
    info.productLineId = demoStockText(entry.value("productLine"), 0);
    info.speakerComponentId = demoStockText(entry.value("speaker"), 0);
    info.presetId = demoStockText(entry.value("preset"), 0);
    for (const QJsonValue &category : entry.value("categories").toArray())
        info.channelCategories.append(category.toInt());
    return info;
}

// The channels of a device preset, in input order: each input gets its name,
// the input that feeds it and its speaker preset, and the first free outputs
// that preset fits, as the add-channel wizard gives them.
void addDemoChannels(Pxa::DPreset &preset, const QJsonArray &channels,
                     const QHash<QString, Pxa::XoverPresetInfoList::Info> &speakerPresets)
{
    // The position in the array is the input number, and a skipped channel does not move the
    // others up. If channel 1 names an unknown preset, input 1 keeps its defaults and channel 2
    // still goes to input 2.
    for (int i = 0; i < channels.size(); ++i) {
        const QJsonObject channel = channels.at(i).toObject();
        const QString presetId = channel.value("speakerPreset").toString();
        const auto info = speakerPresets.constFind(presetId);
        const Pxa::TIAddr input = Pxa::inputAddress(i);
        if (info == speakerPresets.constEnd()) {
            qCWarning(lcDemo).noquote() << "The DEMO Amp's library holds no speaker preset" << presetId;
            continue;
        }
        preset.setValue(input.child(QStringLiteral("name")), channel.value("name").toString());
        // Without this entry the input keeps the type the default preset gave it.
        if (channel.contains(QLatin1String("inputType")))
            preset.setValue(input.child(QStringLiteral("inputtype")), channel.value("inputType").toInt());
        // Outputs are handed out channel by channel, so earlier channels choose first. One that
        // finds none left is only logged, and the loop goes on.
        Pxl::setSpeakerPresetRef(preset, input.child(QStringLiteral("speaker-preset-ref")), info->key());
        if (!Pxl::assignSpeakerPresetOutputs(preset, input, *info, false))
            qCWarning(lcDemo).noquote() << "No outputs are left for the DEMO Amp's channel"
                                        << channel.value("name").toString();
    }
}

// Stores the preset library and the device presets of the stock file in the
// amplifier and recalls the running one. A stock that cannot be read leaves
// the amplifier empty, as a device whose flash was reset.
void stockDemoAmplifier(Pxl::Amp2MockDevice *amp, const Pxl::DCRUniversal &registry)
{
    QFile file(QString::fromLatin1(DemoAmpStockFile));
    QJsonParseError error{};
    const QJsonDocument document =
        file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll(), &error) : QJsonDocument();
    // Covers a file that does not open, text that is not valid JSON and a document whose top level
    // is not an object.
    if (!document.isObject()) {
        qCWarning(lcDemo).noquote() << "The DEMO Amp's presets cannot be read from" << DemoAmpStockFile << ":"
                                    << error.errorString();
        return;
    }
    const QJsonObject stock = document.object();
    // A Pxa::Exception ends the stocking where it occurs. What was stored before it stays in the
    // amplifier, and the controller's construction continues.
    try {
        // Filled before the device presets are read, because addDemoChannels looks up each
        // channel's speaker preset here by its id. If two entries share an id, the later one
        // replaces the earlier in this table.
        QHash<QString, Pxa::XoverPresetInfoList::Info> speakerPresets;
        for (const QJsonValue &value : stock.value("speakerPresets").toArray()) {
            const QJsonObject entry = value.toObject();
            const Pxa::XoverPresetInfoList::Info info = demoSpeakerPresetInfo(entry);
            speakerPresets.insert(info.presetId, info);
            // Speaker presets are stored with false and their bank, device presets further down
            // with true and bank 0. The casts keep only the low eight bits, so an index in the
            // stock must lie within 0 to 255; 256 would become 0.
            amp->storePreset(DemoIndex(quint8(entry.value("index").toInt()), false, quint8(entry.value("bank").toInt())),
                             *demoSpeakerPreset(registry, entry));
        }
        amp->setBrandSelection(quint8(stock.value("presetLibraryVersion").toInt(255)));
        for (const QJsonValue &value : stock.value("devicePresets").toArray()) {
            const QJsonObject entry = value.toObject();
            // Each device preset starts from a fresh default, so no channel carries over from the
            // one before.
            const std::unique_ptr<Pxa::DPreset> preset = Pxl::createDefaultAmp2GlobalPreset(registry);
            preset->setValue(Pxa::TIAddr{"device", "name"}, entry.value("name").toString());
            addDemoChannels(*preset, entry.value("channels").toArray(), speakerPresets);
            amp->storePreset(DemoIndex(quint8(entry.value("index").toInt()), true, 0), *preset);
        }
        // A stock without this entry gives -1, and nothing is recalled. The recall has to follow
        // the loop above, since it can only find presets that are already stored.
        const int active = stock.value("activePreset").toInt(-1);
        if (active >= 0 && !amp->recallStoredPreset(DemoIndex(quint8(active), true, 0)))
            qCWarning(lcDemo) << "The DEMO Amp holds no device preset" << active << "to run";
    } catch (const Pxa::Exception &e) {
        qCWarning(lcDemo).noquote() << "The DEMO Amp's presets cannot be stored:" << e.message();
    }
}

} // namespace

DemoDeviceController::DemoDeviceController(Pxl::DCRUniversal *registry, Pxl::DeviceManager *deviceManager,
                                           const Pxl::FirmwareRepositoryUniversal *firmwareRepository,
                                           bool demoSwitch, QObject *parent)
    : QObject(parent), m_registry(registry), m_deviceManager(deviceManager)
{
    Pxl::MockDeviceBuilder builder(registry);
    builder.setFirmwareVersion(1, 0, 3, 2);

    // Only with the demo switch: designer projects and definition files become
    // demo ZOR devices, and custom controllers are sent to the devices.
    QStringList projectFiles;
    // Both lists stay empty without the demo switch, so the loops over them do nothing and the
    // DEMO Amp is the only device.
    QStringList cusConFiles;
    if (demoSwitch) {
        const QDir folder(demoFolder());
        for (const QString &name :
             folder.entryList({QStringLiteral("*.ddd"), QStringLiteral("*.zorp")}, QDir::Files, QDir::Name))
            projectFiles << folder.filePath(name);
        for (const QString &name : folder.entryList({QStringLiteral("*.cuscon")}, QDir::Files, QDir::Name))
            cusConFiles << folder.filePath(name);
    }
    for (const QString &path : qAsConst(projectFiles))
        loadDemoProject(builder, path);

    // Set after the project loop so that the project devices are not built with the DEMO Amp's
    // name and type.
    builder.setName(QStringLiteral("DEMO Amp"));
    builder.setDeviceTypeId(176);
    builder.setVendorId(4);
    // The repository looks the version up by the builder's device data, so type and vendor must be
    // set before this. Without a repository each part is -1, which the casts below turn into 255.
    const Pxa::FirmwareVersionNumber firmware =
        firmwareRepository ? firmwareRepository->availableVersion(builder.deviceData())
                           : Pxa::FirmwareVersionNumber(-1, -1, -1, -1);
    builder.setFirmwareVersion(quint8(firmware.major()), quint8(firmware.minor()), quint8(firmware.patch()),
                               quint8(firmware.build()));
    m_devices.push_back(builder.build());
    if (auto *amp = qobject_cast<Pxl::Amp2MockDevice *>(m_devices.back().get()))
        stockDemoAmplifier(amp, *registry);

    // Comes last because a controller is sent only to devices that are already in m_devices.
    for (const QString &path : qAsConst(cusConFiles))
        sendCustomController(path);
}

DemoDeviceController::~DemoDeviceController() = default;

// The manager is used only during the first enabling, so it has to be set before that; a later one
// is stored, but no lists are requested through it.
void DemoDeviceController::setCusConManager(Pxl::Cus::Manager *manager)
{
    m_cusConManager = manager;
}

QString DemoDeviceController::demoFolder()
{
    return PxaGui::demoProjectsFolder();
}

// The pointers are borrowed: the controller keeps ownership, so callers must not delete the
// devices.
std::vector<Pxa::MockDevice *> DemoDeviceController::devices() const
{
    std::vector<Pxa::MockDevice *> devices;
    for (const auto &device : m_devices)
        devices.push_back(device.get());
    return devices;
}

// Adds one device on success and none otherwise. A broken file, a version that is too old or an
// exception while building is logged, and the constructor goes on with the next path.
void DemoDeviceController::loadDemoProject(Pxl::MockDeviceBuilder &builder, const QString &path)
{
    const std::unique_ptr<Pxl::DbManager> project = Pxl::DbManager::openReadOnly(m_registry, path);
    const int state = project->fileState();
    if (state != Pxl::DbManager::Okay) {
        qCCritical(lcDemo).noquote() << "Project file used for Demo Device" << path << "is broken, code" << state;
        return;
    }
    const int version = project->fileVersion();
    // Version 5 is the first that is accepted.
    if (version <= 4) {
        qCCritical(lcDemo).noquote() << "File version of" << path << "too old for Demo Device creation, version="
                                     << version;
        return;
    }
    try {
        m_devices.push_back(builder.buildFromProject(project->database()));
    } catch (const std::exception &e) {
        qCCritical(lcDemo).noquote() << "Project file used for Demo Device" << path << "gives no device:" << e.what();
    }
}

void DemoDeviceController::sendCustomController(const QString &path)
{
    Pxl::Cus::CusConFileContent content = Pxl::Cus::loadCusConFile(path);
    if (!content.first)
        return;
    // The definition moves from the loaded content into a shared pointer because several devices
    // may match, and each request is given the same one.
    const QSharedPointer<const Pxa::CusConDefinition> definition(content.first.release());
    const QString label = definition->labelText();
    for (const auto &owned : m_devices) {
        Pxa::MockDevice *device = owned.get();
        if (!definition->containsDevice(device->uniqueId()))
            continue;
        // Taken as text now, so that the handlers below, which run when the request ends, need not
        // touch the device.
        const QString deviceText = device->toString();
        qCDebug(lcDemo).noquote() << "Sending CusCon" << label << "to" << deviceText << "...";
        auto *request = new Pxa::SubmitCusConDefinitionRequest(device, definition);
        // Both outcomes are connected before send(), so that neither is missed however soon the
        // request ends.
        connect(request, &Pxa::AbstractRequest::finished, this,
                [label, deviceText] { qCDebug(lcDemo).noquote() << "Success:" << label << "to" << deviceText; });
        connect(request, &Pxa::AbstractRequest::failed, this,
                [label, deviceText](Pxa::AbstractRequest::FailureReason reason) {
                    qCWarning(lcDemo).noquote() << "Failed:" << label << "to" << deviceText << ":" << int(reason);
                });
        request->send();
    }
}

// The online state follows every call, while the rest runs once. A first call with false leaves
// the registration pending, the first with true carries it out, and later ones only change the
// online state.
void DemoDeviceController::setDemoDevicesEnabled(bool on)
{
    for (const auto &device : m_devices)
        device->setOnline(on);
    if (!on || !m_firstEnablingPending)
        return;

    QSet<Pxa::Device *> withCustomControllers;
    for (const auto &owned : m_devices) {
        Pxa::MockDevice *device = owned.get();
        // Set only now, so requests made before the first enabling, such as the custom controllers
        // sent by the constructor, run with the delay the devices were built with.
        device->setResponseDelay(EnabledResponseDelayMs);
        if (m_deviceManager)
            m_deviceManager->addDevice(device);
        if (Pxl::isDaOrType154WithMinFirmware(device->deviceData()))
            withCustomControllers.insert(device);
    }
    // Asked once for the whole set, after the loop, when the devices in it have been handed to the
    // device manager.
    if (m_cusConManager)
        m_cusConManager->requestCusConLists(withCustomControllers);
    // Cleared even if one of the managers was missing, so that step is not made up for later.
    m_firstEnablingPending = false;
}
