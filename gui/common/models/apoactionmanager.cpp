/*
 * Mirrors boolean keys of an object in checkable actions. A toggle writes through setValue(), and
 * somethingChanged leads back to onObjectChanged(), where m_updating blocks a second write.
 */
#include "common/models/apoactionmanager.h"

#include "pxl/scenario/abstractpersistentobject.h"

#include <QAction>

namespace Pxl {

APOActionManager::APOActionManager(AbstractPersistentObject *object) : QObject(object), m_object(object)
{
    connect(object, &AbstractPersistentObject::somethingChanged, this, &APOActionManager::onObjectChanged);
}

void APOActionManager::addAction(const QString &key, const QString &text)
{
    auto *action = new QAction(text, this);
    action->setCheckable(true);
    // Set before the connection below exists, so the initial state is not written back.
    action->setChecked(m_object->value(key).toBool());
    connect(action, &QAction::toggled, this, [this, key](bool checked) {
        if (m_updating)
            return;
        m_object->setValue(key, checked);
    });
    m_byKey.insert(key, action);
    m_actions.append(action);
}

void APOActionManager::onObjectChanged(const QString &key)
{
    // Null for keys without an action and for actions deleted meanwhile.
    const QPointer<QAction> action = m_byKey.value(key);
    if (!action)
        return;
    struct Updating
    {
        bool &flag;
        explicit Updating(bool &f) : flag(f) { flag = true; }
        ~Updating() { flag = false; }
    } updating(m_updating);
    // setChecked() emits toggled synchronously, while the flag is still set.
    action->setChecked(m_object->value(key).toBool());
}

} // namespace Pxl
