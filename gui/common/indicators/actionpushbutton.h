#pragma once

#include <QAction>
#include <QIcon>
#include <QPointer>
#include <QPushButton>

// A push button that mirrors a QAction (text, tips, enabled and check state) and
// triggers it when clicked. Its icon stays the one it was built with.
class ActionPushButton : public QPushButton
{
    Q_OBJECT

public:
    explicit ActionPushButton(const QIcon &icon, QWidget *parent = nullptr);
    ActionPushButton(QAction *action, const QIcon &icon, QWidget *parent = nullptr);

    void setAction(QAction *action);
    QAction *action() const { return m_action; }
    // Whether the place the button sits in (a table cell) lets it be used:
    // the button is enabled only while both it and the action allow it, so
    // that a change of the action never enables a button its place disables.
    void setAllowed(bool allowed);
    bool isAllowed() const { return m_allowed; }

public slots:
    void syncFromAction();

private:
    QPointer<QAction> m_action;
    bool m_allowed = true;
};
