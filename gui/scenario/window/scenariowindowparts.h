#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class AbstractConWindowFactory;
class EqGui;
class QAbstractItemModel;
class QAction;
class QDialog;
class QWidget;

namespace Pxa {
class Filter;
}

namespace Pxl {
class AbstractPersistentObject;
class DeviceObject;
class ListenerObject;
class ScenarioConfiguration;
class ScenarioDbManager;
class SystemConnectedDevicesModel;
} // namespace Pxl

// What the scenario tool's window needs from the world outside the scenario
// tool: the manager window and the speaker-definition manager live above it.
// An absent function hides the entry that would use it.
struct ScenarioWindowServices
{
    Pxl::ScenarioDbManager *scenario = nullptr;
    Pxl::ScenarioConfiguration *configuration = nullptr;
    Pxl::SystemConnectedDevicesModel *connectedDevices = nullptr;
    AbstractConWindowFactory *controllerWindows = nullptr;
    bool developer = false;
    // The folder of the rescue points ("rescue" in the local data folder).
    QString rescueFolder;
    // The manager window's title and how to bring it to the front.
    QString managerTitle;
    std::function<void()> showManager;
    // The speaker-definition manager window: its install question, the
    // install of one file, and the window itself.
    std::function<void(QWidget *parent)> installSpeakerDefinition;
    std::function<void(const QString &path, QWidget *parent)> installSpeakerDefinitionFile;
    std::function<void()> manageSpeakerDefinitions;
};

// The editors and dialogs the window lays out, made through factories so
// that each can be built and tested on its own. The window calls each
// factory once, while it is constructed, in the order of the fields below;
// a factory that is absent (or answers null) leaves its tab or dialog out.
struct ScenarioWindowParts
{
    // What a factory gets: the window's services, its two lists of adding
    // actions, its "Scenario Properties" action, and the window's handlers
    // that the made part calls (connected to its own signals).
    struct Context
    {
        const ScenarioWindowServices *services = nullptr;
        QList<QAction *> deviceActions;
        QList<QAction *> listenerActions;
        QAction *propertiesAction = nullptr;
        // A device or listener object asked to be edited (a double click):
        // the window shows it in its editor tab.
        std::function<void(Pxl::DeviceObject *)> showDevice;
        std::function<void(Pxl::ListenerObject *)> showListener;
        // The editor now shows another object: the views follow it.
        std::function<void()> shownObjectChanged;
        // The spectrum plot whose EQ curve shows the editor's EQ (null when
        // the window has none), and the call that makes it follow a new EQ
        // or FIR of the editor.
        EqGui *spectrum = nullptr;
        std::function<void()> curvesChanged;
        // The device shown may have to be drawn in the rigging plot anew.
        std::function<void()> riggingPlotMayChange;
    };

    // An editor tab: the widget and how the window reaches its object.
    struct Editor
    {
        QWidget *widget = nullptr;
        // Selects the object in the editor (a DeviceObject for the device
        // editor, a ListenerObject for the listener object editor).
        std::function<void(Pxl::AbstractPersistentObject *)> showObject;
        // The object the editor shows now, or null.
        std::function<Pxl::AbstractPersistentObject *()> currentObject;
        // The EQ the editor edits now with its title, and its FIR filter;
        // absent or null when it has none.
        std::function<QAbstractItemModel *()> currentEqModel;
        std::function<QString()> currentEqTitle;
        std::function<std::shared_ptr<Pxa::Filter>()> currentFir;
    };

    std::function<QDialog *(const Context &, QWidget *parent)> propertiesDialog;
    std::function<QDialog *(const Context &, QWidget *parent)> addConnectedDevicesDialog;
    std::function<QDialog *(const Context &, QWidget *parent)> addSpeakerSystemDialog;
    // Tabs "Scenario", "Audience" and "Device", in this order.
    std::function<Editor(const Context &, QWidget *parent)> scenarioEditor;
    std::function<Editor(const Context &, QWidget *parent)> listenerObjectEditor;
    std::function<Editor(const Context &, QWidget *parent)> deviceEditor;
    // Tab "Subsystem", after "Device": the auto-EQ subsystems. The device
    // editor's requests for the auto-EQ dialog go to it.
    std::function<Editor(const Context &, QWidget *parent)> autoEqEditor;
    // The tab "Preset Lib", after the editors.
    std::function<QWidget *(const Context &, QWidget *parent)> presetLibraryEditor;

    // Titled empty pages and dialogs, for tests of the window's own frame;
    // the connected-devices dialog lists the connected devices in its table
    // "devicesTable".
    static ScenarioWindowParts placeholders();
    // The scenario tool's own editors and dialogs.
    static ScenarioWindowParts standard();
};
