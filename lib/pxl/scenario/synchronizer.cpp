/*
 * Listens to an item model and offers the object of each row to the attached maps, which make and
 * own the view items. Filling a new map, a row insertion and a model reset share one path: the
 * object is read from the row, a map accepts or declines it, and an accepted object gets its
 * signals connected. From then on its changes and its destruction reach the maps directly, without
 * the model.
 */
#include "pxl/scenario/synchronizer.h"

#include <QAbstractItemModel>

#include "pxl/scenario/abstractpersistentobject.h"

namespace Pxl {

namespace {
constexpr int kSynchronizerObjectRole = Qt::UserRole + 1;
}

Synchronizer::Synchronizer(QAbstractItemModel *model, QObject *parent)
    : QObject(parent)
    , m_model(model)
{
    if (!m_model)
        return;
    connect(m_model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { onRowsInserted(first, last); });
    connect(m_model, &QAbstractItemModel::modelReset, this, &Synchronizer::onModelReset);
}

void Synchronizer::addMap(const std::shared_ptr<Map> &map)
{
    if (!map)
        return;
    // Filled before it joins the list, so the map already has its items when it first takes part
    // in a signal.
    fill(*map);
    m_maps.append(map);
}

AbstractPersistentObject *Synchronizer::objectOfRow(int row) const
{
    return m_model->index(row, 0).data(kSynchronizerObjectRole).value<AbstractPersistentObject *>();
}

void Synchronizer::connectObject(AbstractPersistentObject *object)
{
    // An object is connected once per map that takes it and again after a reset. The unique type
    // keeps one connection per signal, so two maps do not make a change arrive twice.
    connect(object, &QObject::destroyed, this, &Synchronizer::onObjectDestroyed, Qt::UniqueConnection);
    connect(object, &AbstractPersistentObject::somethingChanged, this, &Synchronizer::onObjectChanged,
            Qt::UniqueConnection);
}

void Synchronizer::fill(Map &map)
{
    map.clear();
    bool changed = false;
    const int rows = m_model ? m_model->rowCount() : 0;
    for (int row = 0; row < rows; ++row) {
        AbstractPersistentObject *object = objectOfRow(row);
        if (object && map.objectAdded(object)) {
            connectObject(object);
            changed = true;
        }
    }
    // Called even when no object was taken, since clear may have dropped items.
    map.finish(changed);
}

void Synchronizer::onRowsInserted(int first, int last)
{
    // A copy: a map's handler may attach further maps.
    const QList<std::shared_ptr<Map>> maps = m_maps;
    for (const std::shared_ptr<Map> &map : maps) {
        bool changed = false;
        for (int row = first; row <= last; ++row) {
            AbstractPersistentObject *object = objectOfRow(row);
            if (object && map->objectAdded(object)) {
                connectObject(object);
                changed = true;
            }
        }
        if (changed)
            map->finish(false);
    }
}

void Synchronizer::onModelReset()
{
    const QList<std::shared_ptr<Map>> maps = m_maps;
    for (const std::shared_ptr<Map> &map : maps)
        fill(*map);
}

void Synchronizer::onObjectDestroyed(QObject *object)
{
    // The signal comes from the QObject destructor, so the derived parts are gone and the pointer
    // serves only as a QObject and as a key.
    disconnect(object, nullptr, this, nullptr);
    const QList<std::shared_ptr<Map>> maps = m_maps;
    for (const std::shared_ptr<Map> &map : maps) {
        map->remove(object);
        map->finish(true);
    }
}

void Synchronizer::onObjectChanged(const QString &key)
{
    // The sender is known only while a signal is being delivered; a plain call of this method does
    // nothing.
    auto *object = qobject_cast<AbstractPersistentObject *>(sender());
    if (!object)
        return;
    const QList<std::shared_ptr<Map>> maps = m_maps;
    for (const std::shared_ptr<Map> &map : maps)
        map->objectChanged(object, key);
}

} // namespace Pxl
