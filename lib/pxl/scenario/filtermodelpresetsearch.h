#pragma once

#include <QPointer>
#include <QSortFilterProxyModel>
#include <QString>

namespace Pxl {

class AbstractPersistentObject;
class ScenarioPresetsModel;

// The presets of the local library but the virtual matrix's (id 1) that
// match a search text, ignoring case. The source is the presets model, or a
// model whose rows are the presets model's rows in the same order (role 257
// of its column 0 gives the preset), such as the library's table.
class FilterModelPresetSearch : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    FilterModelPresetSearch(ScenarioPresetsModel *source, QObject *parent = nullptr);
    FilterModelPresetSearch(QAbstractItemModel *source, ScenarioPresetsModel *presets, QObject *parent = nullptr);

    QString searchText() const { return m_searchText; }
    // The source's row count less the virtual matrix's preset.
    int presetCount() const;
    // The proxy row of a preset; -1 when it is not shown.
    int proxyRowOf(const AbstractPersistentObject *preset) const;

public slots:
    void setSearchText(const QString &text);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QPointer<ScenarioPresetsModel> m_presets;
    QString m_searchText;
};

// The preset object of an index of a preset model or its proxies; null otherwise.
AbstractPersistentObject *presetObjectOf(const QModelIndex &index);

} // namespace Pxl
