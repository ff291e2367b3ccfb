#pragma once

#include <QPointer>
#include <QSortFilterProxyModel>

class DelayAlignmentModel;

// The rows of the delay alignment model whose source shares the reference's auto-EQ.
class DelayAlignmentFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit DelayAlignmentFilterModel(DelayAlignmentModel *model, QObject *parent = nullptr);

    // Applies a changed reference.
    void refilter() { invalidateFilter(); }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QPointer<DelayAlignmentModel> m_model;
};
