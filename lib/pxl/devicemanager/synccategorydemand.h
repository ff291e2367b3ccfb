#pragma once

#include <QPointer>
#include <QSet>

namespace Pxl {

class AbstractSyncManager;

// A standing demand for some sync categories of one sync manager: made when
// the record is made, withdrawn when it goes, unless the manager went first.
// A moved-from or default record is empty and withdraws nothing; assigning
// withdraws the demand the record held before.
class SyncCategoryDemand
{
public:
    SyncCategoryDemand() = default;
    SyncCategoryDemand(AbstractSyncManager *manager, const QSet<int> &categories);
    ~SyncCategoryDemand();
    SyncCategoryDemand(const SyncCategoryDemand &) = delete;
    SyncCategoryDemand &operator=(const SyncCategoryDemand &) = delete;
    SyncCategoryDemand(SyncCategoryDemand &&other) noexcept;
    SyncCategoryDemand &operator=(SyncCategoryDemand &&other) noexcept;

    bool isEmpty() const;

    AbstractSyncManager *manager() const;
    const QSet<int> &categories() const { return m_categories; }

private:
    QPointer<AbstractSyncManager> m_manager;
    QSet<int> m_categories;
};

} // namespace Pxl
