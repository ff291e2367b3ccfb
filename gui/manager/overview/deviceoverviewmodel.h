#pragma once

#include <QIcon>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <vector>

#include "pxa/presetlist/presetinfolist.h"
#include "pxa/request/abstractrequest.h"
#include "pxl/core/itemroles.h"
#include "pxl/devicemanager/abstractdeviceoverviewmodel.h"

class QAction;
class QSerialPortInfo;
class AbstractConWindowFactory;
class ManagerDeviceEntry;

namespace Pxl {
class AbstractSyncManager;
class DCRUniversal;
class DeviceManager;
class FirmwareRepositoryUniversal;
class XoverPresetMimeData;
} // namespace Pxl

// The device list of the manager window: one row per device the device manager
// has found, in the order found, never removed. Besides texts it tells the
// delegate how to draw and edit each cell and turns every user request on a
// device into a signal that the window handles.
class DeviceOverviewModel : public Pxl::AbstractDeviceOverviewModel
{
    Q_OBJECT
public:
    enum Column { NameColumn, TypeColumn, ConnectionColumn, PresetColumn, InputColumn, ControllerColumn, MenuColumn };
    static constexpr int ColumnCount = 7;

    // Every role has its number written out: the shared ones lie among the
    // table's own, and an implicit number would move with any role added above.
    enum Role {
        ConnectionInfoRole = Qt::UserRole,
        // The roles the overview delegate reads, shared with the custom-controller table.
        CellKindRole = Pxl::OverviewCellKindRole,
        ChoicesRole = Pxl::OverviewChoicesRole,
        ChoiceValuesRole = 259,
        BusyRole = Pxl::OverviewBusyRole,
        SyncAvailableRole = 261,
        SyncManagerRole = 262,
        PresetLibraryProblemRole = 263,
        CustomFirmwareUploadVisibleRole = 264,
        FirmwareUpdateVisibleRole = 265,
    };
    static_assert(ConnectionInfoRole == 256 && CellKindRole == 257 && ChoicesRole == 258 && BusyRole == 260,
                  "the shared roles lie between the table's own");

    enum SyncAvailable { No = 0, MayRetry = 1, MayTakeOver = 2 };
    Q_ENUM(SyncAvailable)

    // The registry and the firmware repository may be null; neither is owned.
    DeviceOverviewModel(Pxl::DeviceManager *deviceManager, Pxl::DCRUniversal *registry,
                        Pxl::FirmwareRepositoryUniversal *firmwareRepository, QWidget *parentWidget);
    ~DeviceOverviewModel() override;

    // The controller module's window factory (not owned, may be null): device
    // rows offer a controller window only for the types it handles.
    void setWindowFactory(AbstractConWindowFactory *factory);
    AbstractConWindowFactory *windowFactory() const { return m_windowFactory; }
    void setProjectDeviceType(int deviceTypeId);
    int projectDeviceType() const { return m_projectDeviceType; }
    QAction *actionOf(const Pxa::Device *device, int actionIndex) const;
    SyncAvailable syncAvailable(Pxa::Device *device) const;
    QWidget *parentWidget() const { return m_parentWidget; }
    Pxl::DCRUniversal *registry() const { return m_registry; }
    const ManagerDeviceEntry *entryAt(int row) const;
    QIcon lockIcon() const { return m_lockIcon; }
    QIcon unlockIcon() const { return m_unlockIcon; }
    Pxl::DeviceManager *deviceManager() const { return m_deviceManager; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;
    Qt::DropActions supportedDropActions() const override;

    Pxa::Device *deviceAt(int row) const override;
    int rowOf(const Pxa::Device *device) const override;

    // Decides which of the entry's actions are visible and enabled and what
    // some of them say.
    void updateEntry(ManagerDeviceEntry *entry);

    // The texts and positions of the presets a user may recall on the device.
    static QStringList recallablePresetNames(const Pxa::Device *device);
    static QList<Pxa::PresetInfoList::Index> recallablePresetIndexes(const Pxa::Device *device);
    static QString activePresetName(const Pxa::Device *device, bool markModified);
    static bool isPresetListInconsistent(const Pxa::Device *device);

public slots:
    void onDeviceFound(Pxa::Device *device);
    void onOnlineStateChanged(Pxa::Device *device);
    void onDeviceDataChanged(Pxa::Device *device);
    void onPresetListRetrieved(Pxa::Device *device);
    void updatePresetSelector(Pxa::Device *device);
    void onPortBusyStateChanged(const QSerialPortInfo &port);

signals:
    void setPasswordRequested(const ManagerDeviceEntry *entry);
    void removePasswordRequested(const ManagerDeviceEntry *entry);
    void toggleLockingStateRequested(const ManagerDeviceEntry *entry);
    void deviceDoctorRequested(const ManagerDeviceEntry *entry);
    void showDeviceInfoRequested(const ManagerDeviceEntry *entry);
    void guidedFirmwareUpdateRequested(const ManagerDeviceEntry *entry);
    void guidedFirmwareUploadRequested(const ManagerDeviceEntry *entry);
    void switchToFirmwareUploadRequested(const ManagerDeviceEntry *entry);
    void updatePresetLibRequested(const ManagerDeviceEntry *entry);
    void uploadPresetLibRequested(const ManagerDeviceEntry *entry);
    void uploadDddRequested(const ManagerDeviceEntry *entry);
    void uploadDeveloperProjectRequested(const ManagerDeviceEntry *entry);
    // Crossover presets were dropped on the entry's row.
    void uploadSelectionRequested(const ManagerDeviceEntry *entry, const Pxl::XoverPresetMimeData *data);
    void eraseFlashRequested(const ManagerDeviceEntry *entry, bool reset);
    void eraseCusConsRequested(const ManagerDeviceEntry *entry);
    void resetLivePresetRequested(const ManagerDeviceEntry *entry);
    void resetDeviceRequested(const ManagerDeviceEntry *entry);
    void rebootRequested(const ManagerDeviceEntry *entry);
    void refreshDeviceRequested(const ManagerDeviceEntry *entry);
    void openVendorIdDialogRequested(const ManagerDeviceEntry *entry);
    void openVendorDataDialogRequested(const ManagerDeviceEntry *entry);
    void openModelInfoDialogRequested(const ManagerDeviceEntry *entry);
    void openInputConfigurationRequested(const ManagerDeviceEntry *entry);
    void toggleControllerRequested(const ManagerDeviceEntry *entry, bool on);
    void showUserPresetManagerRequested(const ManagerDeviceEntry *entry);
    void sendIdentifyRequested(const ManagerDeviceEntry *entry);
    void monitorRequested(const ManagerDeviceEntry *entry);
    void returnToEncoderSettingRequested(const ManagerDeviceEntry *entry);
    void encoderSimulationRequested(const ManagerDeviceEntry *entry);
    void setInputFailed(Pxa::AbstractRequest *request, Pxa::AbstractRequest::FailureReason reason);
    void presetRecallRequested(Pxa::Device *device, const Pxa::PresetInfoList::Index &index);
    void deviceOnlineStateChanged(Pxa::Device *device);

private:
    // Changes of a row's cells are announced together, at most once every
    // ChangeBatchMs: a hundred devices reporting link, preset and monitoring
    // changes make a few repaints of the table a second rather than one per
    // change. The data itself is always current.
    static constexpr int ChangeBatchMs = 40;
    void emitRowChanged(int row);
    void scheduleChanged(int row, int firstColumn, int lastColumn);
    void emitScheduledChanges();
    ManagerDeviceEntry *entryOf(const Pxa::Device *device) const;
    QString typeName(const Pxa::Device *device) const;
    bool controllerWindowSupported(const Pxa::Device *device) const;

    Pxl::DeviceManager *m_deviceManager;
    Pxl::DCRUniversal *m_registry;
    Pxl::FirmwareRepositoryUniversal *m_firmwareRepository;
    QPointer<QWidget> m_parentWidget;
    std::vector<std::unique_ptr<ManagerDeviceEntry>> m_entries;
    QIcon m_exchangeIcon;
    QIcon m_lockIcon;
    QIcon m_unlockIcon;
    int m_projectDeviceType = 0;
    AbstractConWindowFactory *m_windowFactory = nullptr;
    // Row to its first and last changed column, until they are announced.
    QMap<int, QPair<int, int>> m_scheduledChanges;
    QTimer m_changeTimer;
};
