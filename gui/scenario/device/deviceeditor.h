#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

#include "pxa/tree/tiaddr.h"

class AbstractConWindowFactory;
class CautiousComboBox;
class CautiousDoubleSpinBox;
class ClusterComponentEditor;
class DeviceActionManager;
class DeviceAudioControls;
class DeviceDspGlassOverlay;
class DeviceInputRoutingEditor;
class DeviceWarningListModel;
class DspPresetEditor;
class EqGui;
class EqTableModel;
class FiltersetSelectorModel;
class HtmlDelegate;
class ObjectEditorHeader;
class OrvDevicePresetLibraryWidget;
class QAction;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolBox;
class QValidator;
class QVBoxLayout;
class RiggingSubEditor;
class SingleSpeakerEditor;
class SpeakerGroupEditorDsp;
class SpeakerGroupEditorSimulation;
class SpeakerGroupEditorSpeaker;
class SpeakerGroupMemberListModel;
class SystemSetupListModel;
class WidgetModelConnector;

namespace Pxa {
class Device;
class Filter;
} // namespace Pxa

namespace Pxl {
class AutoEqObject;
class DeviceMapper;
class DeviceObject;
class FilterModelNoVirtualMatrix;
class LoudspeakerSystemObject;
class PresetProvider;
class ScenarioConfiguration;
class ScenarioDbManager;
class Simulation;
class SpeakerGroupObject;
} // namespace Pxl

// The editor of the scenario's devices (amplifiers, loudspeaker systems,
// speaker groups; never the virtual matrix): the header that selects,
// renames, adds, clones and removes them, a tool box with the pages that
// apply to the shown device's kind, and the device's warnings.
//
// The sync widget is made elsewhere; its place stays empty until it is
// handed in (setSyncWidget).
class DeviceEditor : public QWidget
{
    Q_OBJECT
public:
    // What the editor shows for a device.
    struct PageLayout
    {
        bool showAudioControl = false;
        bool showPresetLibrary = false;
        bool showInputRouting = false;
        bool showSpeaker = false;
        bool showSimulation = false;
        bool showGroupMembers = false;
        bool showGroupAudio = false;
        bool showGroupSpeaker = false;
        bool showGroupSimulation = false;
        bool cloneEnabled = false;
        bool showMissingDefinition = false;
        bool showSpeakerGain = false;
        bool showBeamControls = false;
        bool showAmplifierControls = false;
        bool showAmplifier2Controls = false;
        bool showFiltersetSelector = false;
        bool filtersetSelectorEnabled = false;
        QString currentTag;
    };

    // None of the services is owned; the mapper, configuration, action
    // manager and factory may be null.
    DeviceEditor(Pxl::ScenarioDbManager *manager, Pxl::DeviceMapper *mapper,
                 Pxl::ScenarioConfiguration *configuration, DeviceActionManager *actions,
                 AbstractConWindowFactory *factory, const QList<QAction *> &addingActions, bool developerMode,
                 QWidget *parent = nullptr);
    ~DeviceEditor() override;

    void showObject(Pxl::DeviceObject *object);
    void selectObject(QObject *object);
    Pxl::DeviceObject *currentObject() const;
    EqTableModel *currentEqModel() const;
    QString currentEqTitle() const;
    void updateLayout();

    // The sync widget of the audio page; the editor takes it over.
    void setSyncWidget(QWidget *widget);
    // The spectrum whose EQ curve shows the current EQ: hovering an EQ
    // element in one highlights it in the other. Not owned; null allowed.
    void setSpectrum(EqGui *spectrum);
    // The simulation whose headroom the "Simulation" page shows. Not owned.
    void setSimulation(Pxl::Simulation *simulation);
    // The FIR filter of the shown device's first input; null without one.
    std::shared_ptr<Pxa::Filter> currentFir() const;
    DeviceAudioControls *audioControls() const { return m_audio; }

    QToolBox *toolBox() const { return m_toolBox; }
    ObjectEditorHeader *header() const { return m_header; }
    DspPresetEditor *dspPresetEditor() const { return m_dspEditor; }
    OrvDevicePresetLibraryWidget *presetLibraryWidget() const { return m_presetLibrary; }
    DeviceDspGlassOverlay *conflictOverlay() const { return m_overlay; }
    QAction *cloneAction() const { return m_clone; }
    RiggingSubEditor *riggingSubEditor() const { return m_riggingSubEditor; }
    SingleSpeakerEditor *singleSpeakerEditor() const { return m_singleSpeakerEditor; }
    SpeakerGroupEditorDsp *groupAudioEditor() const { return m_groupDsp; }
    SpeakerGroupEditorSpeaker *groupSpeakerEditor() const { return m_groupSpeakerEditor; }
    SpeakerGroupEditorSimulation *groupSimulationEditor() const { return m_groupSimulationEditor; }
    QListView *groupMemberList() const { return m_groupMemberList; }

    // The exports of the shown object (none without one): its preset as a
    // binary preset image or as an XML preset, a beam-steering loudspeaker
    // system as an .xglc file. A failure is shown in a box.
    void exportPresetAsBinary();
    void exportPresetAsXml();
    void exportSpeakerToXglc();

signals:
    void showingObject(Pxl::DeviceObject *object);
    void currentEqChanged();
    void currentFirChanged();
    // The rigging plot may have to show another system.
    void deviceMayBeDisplayedInPlotChanged();
    void autoEqDialogRequested(Pxl::AutoEqObject *object);
    void beamSteeringRequested(Pxl::DeviceObject *object);
    // The sync widget or the preset library asked for the device doctor or
    // the user-preset manager of the live device.
    void deviceDoctorRequested(Pxa::Device *device);
    void upmRequestedForDevice(Pxa::Device *device);

private:
    void buildAudioPage();
    void buildSpeakerPage();
    void buildSimulationPage();
    void buildGroupParts();
    void bindGroupParts(Pxl::SpeakerGroupObject *group);
    void bindComponentEditors(Pxl::LoudspeakerSystemObject *system, int category);
    QWidget *makePage(const QString &name, const char *tag, int margin);
    void applyPageLayout(const PageLayout &layout);
    void applyLoudspeakerRules(PageLayout &layout, bool *stop);
    void updateToolBoxIcons();
    void updateSetupEnabled();
    void requestAutoEq();
    void onObjectChanged(const QString &key);
    void updateHeadroom();
    void updateDspList();
    void showExportFailure(const QString &title, const QString &path, const QString &reason);

    Pxl::ScenarioDbManager *m_manager;
    QPointer<Pxl::DeviceMapper> m_mapper;
    Pxl::ScenarioConfiguration *m_configuration;
    DeviceActionManager *m_actions;
    bool m_developerMode;
    QPointer<Pxl::DeviceObject> m_object;

    Pxl::FilterModelNoVirtualMatrix *m_devices;
    DeviceWarningListModel *m_warnings;
    FiltersetSelectorModel *m_filtersets;
    SystemSetupListModel *m_setups = nullptr;
    WidgetModelConnector *m_connector;
    QAction *m_clone;
    QValidator *m_nameValidator;

    QVBoxLayout *m_layout;
    ObjectEditorHeader *m_header;
    QToolBox *m_toolBox;
    QLabel *m_missingDsd;
    QListView *m_warningList;
    HtmlDelegate *m_warningDelegate;

    // "Audio Control".
    QWidget *m_pageDsp = nullptr;
    QVBoxLayout *m_syncSlot = nullptr;
    QPointer<QWidget> m_syncWidget;
    CautiousComboBox *m_filtersetSelector = nullptr;
    QWidget *m_beamGroup = nullptr;
    QWidget *m_ampWidget = nullptr;
    QWidget *m_amp2Widget = nullptr;
    DspPresetEditor *m_dspEditor = nullptr;
    DeviceAudioControls *m_audio = nullptr;
    QPointer<EqGui> m_spectrum;
    QList<QMetaObject::Connection> m_spectrumConnections;
    QPointer<Pxl::Simulation> m_simulation;
    DeviceDspGlassOverlay *m_overlay = nullptr;
    // "Preset Library".
    QWidget *m_pagePreset = nullptr;
    OrvDevicePresetLibraryWidget *m_presetLibrary = nullptr;
    // The group pages: places of widgets made elsewhere.
    QWidget *m_groupAudio = nullptr;
    QWidget *m_groupSpeaker = nullptr;
    QWidget *m_groupSimulation = nullptr;
    SpeakerGroupEditorDsp *m_groupDsp = nullptr;
    SpeakerGroupEditorSpeaker *m_groupSpeakerEditor = nullptr;
    SpeakerGroupEditorSimulation *m_groupSimulationEditor = nullptr;
    SpeakerGroupMemberListModel *m_memberModel = nullptr;
    QListView *m_groupMemberList = nullptr;
    // "Speaker".
    QWidget *m_pageSpeaker = nullptr;
    QLabel *m_setupLabel = nullptr;
    QLabel *m_dspsLabel = nullptr;
    QLineEdit *m_dspsView = nullptr;
    CautiousComboBox *m_setupBox = nullptr;
    QStackedWidget *m_speakerStack = nullptr;
    QWidget *m_riggingPlace = nullptr;
    QWidget *m_singleSpeakerPlace = nullptr;
    ClusterComponentEditor *m_clusterEditor = nullptr;
    RiggingSubEditor *m_riggingSubEditor = nullptr;
    SingleSpeakerEditor *m_singleSpeakerEditor = nullptr;
    // "Simulation".
    QWidget *m_pageSubsystem = nullptr;
    QLabel *m_speakerGainLabel = nullptr;
    CautiousDoubleSpinBox *m_gainBox = nullptr;
    CautiousDoubleSpinBox *m_headroomBox = nullptr;
    // "Input Routing".
    QWidget *m_pageRouting = nullptr;
    DeviceInputRoutingEditor *m_routingEditor = nullptr;
};
