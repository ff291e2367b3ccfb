#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QAbstractItemModel;

namespace Pxl {

class AbstractPersistentObject;

// Keeps the item maps of a view in step with a model of persistent objects:
// rows inserted and model resets offer the rows' objects to every map, an
// object's change reaches every map, and an object's destruction removes its
// items. Rows removed and data changes of the model are not followed: an
// object leaves the views when it is destroyed, and its values reach them
// through its own change signal.
class Synchronizer : public QObject
{
    Q_OBJECT
public:
    class Map
    {
    public:
        // Takes the object if it is of the map's kind; true when an item was made.
        virtual bool objectAdded(QObject *object) = 0;
        virtual void remove(QObject *object) = 0;
        virtual void clear() = 0;
        virtual void objectChanged(QObject *object, const QString &key) = 0;
        // A batch of structural changes is complete.
        virtual void finish(bool force) = 0;
        virtual ~Map() = default;
    };

    Synchronizer(QAbstractItemModel *model, QObject *parent);

    // Fills the map from the model's rows and appends it.
    void addMap(const std::shared_ptr<Map> &map);
    QAbstractItemModel *model() const { return m_model; }

private:
    AbstractPersistentObject *objectOfRow(int row) const;
    void connectObject(AbstractPersistentObject *object);
    void fill(Map &map);
    void onRowsInserted(int first, int last);
    void onModelReset();
    void onObjectDestroyed(QObject *object);
    void onObjectChanged(const QString &key);

    QAbstractItemModel *m_model;
    QList<std::shared_ptr<Map>> m_maps;
};

} // namespace Pxl
