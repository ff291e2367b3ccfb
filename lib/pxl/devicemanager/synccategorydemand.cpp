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
    if (m_manager)
        m_manager->removeCategoryDemand(m_categories);
}

AbstractSyncManager *SyncCategoryDemand::manager() const
{
    return m_manager.data();
}

} // namespace Pxl
