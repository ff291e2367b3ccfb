#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QMap>
#include <QPersistentModelIndex>
#include <QString>
#include <QStringList>
#include <QVector>

namespace Pxa {
class DPreset;
class TIAddr;
class XoverPresetInfoProvider;
} // namespace Pxa

namespace TarnixCon {

// Which outputs carry the ways of which logical channel: one row per channel
// (device/input[n]), one column per output. A channel of n ways takes n
// neighbouring outputs from its first one; a cell is covered when its output
// carries a way of the row's channel. Edits stay in the model until apply.
class OutputConfigurationModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    struct ChannelRow
    {
        QString name;
        QColor colour;
        // The output category of each way of the channel's speaker preset.
        QVector<int> categories;
    };

    explicit OutputConfigurationModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    void load(const Pxa::DPreset &preset, const Pxa::XoverPresetInfoProvider &infoProvider);
    // Writes the assignment into the outputs of the preset; an output that
    // changes hands is muted first.
    void apply(Pxa::DPreset &preset) const;
    // What keeps the assignment from being used; empty when it is valid.
    QStringList validationMessages() const;
    // The covered outputs of each row, ascending.
    QVector<QVector<int>> outputLists() const;
    void refreshChannelHeaders(const Pxa::DPreset &preset);
    void setCurrentChannel(const Pxa::TIAddr &address);

private:
    // A cell of this model (quietly false for any other index).
    bool isCell(const QModelIndex &index) const;
    int firstOutputOf(int row) const;
    int widthOf(int row) const;
    bool covers(int row, int column) const;
    bool inConflict(int row, int column) const;
    int hoverState(const QModelIndex &index) const;
    void emitAllChanged();

    QVector<ChannelRow> m_channels;
    QMap<int, int> m_firstOutput;
    int m_outputCount = 0;
    int m_currentChannel = -1;
    QPersistentModelIndex m_hoverIndex;
};

} // namespace TarnixCon
