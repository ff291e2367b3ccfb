#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVector>

class QAction;

namespace Pxl {

class AbstractPersistentObject;

// Checkable menu actions bound to boolean keys of a persistent scenario
// object, kept in step both ways: toggling an action sets its key once; a
// change of the key, from wherever, checks or unchecks the action without
// writing the key again. The actions are children of the manager, which is a
// child of the object.
class APOActionManager : public QObject
{
    Q_OBJECT
public:
    explicit APOActionManager(AbstractPersistentObject *object);

    // A checkable action showing the key's value; creating it writes nothing.
    void addAction(const QString &key, const QString &text);
    const QVector<QAction *> &actions() const { return m_actions; }

private:
    void onObjectChanged(const QString &key);

    AbstractPersistentObject *m_object;
    QHash<QString, QPointer<QAction>> m_byKey;
    QVector<QAction *> m_actions;
    bool m_updating = false;
};

} // namespace Pxl
