/*
 * Keeps a button in step with one action: clicks trigger the action, and a change of the action
 * copies its state back to the button.
 */
#include "common/indicators/actionpushbutton.h"

ActionPushButton::ActionPushButton(const QIcon &icon, QWidget *parent) : QPushButton(icon, QString(), parent) {}

ActionPushButton::ActionPushButton(QAction *action, const QIcon &icon, QWidget *parent)
    : ActionPushButton(icon, parent)
{
    setAction(action);
}

void ActionPushButton::setAction(QAction *action)
{
    if (m_action) {
        disconnect(m_action, nullptr, this, nullptr);
        disconnect(this, nullptr, m_action, nullptr);
    }
    m_action = action;
    // With null the button keeps the last action's text and state but no longer triggers it.
    if (!action)
        return;
    syncFromAction();
    connect(this, &QPushButton::clicked, action, &QAction::trigger);
    connect(action, &QAction::changed, this, &ActionPushButton::syncFromAction);
}

void ActionPushButton::syncFromAction()
{
    if (!m_action)
        return;
    setText(m_action->text());
    setStatusTip(m_action->statusTip());
    setToolTip(m_action->toolTip());
    setEnabled(m_allowed && m_action->isEnabled());
    // Checkable comes first, since setChecked does nothing on a button that is not checkable.
    setCheckable(m_action->isCheckable());
    setChecked(m_action->isChecked());
}

void ActionPushButton::setAllowed(bool allowed)
{
    m_allowed = allowed;
    setEnabled(allowed && (!m_action || m_action->isEnabled()));
}
