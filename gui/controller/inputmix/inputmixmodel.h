#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QMap>
#include <QPersistentModelIndex>
#include <QSet>
#include <QString>
#include <QVector>

namespace Pxa {
class DPreset;
class TIAddr;
} // namespace Pxa

namespace TarnixCon {

// The input of every logical channel of an amplifier: one row per channel
// (device/input[n]), one column per physical input (A1-A4, D1-D4, N1-N4). A
// channel takes one physical input or the sum of a pair of neighbouring inputs
// (A1+A2, A3+A4, ...); the model reads and writes the channels' "inputtype".
// The cells fill the roles the routing tables' delegate and header read.
class InputMixModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int PhysicalInputCount = 12;

    struct RowHeader
    {
        QString name;
        QColor colour;
        QString outputs;
    };

    explicit InputMixModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // Rebuilds the model from the preset. Throws TreeItemDataOutOfRange for an
    // input type above 25; the model then keeps what it showed before.
    void load(const Pxa::DPreset &preset);
    // Writes every channel's input type into the preset.
    void apply(Pxa::DPreset &preset) const;
    void refreshChannelHeaders(const Pxa::DPreset &preset);
    void updateFallbacks(const Pxa::DPreset &preset);
    // The channel being edited; the other rows are drawn dimmed.
    void setCurrentChannel(const Pxa::TIAddr &address);
    // The 0-based output numbers of each row, shown "1/2" in its header.
    void setRowOutputLists(const QVector<QVector<int>> &lists);
    void setNetworkInputsAvailable(bool available);

private:
    // A cell of this model (quietly false for any other index).
    bool isCell(const QModelIndex &index) const;
    bool isSelected(const QModelIndex &index) const;

    QVector<RowHeader> m_rows;
    QMap<int, QSet<int>> m_inputSets;
    bool m_fallbackToAnalog = false;
    bool m_fallbackToAes = false;
    bool m_networkInputsAvailable = true;
    int m_currentChannel = -1;
    QPersistentModelIndex m_hoverIndex;
};

} // namespace TarnixCon
