/*
 * Lists the devices reported by the device manager as table rows and decides for each whether it
 * can join the scenario. Devices come in through addDevice(), from the manager's signal or from
 * the mapper's list at construction, and their own signals then refresh their row. status() is
 * worked out anew on every call from the mapper, the speaker library and the DSP definitions, and
 * feeds the text, the tooltip and the enabled flag alike. addToScenario() hands a row's device to
 * the mapper, as a speaker system or as an amplifier.
 */
#include "pxl/mapping/systemconnecteddevicesmodel.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QSize>
#include <vector>

#include "pxa/deviceinterface/device.h"
#include "pxa/identity/devicedata.h"
#include "pxa/identity/deviceidentity.h"
#include "pxl/core/logcategories.h"
#include "pxl/definitions/devicespecs.h"
#include "pxl/definitions/dsplibrary.h"
#include "pxl/deviceinfo/devicetexts.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/mapping/devicemapper.h"
#include "pxl/mapping/mappingservices.h"
#include "pxl/registry/devicecapabilities.h"
#include "pxl/scenario/scenarioconfiguration.h"

namespace Pxl {

namespace {

// Types from 256 up are matched against the speaker library's specs, lower ones against the DSP
// definitions; status() and addToScenario() must split them the same way.
bool connectedIsExtendedType(int deviceTypeId)
{
    return deviceTypeId >= 256;
}

// Of a cell about that many characters wide; none without a GUI to measure
// the font in.
QVariant connectedCellSizeHint(int characters)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return QVariant();
    const QFontMetrics metrics(QGuiApplication::font());
    // With an average character width of 7 and a font height of 16, 14 characters give 14 * 7 *
    // 1.1 = 107.8, so 108 by 24 pixels.
    return QSize(qRound(characters * metrics.averageCharWidth() * 1.1), qRound(metrics.height() * 1.5));
}

} // namespace

SystemConnectedDevicesModel::SystemConnectedDevicesModel(DeviceManager *deviceManager, ScenarioDbManager *scenario,
                                                         ScenarioConfiguration *configuration, QObject *parent)
    : AbstractConnectedDevicesModel(parent)
    , m_mapper(new DeviceMapper(deviceManager, scenario, configuration, this))
    , m_deviceManager(deviceManager)
    , m_configuration(configuration)
{
    // A device bound or released changes its status.
    connect(m_mapper, &DeviceMapper::availableDevicesChanged, this, [this] {
        // Without rows the last index would be row -1, so nothing is emitted.
        if (!m_devices.isEmpty())
            emit dataChanged(index(0, StatusColumn), index(m_devices.size() - 1, StatusColumn));
    });
    if (!deviceManager)
        return;
    connect(deviceManager, &DeviceManager::deviceFound, this, &SystemConnectedDevicesModel::addDevice);
    // Devices found before this model existed send no deviceFound to it, so they are taken from
    // the mapper here. One that arrives both ways still gets a single row, because addDevice()
    // refuses duplicates.
    for (Pxa::Device *device : m_mapper->availableDevices())
        addDevice(device);
}

SystemConnectedDevicesModel::~SystemConnectedDevicesModel() = default;

SpeakerLibrary *SystemConnectedDevicesModel::speakerLibrary() const
{
    // The configuration is held by a QPointer, so callers get null once it is gone and have to
    // handle that.
    return m_configuration ? m_configuration->speakerLibrary() : nullptr;
}

DspLibrary *SystemConnectedDevicesModel::dspLibrary() const
{
    return m_configuration ? m_configuration->dspDefinitions() : nullptr;
}

int SystemConnectedDevicesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_devices.size();
}

int SystemConnectedDevicesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

int SystemConnectedDevicesModel::rowOfDevice(Pxa::Device *device) const
{
    for (int row = 0; row < m_devices.size(); ++row) {
        // A null device must not match, or it would find the row of a destroyed device, whose
        // pointer is null too.
        if (device && m_devices.at(row) == device)
            return row;
    }
    return -1;
}

Pxa::Device *SystemConnectedDevicesModel::deviceAt(int row) const
{
    // Gives null both for a row out of range and for a row whose device has been destroyed.
    return row >= 0 && row < m_devices.size() ? m_devices.at(row).data() : nullptr;
}

void SystemConnectedDevicesModel::addDevice(Pxa::Device *device)
{
    if (!device || rowOfDevice(device) >= 0)
        return;
    const int row = m_devices.size();
    beginInsertRows(QModelIndex(), row, row);
    m_devices.append(device);
    endInsertRows();
    // The row is looked up by device each time the signal arrives, so the lambda needs no row
    // number of its own.
    connect(device, &Pxa::Device::onlineStateChanged, this, [this, device] { refreshRow(device); });
    connect(device, &Pxa::Device::deviceDataChanged, this, [this, device] {
        qCDebug(lcScenario).noquote() << "Received device data for" << device->toString();
        refreshRow(device);
    });
    connect(device, &QObject::destroyed, this, [this](QObject *gone) {
        // The row stays; it reads as an empty row from now on.
        for (int r = 0; r < m_devices.size(); ++r) {
            // QPointers are already cleared when destroyed() is emitted, so the row can't be found
            // by the device's address. Every empty row is refreshed instead, which costs nothing
            // but a repaint for those emptied earlier.
            if (m_devices.at(r).isNull())
                emit dataChanged(index(r, 0), index(r, ColumnCount - 1));
        }
        Q_UNUSED(gone)
    });
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void SystemConnectedDevicesModel::refreshRow(Pxa::Device *device)
{
    const int row = rowOfDevice(device);
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

// The order of the tests sets the result: a bound device is Installed whatever its type or
// firmware, and the firmware is looked at only once a definition has been found.
SystemConnectedDevicesModel::Status SystemConnectedDevicesModel::status(Pxa::Device *device) const
{
    // Any kind of scenario object bound to the device makes it installed,
    // second-generation amplifiers too: the scenario holds a unique id once.
    if (m_mapper->isDeviceBound(device))
        return Installed;
    const Pxa::DeviceIdentity identity = Pxa::deviceIdentityOf(device);
    if (connectedIsExtendedType(identity.deviceTypeId)) {
        const SpeakerLibrary *library = speakerLibrary();
        const std::size_t matches = library ? presetDeviceSpecsFor(identity, *library).size() : 0;
        // Only a single matching spec settles which speaker system to create. No match, several
        // matches or a missing library all give SpecialDevice.
        return matches == 1 ? Ready : SpecialDevice;
    }
    // Comes before the definition lookup, so this amplifier is Ready even when the DSP library has
    // no entry for it.
    if (isGenericAmp2Identity(identity))
        return Ready;
    const DspLibrary *definitions = dspLibrary();
    if (!definitions || definitions->indexOf(identity.toString()) < 0)
        return NoDefinition;
    return device && isOldZorFirmware(device->deviceData()) ? FirmwareTooOld : Ready;
}

QString SystemConnectedDevicesModel::statusText(Status status)
{
    switch (status) {
    case Installed:
        return tr("Installed");
    case Ready:
        return tr("Ready");
    case SpecialDevice:
        return tr("Special Device");
    case NoDefinition:
        return tr("No %1").arg(QStringLiteral("ddd").toUpper());
    case FirmwareTooOld:
        return tr("FW Too Old");
    }
    return QString();
}

QString SystemConnectedDevicesModel::statusToolTip(Status status)
{
    switch (status) {
    case Installed:
        return tr("Device is already part of this scenario");
    case Ready:
        return tr("Device is ready to be added to this scenario");
    case SpecialDevice:
        return tr("This type of device cannot be added automatically.\nManually add it to the project, then use "
                  "\"Identify\".");
    case NoDefinition:
        return tr("No DSP defintion installed for this model");
    case FirmwareTooOld:
        return tr("The device needs a firmware update");
    }
    return QString();
}

QVariant SystemConnectedDevicesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_devices.size() || index.column() >= ColumnCount)
        return QVariant();
    // A destroyed device leaves its row behind, and all its cells then read as empty.
    Pxa::Device *device = m_devices.at(index.row());
    if (!device)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case NameColumn:
            return device->displayName();
        case TypeColumn:
            return deviceDisplayName(device, speakerLibrary(), false);
        case ConnectionColumn:
            return deviceConnectionText(device);
        case StatusColumn:
            return statusText(status(device));
        }
        break;
    case Qt::ToolTipRole:
        if (index.column() == TypeColumn)
            return deviceDisplayName(device, speakerLibrary(), true);
        if (index.column() == StatusColumn)
            return statusToolTip(status(device));
        break;
    case Qt::SizeHintRole:
        // Only these two columns ask for a width; the others leave it to the view.
        if (index.column() == TypeColumn || index.column() == ConnectionColumn)
            return connectedCellSizeHint(14);
        break;
    case DeviceRole:
        return QVariant::fromValue(device);
    default:
        break;
    }
    return QVariant();
}

QVariant SystemConnectedDevicesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        switch (section) {
        case NameColumn:
            return tr("Name");
        case TypeColumn:
            return tr("Type");
        case ConnectionColumn:
            return tr("Connection");
        case StatusColumn:
            return tr("Status");
        }
    }
    // Vertical headers and the other roles keep the base class's answer.
    return AbstractConnectedDevicesModel::headerData(section, orientation, role);
}

Qt::ItemFlags SystemConnectedDevicesModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = AbstractConnectedDevicesModel::flags(index);
    if (!index.isValid())
        return flags;
    Pxa::Device *device = deviceAt(index.row());
    // Rows that are not Ready are shown disabled, as are rows whose device is gone. The status is
    // asked for at each call, so the flag follows a device being bound or released without any
    // stored state.
    if (!device || status(device) != Ready)
        flags &= ~Qt::ItemIsEnabled;
    return flags;
}

void SystemConnectedDevicesModel::addToScenario(int row)
{
    Pxa::Device *device = deviceAt(row);
    if (!device)
        return;
    qCDebug(lcScenario).noquote() << "Adding" << device->displayName()
                                  << "(0x" + QString::number(device->uniqueId(), 16) + ")";
    const Pxa::DeviceIdentity identity = Pxa::deviceIdentityOf(device);
    // The same split by type as in status(): extended types need a spec from the speaker library
    // to become a system, the others go to the mapper as amplifiers.
    if (connectedIsExtendedType(identity.deviceTypeId)) {
        const SpeakerLibrary *library = speakerLibrary();
        const std::vector<PresetDeviceSpec> matches =
            library ? presetDeviceSpecsFor(identity, *library) : std::vector<PresetDeviceSpec>();
        // Also reached when there is no speaker library. The scenario stays unchanged and only the
        // log tells.
        if (matches.empty()) {
            qCWarning(lcScenario).noquote() << "No loudspeaker system matches" << device->toString();
            return;
        }
        m_mapper->addDeviceAsSpeakerSystem(device, matches.front());
        return;
    }
    m_mapper->addDeviceAsAmplifier(device);
}

} // namespace Pxl
