#include "pxl/scenario/devicesmodel.h"

#include "pxa/core/exception.h"
#include "pxa/preset/dpreset.h"
#include "pxl/core/logcategories.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/scenario/amplifier2object.h"
#include "pxl/scenario/amplifierobject.h"
#include "pxl/scenario/deviceobject.h"
#include "pxl/scenario/presetssystemmodel.h"
#include "pxl/scenario/routingmodel.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariodsplibrary.h"
#include "pxl/scenario/scenarioerrors.h"
#include "pxl/scenario/virtualmatrixobject.h"

#include <QPainter>
#include <QPixmap>
#include <QSet>

namespace Pxl {

namespace {

QVector<Pxa::XoverPresetInfoList::Key> devicesModelSpeakerPresetKeys(const Pxa::DPreset &preset)
{
    QVector<Pxa::XoverPresetInfoList::Key> keys;
    const int inputs = preset.childCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("input"));
    for (int i = 0; i < inputs; ++i) {
        const Pxa::TIAddr ref = Pxa::TIAddr::deviceRoot().child(QStringLiteral("input"), i).child(
            QStringLiteral("speaker-preset-ref"));
        if (!preset.exists(ref))
            continue;
        // An input without a speaker preset names nothing to look for.
        const Pxa::XoverPresetInfoList::Key key = speakerPresetKey(preset.item(ref));
        if (!key.presetId.isEmpty())
            keys.append(key);
    }
    return keys;
}

} // namespace

DevicesModel::DevicesModel(ScenarioDbManager *owner) : AbstractPersistentObjectsModel(owner) {}

int DevicesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 4;
}

QString DevicesModel::tableName() const
{
    return QStringLiteral("device");
}

QStringList DevicesModel::columns() const
{
    return DeviceObject::deviceColumns();
}

DCRUniversal *DevicesModel::registry() const
{
    return owner() ? owner()->repository() : nullptr;
}

ScenarioDspLibrary *DevicesModel::dspLibrary() const
{
    return owner() ? owner()->dspLibrary() : nullptr;
}

ScenarioSpeakerLibrary *DevicesModel::speakerLibrary() const
{
    return owner() ? owner()->speakerLibrary() : nullptr;
}

PresetsSystemModel *DevicesModel::presetsModel() const
{
    return owner() ? qobject_cast<PresetsSystemModel *>(owner()->presetsModel()) : nullptr;
}

AbstractPersistentObject *DevicesModel::createObject(const QSqlRecord &row)
{
    const int category = row.value(1).toInt();
    switch (category) {
    case DeviceObject::Amplifier:
        return new AmplifierObject(this, row);
    case DeviceObject::Amplifier2:
        return new Amplifier2Object(this, row);
    case DeviceObject::VirtualMatrix:
        return new VirtualMatrixObject(this, row);
    case DeviceObject::LoudspeakerSystem:
        if (!row.isNull(3))
            throw ScenarioDataInconsistency(QStringLiteral("Unsupported device category %1 (beam-steering system)")
                                                .arg(category));
        throw ScenarioDataInconsistency(
            QStringLiteral("Unsupported device category %1 (loudspeaker system)").arg(category));
    case DeviceObject::SpeakerGroup:
        throw ScenarioDataInconsistency(
            QStringLiteral("Unsupported device category %1 (speaker group)").arg(category));
    default:
        throw ScenarioDataInconsistency(QStringLiteral("Unknown device category %1").arg(category));
    }
}

QVariant DevicesModel::data(const QModelIndex &index, int role) const
{
    if (role == DeviceObjectRole)
        return QVariant::fromValue(deviceObjectAt(index.row()));
    if (role == Qt::DecorationRole) {
        DeviceObject *device = deviceObjectAt(index.row());
        if (!device || index.column() != 2)
            return QVariant();
        const QPixmap icon = device->icon().pixmap(18, 18, QIcon::Normal, QIcon::On);
        QPixmap centred(18, 18);
        centred.fill(Qt::transparent);
        QPainter painter(&centred);
        painter.drawPixmap((18 - icon.width()) / 2, (18 - icon.height()) / 2, icon);
        return centred;
    }
    return AbstractPersistentObjectsModel::data(index, role);
}

DeviceObject *DevicesModel::deviceObjectAt(int row) const
{
    return qobject_cast<DeviceObject *>(objectAt(row));
}

QList<DeviceObject *> DevicesModel::deviceObjects() const
{
    QList<DeviceObject *> devices;
    for (int row = 0; row < rowCount(); ++row) {
        if (DeviceObject *device = deviceObjectAt(row))
            devices.append(device);
    }
    return devices;
}

QList<DeviceObject *> DevicesModel::dspDevices() const
{
    QList<DeviceObject *> devices;
    for (DeviceObject *device : deviceObjects()) {
        if (device->dspId() >= 0)
            devices.append(device);
    }
    return devices;
}

QList<AmplifierObject *> DevicesModel::amplifierObjects() const
{
    QList<AmplifierObject *> amplifiers;
    for (int row = 0; row < rowCount(); ++row) {
        if (auto *amplifier = qobject_cast<AmplifierObject *>(objectAt(row)))
            amplifiers.append(amplifier);
    }
    return amplifiers;
}

QList<Amplifier2Object *> DevicesModel::amplifier2Objects() const
{
    QList<Amplifier2Object *> amplifiers;
    for (int row = 0; row < rowCount(); ++row) {
        if (auto *amplifier = qobject_cast<Amplifier2Object *>(objectAt(row)))
            amplifiers.append(amplifier);
    }
    return amplifiers;
}

VirtualMatrixObject *DevicesModel::virtualMatrix() const
{
    return qobject_cast<VirtualMatrixObject *>(objectAt(rowOfId(1)));
}

int DevicesModel::amplifierCount() const
{
    return amplifierObjects().size();
}

void DevicesModel::setRoutingAndListenerModels(AbstractPersistentObjectsModel *routing,
                                               AbstractPersistentObjectsModel *listenerObjects)
{
    m_routing = qobject_cast<RoutingModel *>(routing);
    m_listenerObjects = listenerObjects;
}

bool DevicesModel::usesDspModel(const QString &modelIdText) const
{
    for (DeviceObject *device : deviceObjects()) {
        if (device->modelIdString() == modelIdText)
            return true;
    }
    return false;
}

bool DevicesModel::usesDsd(const QString &dsdId) const
{
    ScenarioSpeakerLibrary *library = speakerLibrary();
    if (!library || library->installedEntry(dsdId).id.isEmpty())
        return false;
    for (Amplifier2Object *amplifier : amplifier2Objects()) {
        Pxa::DPreset *preset = amplifier->activePreset();
        if (!preset)
            continue;
        for (const Pxa::XoverPresetInfoList::Key &key : devicesModelSpeakerPresetKeys(*preset)) {
            if (library->definitionListsSpeakerPreset(dsdId, key))
                return true;
        }
    }
    return false;
}

bool DevicesModel::hasAmplifierWithoutDefinition() const
{
    for (AmplifierObject *amplifier : amplifierObjects()) {
        if (amplifier->dspId() >= 0 && !amplifier->dspDefinition())
            return true;
    }
    return false;
}

bool DevicesModel::usesUndefinedDefinitions() const
{
    ScenarioSpeakerLibrary *library = speakerLibrary();
    for (Amplifier2Object *amplifier : amplifier2Objects()) {
        Pxa::DPreset *preset = amplifier->activePreset();
        if (!preset)
            continue;
        const QVector<Pxa::XoverPresetInfoList::Key> keys = devicesModelSpeakerPresetKeys(*preset);
        if (!(library ? library->containsAllSpeakerPresets(keys) : keys.isEmpty()))
            return true;
    }
    return false;
}

bool DevicesModel::arePresetsValid() const
{
    for (AmplifierObject *amplifier : amplifierObjects()) {
        if (!amplifier->isPresetValid())
            return false;
    }
    return true;
}

int DevicesModel::checkDsdUpdate(const ScenarioSpeakerLibrary::Entry &entry) const
{
    ScenarioSpeakerLibrary *library = speakerLibrary();
    const ScenarioSpeakerLibrary::Entry installed = library ? library->installedEntry(entry.id) : entry;
    if (installed.id.isEmpty())
        return 0;
    const QSet<QString> systems = QSet<QString>(installed.systemIds).subtract(entry.systemIds);
    const QSet<QString> components = QSet<QString>(installed.componentIds).subtract(entry.componentIds);
    const QSet<QString> frames = QSet<QString>(installed.frameIds).subtract(entry.frameIds);
    if (systems.isEmpty() && components.isEmpty() && frames.isEmpty())
        return 0;
    qCDebug(lcScenario) << "DSD update removes systemIds:" << systems << ", componentIds:" << components
                        << ", frameIds:" << frames;
    // No loudspeaker system is part of the devices yet: nothing uses them.
    return 0;
}

void DevicesModel::reloadRouting()
{
    if (!m_routing)
        return;
    try {
        m_routing->reload();
    } catch (const Pxa::Exception &e) {
        qCCritical(lcScenario).noquote() << e.message();
    }
}

void DevicesModel::removeDeviceRouting(DeviceObject *device)
{
    if (m_routing && device)
        m_routing->removeInputRouting(device->id());
}

void DevicesModel::onPresetRemoved(AbstractPersistentObject *preset)
{
    for (DeviceObject *device : dspDevices())
        device->onPresetRemoved(preset);
}

bool DevicesModel::isConsistent()
{
    bool virtualMatrixFound = false;
    QSet<int> dsps;
    for (int row = 0; row < rowCount(); ++row) {
        DeviceObject *device = deviceObjectAt(row);
        if (!device)
            continue;
        if (device->id() == 1)
            virtualMatrixFound = device->category() == DeviceObject::VirtualMatrix;
        const int dsp = device->dspId();
        if (dsp < 0)
            continue;
        if (dsps.contains(dsp))
            return false;
        dsps.insert(dsp);
    }
    return virtualMatrixFound;
}

void DevicesModel::listenerAreaRemoved(AbstractPersistentObject *) {}

} // namespace Pxl
