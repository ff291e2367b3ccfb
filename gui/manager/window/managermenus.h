#pragma once

#include <QObject>
#include <QString>

class AbstractConWindowFactory;
class DddManagerWindow;
class DemoDeviceController;
class DsdManagerWindow;
class FirmwareUpdateUIHelper;
class LogFileView;
class ManagerCusConActions;
class QAction;
class QMainWindow;
class QMenu;
class QPushButton;
class QWidget;

namespace Pxl::Cus {
class Manager;
} // namespace Pxl::Cus

// The manager window's menu bar: "&File", "&Devices", "&View" and "&Help",
// and "&Developer" when the developer tools exist. Entries whose services the
// window does not have (the definition managers, the scenario tool, the
// developer tools) are not offered, and a menu without a visible entry is
// left out; visibility is decided once, when the menus are built.
//
// The window owns one and builds it once, after its form and its services,
// from the parts the entries act on (Parts); the entries that ask the window
// itself for something emit a signal that the window connects.
class ManagerMenus : public QObject
{
    Q_OBJECT

public:
    // What the entries act on; nothing is owned, and every pointer but the
    // window may be null where the service does not exist.
    struct Parts
    {
        // The menu bar's window, the parent of the definition managers' questions.
        QMainWindow *window = nullptr;
        DsdManagerWindow *speakerDefinitions = nullptr;
        DddManagerWindow *dspDefinitions = nullptr;
        // The controller module's window factory: the preset browser and the
        // virtual device manager.
        AbstractConWindowFactory *windowFactory = nullptr;
        // The installed definitions offer speaker presets to browse.
        bool installedPresets = false;
        FirmwareUpdateUIHelper *firmwareHelper = nullptr;
        // The program ships firmware to update to.
        bool firmwareShipped = false;
        Pxl::Cus::Manager *cusConManager = nullptr;
        ManagerCusConActions *cusConActions = nullptr;
        // The scenario tool has its working database.
        bool scenarioTool = false;
        DemoDeviceController *demoDevices = nullptr;
        // The demo flag (the demo devices' entry starts checked) and the
        // developer flag (the application log is offered).
        bool demo = false;
        bool developer = false;
        LogFileView *logFileView = nullptr;
    };

    explicit ManagerMenus(const Parts &parts);

    // Builds the four menus. createButton (the custom-controller table's) gets
    // the "Create Custom Controller..." submenu as its drop-down menu and
    // follows the submenu entry's visibility and enabled state; changelog
    // offers "View Changelog".
    void build(QPushButton *createButton, bool changelog);
    // The "&Developer" menu with "Show devtools" (F12), which brings the tools
    // to the front.
    void addDeveloperMenu(QWidget *devTools);

    QMenu *devicesMenu() const { return m_devicesMenu; }
    // The menu entry of the "Create Custom Controller..." submenu.
    QAction *createCustomControllerEntry() const { return m_createCusConEntry; }

    // An entry with the style's icon of that name, if any.
    static QAction *addMenuAction(QMenu *menu, const QString &text, const QString &iconName = QString());

signals:
    // The entries that the window carries out.
    void browseSpeakerPresetsFromFileRequested();
    void browseSpeakerPresetsFromLibraryRequested();
    void deviceLoggerRequested();
    void scenarioToolRequested();
    void showOfflineDevicesToggled(bool show);
    void styleRefreshRequested();
    void aboutRequested();
    void changelogRequested();
    void manualRequested();
    void applicationLogRequested();

private:
    void createFileMenu();
    void createDevicesMenu(QPushButton *createButton);
    void createViewMenu();
    void createHelpMenu(bool changelog);

    const Parts m_parts;
    QMenu *m_devicesMenu = nullptr;
    QAction *m_createCusConEntry = nullptr;
};
