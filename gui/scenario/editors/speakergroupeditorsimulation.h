#pragma once

#include <QPointer>
#include <QWidget>

class PlaceholderComboBox;
class QPushButton;
class QStackedWidget;
class WidgetModelConnector;

namespace Pxl {
class AutoEqObject;
class ScenarioAutoEqsModel;
class ScenarioDbManager;
class SpeakerGroupObject;
} // namespace Pxl

// The simulation page of a speaker group: the members' common subsystem,
// their mute and solo flags (or a reset while they differ), and the auto-EQ
// of their common subsystem.
class SpeakerGroupEditorSimulation : public QWidget
{
    Q_OBJECT
public:
    explicit SpeakerGroupEditorSimulation(Pxl::ScenarioDbManager *scenario, QWidget *parent = nullptr);
    ~SpeakerGroupEditorSimulation() override;

    // A Pxl::SpeakerGroupObject or null.
    void setSpeakerGroup(QObject *object);
    Pxl::SpeakerGroupObject *speakerGroup() const;
    void updateUi();

signals:
    void autoEqDialogRequested(Pxl::AutoEqObject *autoEq);

private:
    void writeFlag(const QString &key, bool on);
    void resetState();

    QPointer<Pxl::ScenarioAutoEqsModel> m_autoEqs;
    QPointer<Pxl::SpeakerGroupObject> m_group;
    WidgetModelConnector *m_connector;
    QStackedWidget *m_simStateStack = nullptr;
    QWidget *m_pageReset = nullptr;
    QWidget *m_pageMuteSolo = nullptr;
    QPushButton *m_muteButton = nullptr;
    QPushButton *m_soloButton = nullptr;
    PlaceholderComboBox *m_subsystemSelector = nullptr;
    QPushButton *m_autoEqButton = nullptr;
    bool m_updating = false;
    bool m_writing = false;
};
