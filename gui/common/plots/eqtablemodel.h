#pragma once

#include <QAbstractTableModel>
#include <QPointer>

#include "pxa/tree/tiaddr.h"

namespace Pxa {
class DPreset;
}

// The EQ bands of one channel of a preset as a table, one row per "eq" child of
// the channel: band on (bool), type (0 to 10), frequency (Hz), gain (dB) and Q.
// Edits are written into the preset; changes of the preset reach the views.
class EqTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { ActiveColumn = 0, TypeColumn, FrequencyColumn, GainColumn, QualityColumn, ColumnCount };

    EqTableModel(Pxa::DPreset *preset, const Pxa::TIAddr &channel, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // A value of the wrong kind, or one that the preset refuses, changes nothing
    // and returns false.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    Pxa::TIAddr bandAddress(int row, int column) const;

private:
    void onValueChanged(const Pxa::TIAddr &address);
    void onStructureChanged(const Pxa::TIAddr &parent);
    double sampleRate() const;

    QPointer<Pxa::DPreset> m_preset;
    Pxa::TIAddr m_channel;
};
