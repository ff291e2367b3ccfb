#pragma once

#include <QAbstractTableModel>
#include <QPointer>

namespace Pxl {
class ListenerAverage;
class ListenerObjectsModel;
} // namespace Pxl

class ListenerAverageMemberSelectionModel;

// The members of an averaging group as a table for the shared table
// delegate: the member (chosen from the objects that may still join), its
// weight (0 to 1) and a button that removes it. The group is the only store.
class ListenerAverageMemberModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { ObjectColumn = 0, WeightColumn = 1, RemoveColumn = 2, ColumnCount = 3 };

    explicit ListenerAverageMemberModel(QObject *parent = nullptr);

    void setAverage(Pxl::ListenerAverage *average);
    Pxl::ListenerAverage *average() const;
    ListenerAverageMemberSelectionModel *selectionModel() const { return m_selection; }
    // Whether an object is left that may join the group.
    bool appendAllowed() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Appends the first object that may join, with weight 1; the arguments
    // are ignored.
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;

    // Replaces the members by every audience area, weighted by its share of
    // the areas' sloped surfaces (equal shares when they sum to 0).
    void weightAllAreasByArea();
    // Replaces the members by every listener position, each weighted 1/n.
    void weightAllPositionsEqually();

signals:
    void appendAllowedChanged();

private:
    Pxl::ListenerObjectsModel *listenerModel() const;
    void removeAllMembersUnannounced();

    QPointer<Pxl::ListenerAverage> m_average;
    ListenerAverageMemberSelectionModel *m_selection;
    // Set while this model changes the group itself and announces it.
    bool m_changing = false;
    // The member count the views last heard of.
    int m_shownRows = 0;
};
