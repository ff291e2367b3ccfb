#pragma once

#include <QObject>
#include <QString>

class QAction;
class QMenu;
class QPushButton;
class QWidget;
class ZorManagerWindow;

// The manager window's menu bar: "&File", "&Devices", "&View" and "&Help",
// and "&Developer" when the developer tools exist. Entries whose services the
// window does not have (the definition managers, the scenario tool, the
// developer tools) are not offered, and a menu without a visible entry is
// left out; visibility is decided once, when the menus are built.
//
// The window owns one and builds it once, after its form and its services.
// The entries act on the window's slots and services; the custom-controller
// entries act on the window's custom-controller actions.
class ManagerMenus : public QObject
{
    Q_OBJECT

public:
    explicit ManagerMenus(ZorManagerWindow *window);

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

private:
    void createFileMenu();
    void createDevicesMenu(QPushButton *createButton);
    void createViewMenu();
    void createHelpMenu(bool changelog);

    ZorManagerWindow *m_window;
    QMenu *m_devicesMenu = nullptr;
    QAction *m_createCusConEntry = nullptr;
};
