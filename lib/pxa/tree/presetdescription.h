#pragma once

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVariant>

#include "pxa/tree/itemgroup.h"
#include "pxa/tree/preseterror.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/tiba.h"
#include "pxa/tree/treeitemdescription.h"

namespace Pxa {

class DPreset;
class ModelLimits;

// The schema of one preset type: the item descriptions by xml-tag, the child rules
// that connect them, the root tag, whether presets carry a routing matrix, and the
// model limits that may narrow value ranges. Presets route value writes, count
// changes, rule checks and range questions through the virtual operations.
class PresetDescription
{
public:
    explicit PresetDescription(const ModelLimits *modelLimits = nullptr);
    virtual ~PresetDescription();

    // Writes a value after checking it against the item description; returns
    // whether the stored value changed.
    virtual bool setValue(DPreset &preset, const TIAddr &address, const QVariant &value);
    virtual void setChildCount(DPreset &preset, const TIAddr &parentAddress, const QString &tag, int n);
    virtual QList<ItemGroup> itemGroups(const DPreset &preset) const;
    virtual QPair<double, double> recommendedRange(const DPreset &preset, const TIAddr &address) const;
    // Every inconsistency of the preset; here one record of code 0 per item whose
    // value its item description refuses.
    virtual QList<PresetError> presetErrors(const DPreset &preset) const;
    // Patterns of the nodes whose recommended range depends on the value at the address.
    virtual TIBA rangeDependents(const TIAddr &address) const;

    const QString &name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    const QString &rootTag() const { return m_rootTag; }
    void setRootTag(const QString &tag) { m_rootTag = tag; }
    bool hasRoutingMatrix() const { return m_hasRoutingMatrix; }
    void setHasRoutingMatrix(bool hasMatrix) { m_hasRoutingMatrix = hasMatrix; }
    const ModelLimits *modelLimits() const { return m_modelLimits; }

    const QMap<QString, TreeItemDescriptionPtr> &items() const { return m_items; }
    TreeItemDescription *itemDescription(const QString &tag) const;
    TreeItemDescription *addItemDescription(const QString &name, const QString &xmlTag, int valueType);
    void connectChild(const QString &parentTag, const QString &childTag, int minCount, int maxCount);
    void inheritFrom(const PresetDescription *base);

    QPair<double, double> valueRange(const QString &tag) const;
    int maxChildCount(const QString &parentTag, const QString &childTag) const;
    bool isAddressAllowed(const TIAddr &address) const;

private:
    QString m_name;
    const ModelLimits *m_modelLimits;
    QMap<QString, TreeItemDescriptionPtr> m_items;
    QString m_rootTag;
    bool m_hasRoutingMatrix = true;
};

} // namespace Pxa
