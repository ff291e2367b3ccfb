#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QMap>
#include <QPair>
#include <QSharedPointer>
#include <QVector>

#include <optional>

#include "pxa/presetlist/xoverpresetinfolist.h"
#include "pxa/presetlist/xoverpresetinfoprovider.h"
#include "pxl/routing/xoverpresetrowlookup.h"

namespace Pxl {

class AbstractPresetDb;

// Crossover presets as a tree of product lines, their speakers and the
// speakers' presets. One primary list (a device's own list or a definition
// file's list) and any number of named lists (the installed speaker
// definitions, by id) are merged: a preset in several lists is one node that
// knows every place where it stands, and reads its data from the first.
class XoverPresetListModel : public QAbstractItemModel,
                             public Pxa::XoverPresetInfoProvider,
                             public XoverPresetRowLookup
{
    Q_OBJECT
public:
    using Info = Pxa::XoverPresetInfoList::Info;
    using Key = Pxa::XoverPresetInfoList::Key;
    using Position = Pxa::XoverPresetInfoList::Position;
    using Slot = Pxa::PresetInfoList::Index;

    enum Roles {
        ProductLineIdRole = 256,
        SpeakerIdRole = 257,
        PresetIdRole = 258,
        ChannelCategoriesRole = 259,
        LabelRole = 260,
        CountTextRole = 261,
        InPrimaryListRole = 262,
        InLibraryRole = 263,
        SampleRateCodeRole = 264,
    };

    // Rows of a node: (-1, -1, p) product line, (-1, s, p) speaker, (e, s, p) preset.
    struct NodePath
    {
        int preset = -1;
        int speaker = -1;
        int productLine = -1;

        bool operator==(const NodePath &o) const
        {
            return preset == o.preset && speaker == o.speaker && productLine == o.productLine;
        }
    };

    // A place where a node stands: a list (no name for the primary list) and
    // the position in it, -1 below the node's level.
    struct SourceRef
    {
        std::optional<QString> listName;
        Position position;

        bool operator==(const SourceRef &o) const { return listName == o.listName && position == o.position; }
    };

    // What findInfo found: the list's name (none for the primary list).
    struct InfoHit
    {
        std::optional<QString> listName;
        Info info;
    };

    // Where a preset that only a local library holds comes from.
    struct LibrarySource
    {
        QString definitionId;
        int presetIndex = -1;
        bool found = false;
    };

    explicit XoverPresetListModel(QObject *parent = nullptr);
    ~XoverPresetListModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The Info of the key, the primary list searched first; an empty Info
    // when no list holds it.
    Info xoverPresetInfo(const Key &key) const override;
    std::optional<QPair<QString, int>> libraryRowOf(const Key &key, bool librariesFirst) const override;

    void setXoverPresetInfoList(const Pxa::XoverPresetInfoList &list);
    void setPresetInfoLists(const QMap<QString, Pxa::XoverPresetInfoList> &lists);
    // Replaces the store from which dragged presets come; presets become
    // draggable while a store is set.
    void setPresetStore(const QSharedPointer<AbstractPresetDb> &store);
    QSharedPointer<AbstractPresetDb> presetStore() const { return m_store; }

    const Pxa::XoverPresetInfoList &xoverPresetInfoList() const { return m_primary; }
    const QMap<QString, Pxa::XoverPresetInfoList> &presetInfoLists() const { return m_named; }

    std::optional<InfoHit> findInfo(const Key &key, bool librariesFirst) const;
    std::optional<InfoHit> findInPrimary(const Key &key) const;
    std::optional<InfoHit> findInLibraries(const Key &key) const;
    // Found when the primary list lacks the key and a named list holds it at
    // a store row: that list's name and the row.
    LibrarySource librarySource(const Key &key) const;

    // The deepest node matching the key; invalid when none does.
    QModelIndex indexForKey(const Key &key) const;
    QVector<Info> infosUnder(const QModelIndex &index) const;
    QVector<Info> infosOf(const QModelIndexList &indexes) const;

    // Device slots in the primary list, for sorting.
    std::optional<Slot> presetSlotOf(const Key &key) const;
    // speakerKey: product-line id, ".", speaker-component id.
    std::optional<Slot> speakerSlotOf(const QString &speakerKey) const;
    std::optional<Slot> productLineSlotOf(const QString &productLineId) const;

    // The sources of a node; empty for a node the tree does not have.
    QVector<SourceRef> sourcesOf(const NodePath &path) const { return m_sources.value(path); }
    const Pxa::XoverPresetInfoList &listFor(const std::optional<QString> &name) const;

private:
    void rebuild();
    NodePath pathOf(const QModelIndex &index) const;
    QModelIndex indexOfPath(const NodePath &path) const;

    Pxa::XoverPresetInfoList m_primary;
    QMap<QString, Pxa::XoverPresetInfoList> m_named;
    QHash<NodePath, QVector<SourceRef>> m_sources;
    int m_productLineCount = 0;
    QVector<int> m_speakerCounts;
    QVector<QVector<int>> m_presetCounts;
    QSharedPointer<AbstractPresetDb> m_store;
};

uint qHash(const XoverPresetListModel::NodePath &path, uint seed = 0);

// Helpers over indexes of the model or of a proxy of it.

// 0 product line, 1 speaker, 2 preset, 3 the invalid index.
int xoverPresetNodeDepth(const QModelIndex &index);
XoverPresetListModel::NodePath xoverPresetNodePath(const QModelIndex &index);
QString xoverPresetProductLineIdOf(const QModelIndex &index);
QString xoverPresetSpeakerIdOf(const QModelIndex &index);
// Product-line id, ".", speaker id for a speaker or preset; empty otherwise.
QString xoverPresetSpeakerKey(const QModelIndex &index);
// (preset id, speaker id, product-line id) of the index.
Pxa::XoverPresetInfoList::Key xoverPresetSortKey(const QModelIndex &index);
QVector<int> xoverPresetChannelCategories(const QModelIndex &index);
int xoverPresetSampleRateCode(const QModelIndex &index);
// Product-line id first, then speaker id, then preset id.
bool xoverPresetKeyLess(const Pxa::XoverPresetInfoList::Key &a, const Pxa::XoverPresetInfoList::Key &b);
// The number of presets the indexes stand for: 1 for a node without
// children, the count of its children for any other.
int countXoverPresetSelection(const QModelIndexList &indexes);

} // namespace Pxl
