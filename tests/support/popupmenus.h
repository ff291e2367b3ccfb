#pragma once

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

// Runs open, which opens a popup menu (a button's drop-down, a context
// menu), and picks the entry with the text in that menu with the keyboard, as
// a user would. Returns whether the menu opened with a visible, enabled entry
// of that text; without one the menu is closed again. Entries of submenus are
// not searched.
inline bool pickFromPopupMenu(const std::function<void()> &open, const QString &text)
{
    bool found = false;
    int polls = 0;
    // The menu runs its own event loop once the button is pressed: the
    // entry is chosen from a timer inside that loop.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu) {
            if (++polls > 300)
                poll.stop();
            return;
        }
        poll.stop();
        for (QAction *action : menu->actions()) {
            if (action->text() == text && action->isVisible() && action->isEnabled()) {
                found = true;
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        QStringList entries;
        for (const QAction *action : menu->actions())
            entries << QStringLiteral("%1 (%2%3)").arg(action->text(), action->isVisible() ? "shown" : "hidden",
                                                      action->isEnabled() ? "" : ", disabled");
        qWarning().noquote() << "No entry" << text << "in the menu:" << entries.join(QStringLiteral(", "));
        menu->close();
    });
    poll.start();
    open();
    poll.stop();
    return found;
}

// Presses the button, whose drop-down menu opens, and picks the entry with
// the text in that menu (pickFromPopupMenu).
inline bool pickFromButtonMenu(QPushButton *button, const QString &text)
{
    if (!button || !button->menu())
        return false;
    return pickFromPopupMenu([button] { QTest::mouseClick(button, Qt::LeftButton); }, text);
}
