#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QSharedPointer>
#include <QStringList>
#include <QVariant>

#include "pxa/tree/itemgroup.h"
#include "pxa/tree/preseterror.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/tiba.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemobserver.h"

namespace Pxa {

class PresetContext;
class PresetDescription;
class RoutingMatrix;
class TreeItemDescription;

// The longest preset name, in characters.
int maxPresetNameLength();

// One device preset: the parameter tree built from a preset description, the
// routing matrix, a shared preset context and the preset type id. Addresses whose
// first tag is "context" go to the context, those whose first tag is "matrix" to
// the routing matrix, all others name tree nodes (the empty address the root).
// The preset observes its tree and reports the tree's changes as its signals.
class DPreset : public QObject, private TreeItemObserver
{
    Q_OBJECT
public:
    explicit DPreset(PresetDescription *description, QObject *parent = nullptr);
    // A preset whose device lacks the default children of the given tags, for
    // an image reader that removes all of them before it adds its own: the
    // routing matrix is sized as for the full default tree.
    DPreset(PresetDescription *description, const QStringList &replacedDeviceChildren, QObject *parent = nullptr);
    ~DPreset() override;

    PresetDescription *description() const { return m_description; }
    TreeItem *root() const { return m_root; }
    // The root's first "device" child; throws ChildNotFoundError when missing.
    TreeItem *deviceItem() const;
    RoutingMatrix *routingMatrix() const { return m_routingMatrix; }
    const QSharedPointer<PresetContext> &context() const { return m_context; }
    int presetTypeId() const { return m_presetTypeId; }
    void setPresetTypeId(int id) { m_presetTypeId = id; }
    TreeItemDescription *itemDescription(const QString &tag) const;

    TreeItem *item(const TIAddr &address) const;
    TreeItem *findItem(const TIAddr &address) const;
    bool exists(const TIAddr &address) const;
    QVariant value(const TIAddr &address) const;
    int childCount(const TIAddr &address, const QString &tag) const;
    // With adjust, the value is first normalised, texts are cut to the item's
    // maximum length and doubles clamped into valueRange; then the description
    // checks and writes it. Returns whether the stored value changed.
    bool setValue(const TIAddr &address, const QVariant &value, bool adjust = false);
    bool setValueMatching(const TIBA &patterns, const QVariant &value);
    QList<TreeItem *> itemsMatching(const TIBA &patterns) const;
    QList<TIAddr> addressesMatching(const TIBA &patterns) const;
    QPair<double, double> valueRange(const TIAddr &address) const;
    QPair<double, double> recommendedRange(const TIAddr &address) const;
    QList<PresetError> presetErrors() const;
    QList<ItemGroup> itemGroups() const;
    void setChildCount(const TIAddr &parentAddress, const QString &tag, int n);

    // A copy with its own tree and matrix that shares the context; owned by the caller.
    DPreset *clone() const;
    void copyFrom(const DPreset &other, bool keepContext);
    void replaceDevice(TreeItem *device);
    void replaceDeviceQuiet(TreeItem *device);
    void setContext(const QSharedPointer<PresetContext> &context);

signals:
    void presetAboutToChange();
    void presetChanged();
    void structureChanged(const Pxa::TIAddr &parent, Pxa::ChangeType type, const Pxa::TIAddr &child);
    void valueChanged(const Pxa::TIAddr &address);
    void recommendedRangeChanged(const Pxa::TIAddr &address);

private:
    void treeItemChanged(const QList<TreeItem *> &chain) override;
    void treeStructureChanged(TreeItem *node, ChangeType type, const QString &tag, int index) override;
    void onMatrixEntryChanged(int input, int output);
    TreeItem *buildRoot(const QStringList &replacedDeviceChildren = QStringList());
    void bindMatrix();
    void takeContext(const QSharedPointer<PresetContext> &context);

    PresetDescription *m_description;
    TreeItem *m_root = nullptr;
    RoutingMatrix *m_routingMatrix = nullptr;
    QSharedPointer<PresetContext> m_context;
    int m_presetTypeId = -3;
};

} // namespace Pxa
