#pragma once

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QtTest>

#include <functional>

// Closes every open popup menu, the innermost first, so that the event loops
// of the menus that opened each other all end.
inline void closePopupMenus()
{
    for (int i = 0; i < 20 && QApplication::activePopupWidget(); ++i)
        QApplication::activePopupWidget()->close();
}

// Runs open, which opens a popup menu (a button's drop-down, a context
// menu), and picks the entries of the path in that menu and the submenus
// they open, with the keyboard, as a user would. Returns whether each menu
// opened with a visible, enabled entry of its text; without one the menus are
// closed again.
inline bool pickFromPopupMenu(const std::function<void()> &open, const QStringList &path)
{
    bool found = false;
    int polls = 0;
    int level = 0;
    QMenu *opener = nullptr;
    // The menu runs its own event loop once the button is pressed: the
    // entries are chosen from a timer inside that loop.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // The next menu is the submenu that the last entry opened.
        if (!menu || menu == opener) {
            if (++polls > 300) {
                poll.stop();
                closePopupMenus();
            }
            return;
        }
        polls = 0;
        for (QAction *action : menu->actions()) {
            if (action->text() != path.at(level) || !action->isVisible() || !action->isEnabled())
                continue;
            menu->setActiveAction(action);
            if (level + 1 == path.size()) {
                poll.stop();
                found = true;
                QTest::keyClick(menu, Qt::Key_Return);
            } else {
                opener = menu;
                ++level;
                if (QApplication::activePopupWidget() == menu)
                    QTest::keyClick(menu, Qt::Key_Right);
            }
            return;
        }
        poll.stop();
        QStringList entries;
        for (const QAction *action : menu->actions())
            entries << QStringLiteral("%1 (%2%3)").arg(action->text(), action->isVisible() ? "shown" : "hidden",
                                                      action->isEnabled() ? "" : ", disabled");
        qWarning().noquote() << "No entry" << path.at(level) << "in the menu:" << entries.join(QStringLiteral(", "));
        closePopupMenus();
    });
    poll.start();
    open();
    poll.stop();
    return found;
}

// The same for one entry of the menu that open opens.
inline bool pickFromPopupMenu(const std::function<void()> &open, const QString &text)
{
    return pickFromPopupMenu(open, QStringList{text});
}

// Presses the button, whose drop-down menu opens, and picks the entries of
// the path in that menu and its submenus (pickFromPopupMenu).
inline bool pickFromButtonMenu(QPushButton *button, const QStringList &path)
{
    if (!button || !button->menu())
        return false;
    return pickFromPopupMenu([button] { QTest::mouseClick(button, Qt::LeftButton); }, path);
}

inline bool pickFromButtonMenu(QPushButton *button, const QString &text)
{
    return pickFromButtonMenu(button, QStringList{text});
}
