#pragma once

#include <QAbstractListModel>

namespace Pxa {
class DPreset;
}

// One row per output channel of a preset, describing its FIR filter (label,
// origin and tap count, or "(No FIR)"); only channels whose FIR can be taken
// over can be selected.
class PresetFirChannelModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit PresetFirChannelModel(QObject *parent = nullptr);

    void setPreset(Pxa::DPreset *preset);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QString channelText(int row) const;

private:
    Pxa::DPreset *m_preset = nullptr;
};
