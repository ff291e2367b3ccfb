#pragma once

#include <QPointer>
#include <QWidget>

#include "pxa/presetlist/presetinfolist.h"

class CopyDragPresetTableView;
class ExtendedBusyAnimation;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpacerItem;

namespace Pxa {
class Device;
}

namespace Pxl {
class MapperPresetLibraryLink;
class AbstractMappedDevice;
class DeviceMapper;
class DeviceObject;
class LocalPresetLibraryModel;
class PresetObject;
class PresetsSystemModel;
class UserPresetListModel;
class UserPresetLocalNameValidator;
class UserPresetNameValidator;
} // namespace Pxl

// The preset library panel of a scenario device: the user presets on the real
// device the object is mapped onto ("Device") above the scenario's local
// presets that fit the object ("Local"), with "Upload" and "Download" between
// them, the two new-preset buttons, and a "Repair" link when the device's
// preset list differs between its components. The device half follows the
// mapped device's sync state: mode 0 in step, 1 not in step, 2 in step with an
// inconsistent preset list, 3 not mapped.
class OrvDevicePresetLibraryWidget : public QWidget
{
    Q_OBJECT
public:
    explicit OrvDevicePresetLibraryWidget(QWidget *parent = nullptr);
    ~OrvDevicePresetLibraryWidget() override;

    void setupLibraries(Pxl::PresetsSystemModel *presets, Pxl::DeviceMapper *mapper);
    void setDevice(Pxl::DeviceObject *device);
    int mode() const { return m_mode; }

    bool eventFilter(QObject *watched, QEvent *event) override;
    Pxl::LocalPresetLibraryModel *localModel() const { return m_localModel; }

signals:
    void deviceDoctorRequested(Pxa::Device *device);

private:
    void updateDeviceModel();
    void onDeviceStateChanged();
    void setMode(int mode);
    void updateButtons();
    void upload();
    void download();
    void uploadLocalPresets(const QList<Pxl::PresetObject *> &presets);
    void uploadNext(QList<QPointer<Pxl::PresetObject>> presets);
    void newLocalPreset();
    void newDevicePreset();
    void onLocalRenameRequested(const Pxl::PresetObject *preset);
    void onDeviceRenameRequested(const Pxa::PresetInfoList::Index &index);
    bool deviceModelHasNewRow() const;

    QGroupBox *m_groupDevice;
    CopyDragPresetTableView *m_tableDevice;
    QPushButton *m_newPresetDeviceButton;
    QSpacerItem *m_spacer;
    QLabel *m_devErrorLabel;
    QPushButton *m_buttonUpload;
    QPushButton *m_buttonDownload;
    QGroupBox *m_groupLocal;
    CopyDragPresetTableView *m_tableLocal;
    QPushButton *m_newPresetButton;
    ExtendedBusyAnimation *m_localBusy;
    ExtendedBusyAnimation *m_deviceBusy;
    Pxl::UserPresetNameValidator *m_deviceNameValidator;
    Pxl::UserPresetLocalNameValidator *m_localNameValidator = nullptr;
    Pxl::LocalPresetLibraryModel *m_localModel = nullptr;
    Pxl::MapperPresetLibraryLink *m_link = nullptr;
    QPointer<Pxl::DeviceMapper> m_mapper;
    QPointer<Pxl::UserPresetListModel> m_deviceModel;
    QPointer<Pxl::DeviceObject> m_device;
    QPointer<Pxl::AbstractMappedDevice> m_mapped;
    int m_mode = 0;
};
