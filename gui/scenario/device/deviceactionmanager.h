#pragma once

#include <QHash>
#include <QIcon>
#include <QObject>
#include <QPointer>

#include <array>

#include "scenario/editors/riggingsubeditor.h"

class QAction;
class QWidget;

namespace Pxl {
class AutoSplayAlgorithm;
class DevicesModel;
class LoudspeakerSystemObject;
class RiggableDeviceObject;
class ScenarioDbManager;
} // namespace Pxl

// The actions on one line array or speaker group of the scenario: add or
// remove a component, set the splay automatically or reset it, and (for
// loudspeaker systems) remove the system after asking. One set per object,
// owned by the object; the manager keeps them enabled as the object changes
// and gives each loudspeaker system the list its context menu shows.
//
// Speaker groups get the four array actions too, but only "Reset Splay" acts
// on them; the other three stay disabled.
class DeviceActionManager : public QObject, public RiggingSplayActions
{
    Q_OBJECT
public:
    // The parent widget is the parent of the manager's dialogs and boxes.
    DeviceActionManager(Pxl::ScenarioDbManager *manager, QWidget *parent);
    ~DeviceActionManager() override;

    // Null for an object without actions (not an array of category 0 or 3).
    QAction *addComponentAction(QObject *object) const;
    QAction *removeComponentAction(QObject *object) const;
    QAction *autoSplayAction(QObject *object) const override;
    QAction *resetSplayAction(QObject *object) const override;

    Pxl::AutoSplayAlgorithm *splayAlgorithm() const { return m_splay; }

private:
    enum ActionIndex { AddComponent = 0, RemoveComponent = 1, AutoSplay = 2, ResetSplay = 3 };
    using ActionSet = std::array<QPointer<QAction>, 4>;

    QAction *actionOf(QObject *object, ActionIndex which) const;
    void rebuild();
    void onRowsInserted(const QModelIndex &parent, int first, int last);
    void createActions(Pxl::RiggableDeviceObject *object);
    void refreshComponentActions(Pxl::LoudspeakerSystemObject *system);
    void refreshAutoSplay(Pxl::LoudspeakerSystemObject *system);
    void refreshAllAutoSplay();
    void resetSplay(Pxl::RiggableDeviceObject *object);
    void runAutoSplay(Pxl::LoudspeakerSystemObject *system);
    void changeComponentCount(Pxl::LoudspeakerSystemObject *system, int delta);
    void confirmRemoval(Pxl::LoudspeakerSystemObject *system);

    QWidget *m_parentWidget;
    QPointer<Pxl::ScenarioDbManager> m_manager;
    QPointer<Pxl::DevicesModel> m_devices;
    Pxl::AutoSplayAlgorithm *m_splay = nullptr;
    QHash<QObject *, ActionSet> m_actions;
};
