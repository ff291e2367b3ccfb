#pragma once

#include <QList>
#include <QObject>

class QAction;

namespace Pxl {
class AbstractPersistentObject;
}

// The context-menu actions of a scenario object, as the views offer them: a
// listener object's "computed" switch, a loudspeaker system's checkable keys
// and the actions its editors added. Each checkable action shows the object's
// boolean key and writes it when toggled. The actions of one call live until
// the next call or until the holder goes (released with deleteLater).
class ObjectContextActions
{
public:
    ObjectContextActions() = default;
    ~ObjectContextActions();
    ObjectContextActions(const ObjectContextActions &) = delete;
    ObjectContextActions &operator=(const ObjectContextActions &) = delete;

    // Empty for a null object.
    QList<QAction *> actionsFor(Pxl::AbstractPersistentObject *object);

private:
    void release();

    QList<QAction *> m_own;
};
