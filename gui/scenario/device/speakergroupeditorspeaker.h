#pragma once

#include <QPointer>
#include <QWidget>

class CautiousDoubleSpinBox;
class ClusterComponentEditor;
class DeviceActionManager;
class PlaceholderComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class RiggingSubEditor;
class SingleSpeakerEditor;
class SystemSetupListModel;
class WidgetModelConnector;

namespace Pxl {
class ScenarioDbManager;
class SpeakerGroupObject;
class SpeakerLibrary;
} // namespace Pxl

// The speaker page of a speaker group: what the members share as
// loudspeakers (system type, setup, height, rigging) and, for two members,
// their placement as a stereo pair. A common value is editable while all
// members agree; otherwise a button opens the dialog that copies one
// member's value to the others. The rigging area holds the component editor
// of the members' system category, bound to the group.
class SpeakerGroupEditorSpeaker : public QWidget
{
    Q_OBJECT
public:
    // The descriptions give the setup choices; either service may be null.
    SpeakerGroupEditorSpeaker(DeviceActionManager *actions, Pxl::ScenarioDbManager *scenario,
                              const Pxl::SpeakerLibrary *descriptions, QWidget *parent = nullptr);
    ~SpeakerGroupEditorSpeaker() override;

    // A Pxl::SpeakerGroupObject or null.
    void setSpeakerGroup(QObject *object);
    Pxl::SpeakerGroupObject *speakerGroup() const;
    void updateUi();

    RiggingSubEditor *riggingSubEditor() const { return m_riggingEditor; }
    ClusterComponentEditor *clusterEditor() const { return m_clusterEditor; }
    SingleSpeakerEditor *singleSpeakerEditor() const { return m_singleEditor; }

private:
    bool hasSetups(int category) const;

    QPointer<Pxl::ScenarioDbManager> m_scenario;
    const Pxl::SpeakerLibrary *m_descriptions;
    QPointer<Pxl::SpeakerGroupObject> m_group;
    SystemSetupListModel *m_setups = nullptr;
    WidgetModelConnector *m_connector;
    QLineEdit *m_systemType = nullptr;
    QLabel *m_setupLabel = nullptr;
    PlaceholderComboBox *m_setupBox = nullptr;
    QStackedWidget *m_zStack = nullptr;
    QStackedWidget *m_stereoStack = nullptr;
    QWidget *m_pageSyncStereo = nullptr;
    QWidget *m_pageStereoEditor = nullptr;
    QStackedWidget *m_riggingStack = nullptr;
    QWidget *m_syncRiggingPage = nullptr;
    RiggingSubEditor *m_riggingEditor = nullptr;
    ClusterComponentEditor *m_clusterEditor = nullptr;
    SingleSpeakerEditor *m_singleEditor = nullptr;
};
