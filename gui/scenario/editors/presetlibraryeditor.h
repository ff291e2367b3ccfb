#pragma once

#include <QPointer>
#include <QWidget>

class ConnectedDevicesOverview;
class ExtendedBusyAnimation;
class InertTextBrowser;
class QGroupBox;
class QLineEdit;
class QPushButton;
class UserPresetTableView;

namespace Pxl {
class FilterModelPresetSearch;
class LocalPresetLibraryGlobalModel;
class MapperPresetLibraryLink;
class PresetObject;
class ScenarioDbManager;
class SystemConnectedDevicesModel;
class UserPresetLocalNameValidator;
} // namespace Pxl

// The scenario's preset library ("Preset Lib"): a quick search, a sortable
// table of the presets (renamed in place under the library's name rules;
// user presets dragged from a device are downloaded into the library while
// a busy overlay covers the page) and a description of the selected presets.
// Every name in the description is text; the description follows no link
// and loads nothing. Failed downloads and drops whose source cannot be told
// are reported in message boxes.
class PresetLibraryEditor : public QWidget
{
    Q_OBJECT
public:
    // Neither is owned; the connected devices may be null (no device can be
    // told then).
    PresetLibraryEditor(Pxl::ScenarioDbManager *scenario, Pxl::SystemConnectedDevicesModel *connectedDevices,
                        QWidget *parent = nullptr);
    ~PresetLibraryEditor() override;

    Pxl::LocalPresetLibraryGlobalModel *libraryModel() const { return m_library; }
    Pxl::FilterModelPresetSearch *searchModel() const { return m_search; }
    bool isBusy() const;

private:
    void updateDetails();
    QString detailsHtml() const;
    QString componentListHtml(Pxl::PresetObject *preset) const;
    void renamePreset(const Pxl::PresetObject *preset);
    void onDownloadFailed(const QString &report);
    void onSourceIdentificationFailed();
    // The read-only device library's dialogs, over the scenario's presets and
    // the found devices.
    void openReadOnlyLibUpload();
    void openReadOnlyLibExamine();

    QPointer<Pxl::ScenarioDbManager> m_scenario;
    QPointer<Pxl::SystemConnectedDevicesModel> m_connected;
    Pxl::MapperPresetLibraryLink *m_link = nullptr;
    Pxl::UserPresetLocalNameValidator *m_validator;
    Pxl::LocalPresetLibraryGlobalModel *m_library;
    Pxl::FilterModelPresetSearch *m_search;
    QLineEdit *m_quickSearch;
    UserPresetTableView *m_table;
    InertTextBrowser *m_details;
    QGroupBox *m_readOnlyGroup;
    QPushButton *m_readOnlyUpload;
    QPushButton *m_readOnlyExamine;
    ConnectedDevicesOverview *m_devices;
    ExtendedBusyAnimation *m_busy;
};
