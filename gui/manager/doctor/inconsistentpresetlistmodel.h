#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include "pxa/presetlist/presetinfolist.h"

// The presets of a multi-DSP device merged over its components: a preset
// that sits at the same position under the same name and slot on several
// components is one row; anything else gives rows that miss components.
class InconsistentPresetListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Roles {
        IndexRole = 256,
        ComponentsRole = 257,
    };
    enum ExtPresetState {
        Okay = 0,
        Incompatible = 1,
        Incomplete = 2,
    };

    struct Row
    {
        Pxa::PresetInfoList::Entry entry;
        QVector<int> components;
        int position = 0;
    };

    using ComponentEntries = QList<QVector<Pxa::PresetInfoList::Entry>>;

    explicit InconsistentPresetListModel(const ComponentEntries &components, QObject *parent = nullptr);
    // The per-component entries of a device's preset list.
    static ComponentEntries componentEntriesOf(const Pxa::PresetInfoList &list);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    const QVector<Row> &rows() const { return m_rows; }
    int componentCount() const { return m_componentCount; }
    // True when the components are exactly 0, 1, ..., componentCount() - 1.
    bool isOnAllComponents(const QVector<int> &components) const;
    ExtPresetState extStateAt(int row) const;

    static QStringList componentLabels(const QVector<int> &components);

private:
    void buildRows(const ComponentEntries &components);
    QString stateText(const Row &row, bool toolTip) const;

    QVector<Row> m_rows;
    int m_componentCount = 0;
};
