#pragma once

#include <QSortFilterProxyModel>
#include <QVector>

#include "manager/doctor/inconsistentpresetlistmodel.h"
#include "manager/doctor/repairpresetlibrequest.h"

// The rows of an InconsistentPresetListModel whose state is one of the
// accepted states; none until states are set.
class InconsistentPresetsByStateModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    // The source is not owned.
    explicit InconsistentPresetsByStateModel(InconsistentPresetListModel *source, QObject *parent = nullptr);

    void setAcceptedStates(const QVector<InconsistentPresetListModel::ExtPresetState> &states);
    QVector<InconsistentPresetListModel::ExtPresetState> acceptedStates() const { return m_accepted; }

    // What removing the preset of a row takes: its slot, and the components
    // that hold it (none when it is on all of them).
    RepairPresetLibRequest::Target repairTargetAt(int row) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    InconsistentPresetListModel *m_source;
    QVector<InconsistentPresetListModel::ExtPresetState> m_accepted;
};
