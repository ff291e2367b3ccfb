#pragma once

#include <QSharedPointer>
#include <QSortFilterProxyModel>
#include <QVector>

#include "pxa/presetlist/xoverpresetinfolist.h"

namespace Pxl {

class XoverPresetIndex;
class XoverPresetListModel;

// The crossover preset tree in the order a user looks for presets: what the
// device holds first, in the order of its slots; then what the index of a
// speaker definition lists, in its order; then the rest by id. It can hide
// everything without a preset of one sample-rate code.
class XoverPresetListSortedModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    XoverPresetListSortedModel(XoverPresetListModel *source, const QSharedPointer<XoverPresetIndex> &index,
                               QObject *parent = nullptr);
    ~XoverPresetListSortedModel() override;

    XoverPresetListModel *xoverPresetListModel() const { return m_source; }
    quint8 sampleRateFilter() const { return m_sampleRateFilter; }
    // 0 shows every preset.
    void setSampleRateFilter(quint8 code);

    QModelIndex indexForKey(const Pxa::XoverPresetInfoList::Key &key) const;
    QVector<Pxa::XoverPresetInfoList::Info> infosOf(const QModelIndexList &indexes) const;
    static QVector<Pxa::XoverPresetInfoList::Info> filterInfosBySampleRate(
        const QVector<Pxa::XoverPresetInfoList::Info> &infos, quint8 code);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    XoverPresetListModel *m_source;
    QSharedPointer<XoverPresetIndex> m_index;
    quint8 m_sampleRateFilter = 0;
};

} // namespace Pxl
