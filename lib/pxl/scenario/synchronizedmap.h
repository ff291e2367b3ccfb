#pragma once

#include <QMap>
#include <QString>

#include <memory>

#include "pxl/scenario/synchronizer.h"

namespace Pxl {

// The items of a view for the objects of one kind: one item per object of
// type Object that a synchronizer offers, owned here (dropping an entry
// deletes the item; item destructors take themselves out of the view).
// A map with structuralRefreshOnly redraws only after a destruction and after
// a reset or fill that took an object; its items redraw themselves on change.
template<class Object, class Item>
class SynchronizedMap : public Synchronizer::Map
{
public:
    using Items = QMap<Object *, std::shared_ptr<Item>>;

    explicit SynchronizedMap(bool structuralRefreshOnly = false)
        : m_structuralRefreshOnly(structuralRefreshOnly)
    {
    }

    bool objectAdded(QObject *object) override
    {
        auto *typed = qobject_cast<Object *>(object);
        if (!typed)
            return false;
        std::shared_ptr<Item> item(createItem(typed));
        updateItem(typed, item.get());
        m_items.insert(typed, item);
        return true;
    }

    void remove(QObject *object) override
    {
        // No cast: the object may already be partly destroyed.
        for (auto it = m_items.begin(); it != m_items.end();) {
            if (static_cast<QObject *>(it.key()) == object)
                it = m_items.erase(it);
            else
                ++it;
        }
    }

    void clear() override { m_items.clear(); }

    void objectChanged(QObject *object, const QString &key) override
    {
        auto *typed = qobject_cast<Object *>(object);
        if (!typed)
            return;
        const auto it = m_items.constFind(typed);
        if (it != m_items.constEnd())
            onChange(typed, it.value().get(), key);
    }

    void finish(bool force) override
    {
        if (!m_structuralRefreshOnly || force)
            refresh();
    }

    // Redoes every item at once (after a change of the view's own settings).
    void updateAll()
    {
        for (auto it = m_items.constBegin(); it != m_items.constEnd(); ++it)
            updateItem(it.key(), it.value().get());
        if (!m_structuralRefreshOnly)
            refresh();
    }

    const Items &items() const { return m_items; }
    Item *itemOf(Object *object) const
    {
        const auto it = m_items.constFind(object);
        return it != m_items.constEnd() ? it.value().get() : nullptr;
    }
    bool structuralRefreshOnly() const { return m_structuralRefreshOnly; }

protected:
    // A new item for the object; the map takes it over.
    virtual Item *createItem(Object *object) = 0;
    virtual void updateItem(Object *object, Item *item) = 0;
    // Redraws the view.
    virtual void refresh() = 0;
    virtual bool acceptsChange(const QString &key)
    {
        Q_UNUSED(key)
        return true;
    }
    virtual void onChange(Object *object, Item *item, const QString &key)
    {
        if (!acceptsChange(key))
            return;
        updateItem(object, item);
        if (!m_structuralRefreshOnly)
            refresh();
    }

private:
    Items m_items;
    const bool m_structuralRefreshOnly;
};

} // namespace Pxl
