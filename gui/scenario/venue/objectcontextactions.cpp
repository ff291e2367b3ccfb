/*
 * Builds the list of menu actions for one object, chosen by its type. Actions made here are kept
 * in m_own and released at the next call, while actions taken from a loudspeaker system are only
 * passed on.
 */
#include "scenario/venue/objectcontextactions.h"

#include <QAction>
#include <QPointer>

#include "pxl/scenario/listenerobject.h"
#include "pxl/scenario/loudspeakersystemobject.h"

namespace {

QAction *objectKeyAction(Pxl::AbstractPersistentObject *object, const QString &key, const QString &text)
{
    auto *action = new QAction(text, nullptr);
    action->setCheckable(true);
    action->setChecked(object->value(key).toBool());
    QPointer<Pxl::AbstractPersistentObject> guarded(object);
    // Connected after setChecked(), so showing the current value does not write it back. The
    // guarded pointer lets the action outlive the object.
    QObject::connect(action, &QAction::toggled, action, [guarded, key](bool checked) {
        if (guarded)
            guarded->setValue(key, checked);
    });
    return action;
}

} // namespace

ObjectContextActions::~ObjectContextActions()
{
    release();
}

void ObjectContextActions::release()
{
    // Deferred deletion lets an action that is still delivering a signal finish first.
    for (QAction *action : qAsConst(m_own))
        action->deleteLater();
    m_own.clear();
}

QList<QAction *> ObjectContextActions::actionsFor(Pxl::AbstractPersistentObject *object)
{
    // Earlier actions go even when the object is null, so callers must not keep an old list.
    release();
    QList<QAction *> actions;
    if (!object)
        return actions;
    if (qobject_cast<Pxl::ListenerObject *>(object)) {
        m_own << objectKeyAction(object, Pxl::ListenerObject::computedKey(),
                                 Pxl::ListenerObject::computedActionText());
        return m_own;
    }
    if (auto *system = qobject_cast<Pxl::LoudspeakerSystemObject *>(object)) {
        const auto keys = Pxl::LoudspeakerSystemObject::contextActionKeys();
        for (const auto &entry : keys)
            m_own << objectKeyAction(object, entry.key, entry.text);
        actions = m_own;
        // The extra actions join the returned list but not m_own; otherwise release() would delete
        // actions that belong to others.
        for (QObject *extra : system->extraActions()) {
            if (auto *action = qobject_cast<QAction *>(extra))
                actions << action;
        }
    }
    return actions;
}
