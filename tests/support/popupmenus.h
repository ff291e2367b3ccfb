#pragma once

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// Presses the button, whose drop-down menu opens, and picks the entry with
// the text in that menu with the keyboard, as a user would. Returns whether
// the menu opened with a visible, enabled entry of that text; without one the
// menu is closed again. Entries of submenus are not searched.
inline bool pickFromButtonMenu(QPushButton *button, const QString &text)
{
    if (!button || !button->menu())
        return false;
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
    QTest::mouseClick(button, Qt::LeftButton);
    poll.stop();
    return found;
}
