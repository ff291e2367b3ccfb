#pragma once

#include <QBitArray>
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QVector>
#include <optional>

#include "pxa/identity/devicedata.h"
#include "pxa/identity/deviceidentity.h"
#include "pxa/identity/devicetypeid.h"
#include "pxa/identity/firmwareversionnumber.h"
#include "pxa/deviceinterface/monitoringdata.h"
#include "pxa/presetlist/presetinfolist.h"
#include "pxa/link/abstractheader.h"
#include "pxa/link/connectioninfo.h"

namespace Pxa {

class AbstractDeviceCommandFactory;
class AbstractPresetPreprocessor;
class BinaryConverter;
class PresetListSyncer;
class ActivePresetIdRequest;
class SubmitPresetRequest;
class RetrievePresetRequest;
class SubmitDeviceDataRequest;
class SimpleCommandRequest;
class TreeItem;
class DPreset;

// One found device, whatever reaches it: its identity, device data, online
// state, command factories and communicator, the requests that read and write
// its presets and device data, and the signals through which its own messages
// reach windows and sync managers.
class Device : public QObject
{
    Q_OBJECT
public:
    explicit Device(QObject *parent = nullptr);
    ~Device() override;

    AbstractPresetPreprocessor *presetPreprocessor = nullptr;
    BinaryConverter *binaryConverter = nullptr;
    PresetListSyncer *presetListSyncer = nullptr;

    virtual ConnectionInfo connectionInfo() const = 0;
    virtual DeviceData deviceData() const = 0;
    virtual QVector<QByteArray> deviceDataExtensions() const = 0;
    virtual QString displayName() const;
    virtual QBitArray onlineStates() const = 0;
    virtual int componentCount() const = 0;
    virtual QList<AbstractDeviceCommandFactory *> commandFactories() const = 0;
    virtual quint32 uniqueId() const;

    // Running requests that delete themselves when they end.
    virtual ActivePresetIdRequest *createRetrieveActivePresetRequest() = 0;
    virtual SubmitPresetRequest *createSubmitPresetRequest(const QVector<QByteArray> &images,
                                                           const PresetInfoList::Index &idx) = 0;
    virtual RetrievePresetRequest *createRetrievePresetRequest(const PresetInfoList::Index &idx,
                                                               std::optional<quint8> component) = 0;
    virtual SubmitDeviceDataRequest *createSubmitDeviceDataRequest(const DeviceData &data, const QByteArray &extra,
                                                                   bool rawOnly, quint8 component) = 0;

    virtual QObject *communicator() const = 0;
    virtual void onAncillaryNotification(const AbstractHeaderPtr &header);
    virtual QByteArray patchDeviceDataEntry(const QByteArray &entry, int component) const = 0;

    // True when every unit is reachable; a device without units counts as online.
    bool isOnline() const;
    // "\"name\" (uid=0x1a2b, dti=0x1f, fw=1.2.3.4)"
    QString toString() const;
    DeviceTypeId deviceTypeId() const;
    FirmwareVersionNumber firmwareVersion() const;
    QHostAddress ipAddress() const;
    void lockIp();
    void unlockIp();

    // A preset recall; running, with the recall time-out.
    SimpleCommandRequest *recallPreset(const PresetInfoList::Index &idx, int flags);
    // Uploads a preset into a slot as this device's images; a preset that
    // cannot be converted still gives a running request, which then fails.
    SubmitPresetRequest *submitPreset(const DPreset *preset, const PresetInfoList::Index &idx);
    // Erases stored data on the device (bits of flags: what); running, with
    // the flash-reset time-out. With bit 2 its outcome may have changed the
    // custom controllers stored on the device; otherwise the preset-list
    // syncer reads again what the reset may have changed: the active preset
    // with bit 1 (after success or failure), else everything after success.
    SimpleCommandRequest *resetFlash(int flags);
    // A reboot that leaves through the local interface used now; returned
    // unsent. intoBootloader true switches the device to its bootloader (a
    // version-1 device then fetches its firmware over TFTP from the request's
    // local address); false makes a version-2 device install the firmware it
    // was sent (AbstractDeviceCommandFactory::reboot).
    SimpleCommandRequest *createRebootRequest(bool intoBootloader);

signals:
    void onlineStateChanged(Pxa::Device *dev);
    void deviceDataChanged(Pxa::Device *dev);
    void receivedDeviceData(Pxa::Device *dev);
    void actionGlitch();
    void receivedMonitoringData(Pxa::Device *dev, Pxa::MonitoringData monitoringData, int componentId);
    void recallNotificationReceived(Pxa::PresetInfoList::Index idx, Pxa::PresetInfoList::Index baseIdx, bool dirty);
    void cusConListChangePossible();
};

// Identity of a device: vendor 255, type 0 and no model ids for no device.
DeviceIdentity deviceIdentityOf(const Device *device);
// One model id per device data element (0xFFFF for one without a model
// record); empty when the elements are incomplete or for no device.
QVector<quint16> deviceModelIds(const Device *device);
QString deviceIdentityText(const Device *device);
DeviceIdentity identityFromItem(const TreeItem *item);
void writeIdentityToItem(const DeviceIdentity &identity, TreeItem *item);

} // namespace Pxa
