/*
 * Registers a set of sync categories with a manager for as long as the record lives. Construction
 * adds the demand, destruction removes it, and moving passes that one pending removal to another
 * record.
 */
#include "pxl/devicemanager/synccategorydemand.h"

#include "pxl/sync/abstractsyncmanager.h"

namespace Pxl {

SyncCategoryDemand::SyncCategoryDemand(AbstractSyncManager *manager, const QSet<int> &categories)
    : m_manager(manager)
    , m_categories(categories)
{
    if (m_manager)
        m_manager->addCategoryDemand(m_categories);
}

SyncCategoryDemand::~SyncCategoryDemand()
{
    // The QPointer is null once the manager is destroyed, so nothing is withdrawn then.
    if (m_manager)
        m_manager->removeCategoryDemand(m_categories);
}

SyncCategoryDemand::SyncCategoryDemand(SyncCategoryDemand &&other) noexcept
    : m_manager(other.m_manager)
    , m_categories(other.m_categories)
{
    // Without this reset both destructors would withdraw the one demand.
    other.m_manager = nullptr;
    other.m_categories.clear();
}

SyncCategoryDemand &SyncCategoryDemand::operator=(SyncCategoryDemand &&other) noexcept
{
    // Self-assignment would otherwise clear the record just filled.
    if (this == &other)
        return *this;
    const QPointer<AbstractSyncManager> previous = m_manager;
    const QSet<int> previousCategories = m_categories;
    m_manager = other.m_manager;
    m_categories = other.m_categories;
    other.m_manager = nullptr;
    other.m_categories.clear();
    // Withdrawn last, when this record already holds its new demand.
    if (previous)
        previous->removeCategoryDemand(previousCategories);
    return *this;
}

AbstractSyncManager *SyncCategoryDemand::manager() const
{
    return m_manager.data();
}

bool SyncCategoryDemand::isEmpty() const
{
    return !m_manager || m_categories.isEmpty();
}

} // namespace Pxl
