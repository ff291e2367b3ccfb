/*
 * Judges, normalises and converts the values of one kind of tree node, and keeps the child rules
 * of that kind. A value passes between three forms: the variant a node holds, the text in the
 * value list, and the int used as binary form. Changing the value list or the default resolves the
 * default again at once, so either may be set first. The range is read from the public minimum and
 * maximum at each check. Failed checks return false, while texts and values without a binary form
 * throw IllegalItemData.
 */
#include "pxa/tree/treeitemdescription.h"

#include <QColor>
#include <QDebug>
#include <QRegularExpression>

#include <cmath>
#include <limits>

#include "pxa/tree/treeerrors.h"
#include "pxa/core/logcategories.h"

namespace Pxa {

namespace {

bool isNumberType(int type)
{
    return type == QMetaType::Int || type == QMetaType::Double;
}

// Rounds halves up (floor(x + 0.5)); values beyond the int range saturate.
int roundToBinary(double x)
{
    // Halves go up on both sides of zero: 2.5 gives 3 and -2.5 gives -2. The limits are compared
    // as doubles before the cast, because casting a double outside the int range is undefined. NaN
    // would pass both comparisons, so the caller has to reject it first.
    const double r = std::floor(x + 0.5);
    if (r >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (r <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(r);
}

QString typeNameOf(int type)
{
    // EnumType is -2, a code that Qt's meta type system does not know, so it needs a name of its
    // own for the log.
    if (type == TreeItemDescription::EnumType)
        return QStringLiteral("enum");
    return QString::fromLatin1(QMetaType::typeName(type));
}

} // namespace

TreeItemDescription::TreeItemDescription(const QString &name, const QString &xmlTag, int valueType)
    : m_valueType(valueType)
    , m_name(name)
    , m_xmlTag(xmlTag)
{
    // An Int starts at 0 and other types at their own empty value. EnumType is negative and fails
    // the second test, so its default stays invalid, as does that of Void; setValueList can then
    // put its first text there.
    if (valueType == floatVectorTypeId())
        m_defaultValue = QVariant::fromValue(FloatVector());
    else if (valueType >= 0 && valueType != QMetaType::Void)
        m_defaultValue = QVariant(valueType, nullptr);
    resolveDefaultValue();
}

void TreeItemDescription::setValueList(const QStringList &values, const QHash<QString, int> &altValues)
{
    m_valueList = values;
    m_altValues = altValues;
    if (!m_defaultValue.isValid() && !values.isEmpty())
        m_defaultValue = values.first();
    // The index of a default text depends on the list: "b" is 1 in {a, b} but 0 in {b, a}.
    resolveDefaultValue();
}

void TreeItemDescription::setDefaultValue(const QVariant &value)
{
    m_defaultValue = value;
    resolveDefaultValue();
}

// Swallows the failure of a default text that is not in the list yet, so that a default can be set
// before its value list. The flag is cleared first and set last, which leaves it false after a
// throw.
void TreeItemDescription::resolveDefaultValue()
{
    m_defaultValueResolved = false;
    m_resolvedDefaultValue = QVariant();
    try {
        m_resolvedDefaultValue = defaultValueFromStored();
        m_defaultValueResolved = true;
    } catch (const IllegalItemData &) {
        // A default text outside the value list: reported by defaultValue().
    }
}

QVariant TreeItemDescription::defaultValue() const
{
    if (m_defaultValueResolved)
        return m_resolvedDefaultValue;
    // Reached when resolving failed; working the default out again throws the same IllegalItemData
    // to the caller.
    return defaultValueFromStored();
}

QVariant TreeItemDescription::defaultValueFromStored() const
{
    // A text becomes its index, while a default given as a number is taken as the index itself. An
    // invalid default of an enumeration is passed on as it is.
    if (isEnum() && m_defaultValue.isValid()) {
        if (m_defaultValue.userType() == QMetaType::QString)
            return indexOfValue(m_defaultValue.toString());
        return m_defaultValue.toInt();
    }
    return m_defaultValue;
}

void TreeItemDescription::addChildSpec(const TreeItemDescription *description, int minCount, int maxCount)
{
    // A repeated description is still appended and just clears the flag, which is not set again.
    // Lookups then find the earlier rule, while defaultChildDescriptions counts both.
    for (const ChildSpec &spec : m_childSpecs) {
        if (spec.description == description)
            m_childRulesUnique = false;
    }
    m_childSpecs.push_back(ChildSpec{description, minCount, maxCount});
}

const TreeItemDescription *TreeItemDescription::childDescription(const QString &tag) const
{
    for (const ChildSpec &spec : m_childSpecs) {
        if (spec.description && spec.description->xmlTag() == tag)
            return spec.description;
    }
    return nullptr;
}

bool TreeItemDescription::allowsChild(const QString &tag) const
{
    return childDescription(tag) != nullptr;
}

ChildSpec TreeItemDescription::childSpec(const QString &tag) const
{
    for (const ChildSpec &spec : m_childSpecs) {
        if (spec.description && spec.description->xmlTag() == tag)
            return spec;
    }
    // No rule gives a default-constructed ChildSpec instead of an error, so callers have to test
    // for that.
    return ChildSpec();
}

// Compares pointers, not tags: of two descriptions that share a tag, each finds its own rule here,
// whereas childSpec returns the earlier one.
ChildSpec TreeItemDescription::childSpecFor(const TreeItemDescription *description) const
{
    for (const ChildSpec &spec : m_childSpecs) {
        if (spec.description == description)
            return spec;
    }
    return ChildSpec();
}

QList<const TreeItemDescription *> TreeItemDescription::defaultChildDescriptions() const
{
    QList<const TreeItemDescription *> result;
    for (const ChildSpec &spec : m_childSpecs) {
        // Minimum counts of 2 for A and 1 for B give A, A, B; a minimum of 0 adds nothing.
        for (int i = 0; i < spec.minCount; ++i)
            result.append(spec.description);
    }
    return result;
}

int TreeItemDescription::indexOfValue(const QString &text) const
{
    // The list goes before the alternatives, so a text found in both gets its list position.
    const int index = m_valueList.indexOf(text);
    if (index >= 0)
        return index;
    const auto alt = m_altValues.constFind(text);
    if (alt != m_altValues.constEnd())
        return alt.value();
    throw IllegalItemData(text, m_xmlTag);
}

const QRegularExpression &TreeItemDescription::illegalCharacters()
{
    // Built once, on the first call. The class is negated, so a match is a character outside the
    // listed ranges; tab, line feed and carriage return are inside them.
    static const QRegularExpression pattern(
        QStringLiteral("[^\\x{0009}\\x{000A}\\x{000D}\\x{0020}-\\x{007E}\\x{0085}\\x{00A0}-\\x{D7FF}"
                       "\\x{E000}-\\x{FDCF}\\x{FDE0}-\\x{FFFD}\\x{10000}-\\x{1FFFD}\\x{20000}-\\x{2FFFD}"
                       "\\x{30000}-\\x{3FFFD}\\x{40000}-\\x{4FFFD}\\x{50000}-\\x{5FFFD}\\x{60000}-\\x{6FFFD}"
                       "\\x{70000}-\\x{7FFFD}\\x{80000}-\\x{8FFFD}\\x{90000}-\\x{9FFFD}\\x{A0000}-\\x{AFFFD}"
                       "\\x{B0000}-\\x{BFFFD}\\x{C0000}-\\x{CFFFD}\\x{D0000}-\\x{DFFFD}\\x{E0000}-\\x{EFFFD}"
                       "\\x{F0000}-\\x{FFFFD}\\x{100000}-\\x{10FFFD}]"),
        QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

bool TreeItemDescription::isValidValue(const QVariant &value) const
{
    if (m_valueType == QMetaType::Void && value.isNull())
        return true;

    // EnumType cannot be handed to canConvert, so an enumeration is tested as the int it stores.
    // The test looks at types, not contents: a string "abc" passes for Int and is caught by the ok
    // flags below.
    const int testType = isEnum() ? int(QMetaType::Int) : m_valueType;
    if (!value.canConvert(testType)) {
        qCDebug(lcTree).noquote() << "Wrong type:" << m_xmlTag << "(expected" << typeNameOf(m_valueType) << ")";
        return false;
    }

    if (isEnum()) {
        bool ok = false;
        const int index = value.toInt(&ok);
        // With three listed values the indexes 0 to 2 are valid. A value's text is not, unless it
        // reads as such a number; indexOfValue has to translate it first.
        return ok && index >= 0 && index < m_valueList.size();
    }

    if (!m_valueList.isEmpty() && !m_valueList.contains(value.toString())) {
        qCDebug(lcTree).noquote() << "Missing value:" << m_xmlTag;
        return false;
    }

    if (isNumberType(m_valueType)) {
        bool ok = false;
        const double number = value.toDouble(&ok);
        // NaN compares false with both limits and would slip through the range test.
        if (!ok || std::isnan(number)) {
            qCDebug(lcTree).noquote() << value.toString() << "is not a number (in" << m_xmlTag << ")";
            return false;
        }
        if (number > maximum || number < minimum) {
            qCDebug(lcTree).noquote() << "Out of range:" << m_xmlTag;
            return false;
        }
        return true;
    }

    if (m_valueType == QMetaType::QString) {
        const QString text = value.toString();
        if (text.contains(illegalCharacters())) {
            qCDebug(lcTree).noquote() << "Illegal characters in" << m_xmlTag << ":" << text;
            return false;
        }
        // For strings the maximum is a length in UTF-16 units, and the minimum plays no part.
        if (double(text.size()) > maximum) {
            qCDebug(lcTree).noquote() << "String too long for" << m_xmlTag << ":" << text.size() << ">" << maximum;
            return false;
        }
    }
    return true;
}

bool TreeItemDescription::acceptsWrite(const QVariant &value) const
{
    // An alternative text that is not in the list itself is refused here, because the first check
    // sees it before normalizedValue can replace it.
    return isValidValue(value) && isValidValue(normalizedValue(value));
}

int TreeItemDescription::binaryValueFromVariant(const QVariant &value) const
{
    if (isEnum()) {
        if (isValidValue(value))
            return value.toInt();
        throw IllegalItemData(value, m_xmlTag);
    }
    // With a value list the binary form is the position in the list, whatever the value type, and
    // the transform is not applied.
    if (!m_valueList.isEmpty())
        return indexOfValue(value.toString());

    switch (m_valueType) {
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::Int:
    case QMetaType::Double: {
        bool ok = false;
        const double number = value.toDouble(&ok);
        // With factor 10 and offset 5, 1.25 becomes 17.5 and rounds to 18; variantFromBinaryValue
        // turns 18 back into 1.3.
        const double scaled = number * m_transformFactor + m_transformOffset;
        if (!ok || std::isnan(scaled))
            throw IllegalItemData(value, m_xmlTag);
        return roundToBinary(scaled);
    }
    case QMetaType::QColor:
        // The alpha byte is always set to opaque, so transparency is lost and the int is negative.
        return int(value.value<QColor>().rgb());
    default:
        throw IllegalItemData(value, m_xmlTag);
    }
}

QVariant TreeItemDescription::variantFromBinaryValue(int binary) const
{
    if (m_valueList.isEmpty() || isEnum()) {
        switch (m_valueType) {
        case QMetaType::Bool:
            return binary != 0;
        case QMetaType::Int:
        case QMetaType::Double:
            // Yields a double even for an Int type, as the inverse need not be whole. The factor
            // must not be zero.
            return (double(binary) - m_transformOffset) / m_transformFactor;
        case QMetaType::QColor:
            return QColor::fromRgb(QRgb(binary));
        case EnumType:
            return binary;
        default:
            qCWarning(lcTree).noquote() << "variantFromBinaryValue: Unsupported qtype:" << m_valueType;
            return QVariant();
        }
    }
    // An unknown position is logged and gives an invalid variant, whereas the opposite direction
    // throws.
    if (binary >= 0 && binary < m_valueList.size())
        return m_valueList.at(binary);
    qCCritical(lcTree).noquote() << "binaryValue" << binary << "not in list for" << m_xmlTag;
    return QVariant();
}

QVariant TreeItemDescription::normalizedValue(const QVariant &value) const
{
    if (isEnum())
        return value;

    if (!m_valueList.isEmpty()) {
        const QString text = value.toString();
        if (!m_valueList.contains(text)) {
            const auto alt = m_altValues.constFind(text);
            // With the list {off, on} and the alternative "yes" set to 1, "yes" becomes "on". An
            // alternative that points outside the list is treated as unknown, and the value comes
            // back unchanged and still invalid.
            if (alt != m_altValues.constEnd() && alt.value() >= 0 && alt.value() < m_valueList.size()) {
                const QString patched = m_valueList.at(alt.value());
                qCDebug(lcTree).noquote() << "Patching old value" << text << "->" << patched;
                return patched;
            }
            return value;
        }
    }

    // Goes by the type of the value, not the declared one: a text given for a number type stays a
    // text and is not clamped. Illegal characters are replaced, but a text that is too long is not
    // cut.
    if (value.userType() == QMetaType::QString) {
        QString text = value.toString();
        text.replace(illegalCharacters(), QStringLiteral("?"));
        return text;
    }
    // A double is clamped whatever the declared type. Other convertible values are clamped, and
    // become doubles, when the declared type is Double.
    if (value.userType() == QMetaType::Double
        || (m_valueType == QMetaType::Double && value.canConvert(QMetaType::Double)
            && value.userType() != QMetaType::QString)) {
        const double number = value.toDouble();
        // NaN has no place in an ordering, so qBound could not bring it into range. For 0 to 10,
        // NaN gives 0 and 12.5 gives 10.
        if (std::isnan(number))
            return minimum;
        return qBound(minimum, number, maximum);
    }
    return value;
}

} // namespace Pxa
