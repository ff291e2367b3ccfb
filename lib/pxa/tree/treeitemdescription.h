#pragma once

#include <QHash>
#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

#include "pxa/tree/childspec.h"
#include "pxa/tree/floatvector.h"

class QRegularExpression;

namespace Pxa {

// The rules shared by every node of one xml-tag of a preset type: value type,
// value list, range, binary transform, default value and allowed children.
class TreeItemDescription
{
public:
    // Value type code of enumerations (an int index into the value list).
    static constexpr int EnumType = -2;

    TreeItemDescription(const QString &name, const QString &xmlTag, int valueType);

    const QString &name() const { return m_name; }
    const QString &xmlTag() const { return m_xmlTag; }
    int valueType() const { return m_valueType; }
    bool isEnum() const { return m_valueType == EnumType; }

    const QString &unit() const { return m_unit; }
    void setUnit(const QString &unit) { m_unit = unit; }

    const QStringList &valueList() const { return m_valueList; }
    const QHash<QString, int> &altValues() const { return m_altValues; }
    // Sets the allowed values and their alternative texts; the first value becomes
    // the default when there is no valid default yet.
    void setValueList(const QStringList &values, const QHash<QString, int> &altValues = {});

    // For an enumeration the index of the stored default text, otherwise the stored default.
    QVariant defaultValue() const;
    const QVariant &storedDefaultValue() const { return m_defaultValue; }
    void setDefaultValue(const QVariant &value);

    double minimum = -1.7976931348623157e308;
    double maximum = 1.7976931348623157e308;

    double transformFactor() const { return m_transformFactor; }
    void setTransformFactor(double factor) { m_transformFactor = factor; }
    double transformOffset() const { return m_transformOffset; }
    void setTransformOffset(double offset) { m_transformOffset = offset; }

    // Child rules, in the order in which they were added.
    const std::vector<ChildSpec> &childSpecs() const { return m_childSpecs; }
    // Whether no description has more than one child rule.
    bool childRulesUnique() const { return m_childRulesUnique; }
    void addChildSpec(const TreeItemDescription *description, int minCount, int maxCount);
    const TreeItemDescription *childDescription(const QString &tag) const;
    bool allowsChild(const QString &tag) const;
    ChildSpec childSpec(const QString &tag) const;
    ChildSpec childSpecFor(const TreeItemDescription *description) const;
    // Each rule's description repeated minCount times, rules in order.
    QList<const TreeItemDescription *> defaultChildDescriptions() const;

    int indexOfValue(const QString &text) const;
    bool isValidValue(const QVariant &value) const;
    // Whether a write of the value leaves the item valid: the value itself and
    // the form in which the item stores it are both accepted.
    bool acceptsWrite(const QVariant &value) const;
    int binaryValueFromVariant(const QVariant &value) const;
    QVariant variantFromBinaryValue(int binary) const;
    QVariant normalizedValue(const QVariant &value) const;

    // Characters that an XML text may not hold.
    static const QRegularExpression &illegalCharacters();

private:
    // The default value as every new node takes it, worked out whenever the
    // stored default or the value list changes (an enumeration's default text
    // becomes its index); when that fails, defaultValue() fails the same way.
    void resolveDefaultValue();
    QVariant defaultValueFromStored() const;

    std::vector<ChildSpec> m_childSpecs;
    bool m_childRulesUnique = true;
    int m_valueType;
    QString m_name;
    QString m_xmlTag;
    QString m_unit;
    QStringList m_valueList;
    QHash<QString, int> m_altValues;
    QVariant m_defaultValue;
    QVariant m_resolvedDefaultValue;
    bool m_defaultValueResolved = false;
    double m_transformFactor = 1.0;
    double m_transformOffset = 0.0;
};

using TreeItemDescriptionPtr = QSharedPointer<TreeItemDescription>;

} // namespace Pxa
