/*
 * Turns a device configuration in XML into a preset description: it finds the configuration
 * element, then hands its child elements to helpers that fill the description. A helper consumes
 * its element up to the end tag, so the calling loop goes on with the next sibling. Order in the
 * file matters: inherit comes before item definitions, and items come before the families that
 * connect them. Base descriptions live in the reader, which must outlast the use of the pointers
 * it gives out. Broken XML and bad numbers throw PresetDescriptionError.
 */
#include "pxa/tree/presetdescriptionreader.h"

#include <QDebug>
#include <QFile>
#include <QXmlStreamReader>

#include "pxa/tree/treeerrors.h"
#include "pxa/core/logcategories.h"
#include "pxa/tree/floatvector.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/treeitemdescription.h"

namespace Pxa {

namespace {

// Leaves the stream on the element's end tag, as the readNextStartElement loops need. Text of
// nested elements is joined in rather than raising an error.
QString elementText(QXmlStreamReader &xml)
{
    return xml.readElementText(QXmlStreamReader::IncludeChildElements);
}

// The whole trimmed text has to be a number: " 12 " gives 12, while "12.5" or an empty text
// throws.
int toInt(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw PresetDescriptionError(QStringLiteral("xmlread"), QStringLiteral("readInt failed on: %1").arg(text));
    return value;
}

double toDouble(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok)
        throw PresetDescriptionError(QStringLiteral("xmlread"), QStringLiteral("readDouble failed on: %1").arg(text));
    return value;
}

// The value types a tree item can hold, by the names the configuration files use.
// Any other registered type is unknown here: its default value may need more of
// Qt than the program has started.
int valueTypeOfName(const QString &name)
{
    static const QHash<QString, int> types{
        {QStringLiteral("void"), QMetaType::Void},
        {QStringLiteral("bool"), QMetaType::Bool},
        {QStringLiteral("int"), QMetaType::Int},
        {QStringLiteral("double"), QMetaType::Double},
        {QStringLiteral("QString"), QMetaType::QString},
        {QStringLiteral("QColor"), QMetaType::QColor},
    };
    // This id is assigned when the type is registered, so it is asked for here instead of standing
    // in the table of built-in ids.
    if (name == QLatin1String("FloatVector"))
        return floatVectorTypeId();
    return types.value(name, QMetaType::UnknownType);
}

void throwXmlError(const QXmlStreamReader &xml)
{
    throw PresetDescriptionError(QStringLiteral("xmlreader"), xml.errorString());
}

} // namespace

PresetDescriptionReader::PresetDescriptionReader()
{
    floatVectorTypeId();
}

PresetDescriptionReader::~PresetDescriptionReader() = default;

const PresetDescription *PresetDescriptionReader::baseDescription(const QString &name) const
{
    const auto it = m_bases.find(name);
    return it == m_bases.end() ? nullptr : it->second.get();
}

// The name is known only after the file has been read, so a duplicate is parsed in full and then
// dropped. If reading throws, nothing is registered.
void PresetDescriptionReader::readBaseFile(const QString &path)
{
    auto description = std::make_unique<PresetDescription>(nullptr);
    readFile(path, description.get());
    const QString name = description->name();
    if (m_bases.find(name) == m_bases.end())
        m_bases[name] = std::move(description);
}

void PresetDescriptionReader::readFile(const QString &path, PresetDescription *description)
{
    qCDebug(lcTree).noquote() << "Reading" << path << "...";
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PresetDescriptionError(path, QStringLiteral("Could not open"));
    read(&file, description);
}

// When this throws, the description keeps whatever was read up to that point.
void PresetDescriptionReader::read(QIODevice *device, PresetDescription *description)
{
    QXmlStreamReader xml(device);
    bool found = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.hasError())
            throwXmlError(xml);
        // Accepts the first configuration element at any depth and in any letter case; whatever
        // comes before it is passed over.
        if (xml.isStartElement()
            && xml.name().compare(QLatin1String("configuration"), Qt::CaseInsensitive) == 0) {
            found = true;
            break;
        }
    }
    if (!found) {
        if (xml.hasError())
            throwXmlError(xml);
        throw PresetDescriptionError(QStringLiteral("xmlreader"), QStringLiteral("No configuration element found."));
    }

    // Set before the children are read, because errors raised further down report the description
    // by this name.
    description->setName(xml.attributes().value(QLatin1String("name")).toString());

    while (xml.readNextStartElement()) {
        const QString name = xml.name().toString();
        if (name == QLatin1String("inherit")) {
            const QString baseName = elementText(xml).trimmed();
            const PresetDescription *base = baseDescription(baseName);
            if (!base)
                throw PresetDescriptionError(description->name(),
                                             QStringLiteral("Base %1 not available").arg(baseName));
            // Throws if items are already defined. It also overwrites the root tag and the routing
            // matrix flag, so those elements only take lasting effect after inherit.
            description->inheritFrom(base);
        } else if (name == QLatin1String("root-item")) {
            description->setRootTag(elementText(xml).trimmed());
        } else if (name == QLatin1String("routing-matrix")) {
            description->setHasRoutingMatrix(elementText(xml).startsWith(QLatin1String("true")));
        } else if (name == QLatin1String("tree-item-properties")) {
            readTreeItemProperties(xml, description);
        } else if (name == QLatin1String("family")) {
            readFamily(xml, description);
        } else {
            skipElement(xml);
        }
    }
    // The loop ends in the same way at the closing tag and on an XML error, also one met inside a
    // helper, so the two are told apart here.
    if (xml.hasError())
        throwXmlError(xml);
}

// Works in two phases. Until name, xml-tag and type are all known, only these three are taken, in
// any order, and other elements are skipped. Then the item is created and the rest goes straight
// into it. A min placed before the type is therefore lost, while one after it is stored.
void PresetDescriptionReader::readTreeItemProperties(QXmlStreamReader &xml, PresetDescription *description)
{
    QString itemName;
    QString xmlTag;
    int type = 0;
    // Needed beside type, because an unknown type name gives UnknownType, which is 0 like the
    // starting value.
    bool typeResolved = false;
    TreeItemDescription *item = nullptr;

    while (xml.readNextStartElement()) {
        const QString name = xml.name().toString();
        if (!item) {
            if (name == QLatin1String("name")) {
                itemName = elementText(xml).trimmed();
            } else if (name == QLatin1String("xml-tag")) {
                xmlTag = elementText(xml).trimmed();
            } else if (name == QLatin1String("type")) {
                const QString typeName = elementText(xml).trimmed();
                if (typeName == QLatin1String("enum")) {
                    type = TreeItemDescription::EnumType;
                } else {
                    type = valueTypeOfName(typeName);
                    // Not fatal: the item is still created with this type, and a default-value for
                    // it ends in the fallback branch of readData.
                    if (type == QMetaType::UnknownType)
                        qCCritical(lcTree).noquote() << "Unknown type in Config file:" << typeName;
                }
                typeResolved = true;
            } else {
                skipElement(xml);
            }
            // Adding the item throws if the tag is already defined, inherited tags included.
            if (!itemName.isEmpty() && !xmlTag.isEmpty() && typeResolved)
                item = description->addItemDescription(itemName, xmlTag, type);
            continue;
        }

        if (name == QLatin1String("unit")) {
            item->setUnit(elementText(xml).trimmed());
        } else if (name == QLatin1String("min")) {
            item->minimum = toDouble(elementText(xml));
        } else if (name == QLatin1String("max")) {
            item->maximum = toDouble(elementText(xml));
        } else if (name == QLatin1String("default-value")) {
            // The type is fixed by now, so the text can be read in the form the item needs.
            item->setDefaultValue(readData(xml, item->valueType()));
        } else if (name == QLatin1String("value-list")) {
            readValueList(xml, item);
        } else if (name == QLatin1String("transform-factor")) {
            item->setTransformFactor(toDouble(elementText(xml)));
        } else if (name == QLatin1String("transform-offset")) {
            item->setTransformOffset(toInt(elementText(xml)));
        } else {
            skipElement(xml);
        }
    }
}

// Converts the element's text by the item's type. Types without a text form here, such as
// FloatVector or QColor, are logged and give an invalid QVariant.
QVariant PresetDescriptionReader::readData(QXmlStreamReader &xml, int type)
{
    const QString elementName = xml.name().toString();
    const QString text = elementText(xml);
    switch (type) {
    case QMetaType::Bool:
        return text.startsWith(QLatin1String("true"));
    case QMetaType::Int:
        return toInt(text);
    case QMetaType::Double:
        return toDouble(text);
    case QMetaType::QString:
    case TreeItemDescription::EnumType:
        // An enum default stays a text; it is not turned into an index into the value list.
        return text.trimmed();
    default:
        qCCritical(lcTree).noquote() << "readData called for unsupported type" << type << ":" << elementName;
        return QVariant();
    }
}

// Collects the values in file order; their positions are the indexes that alternative names refer
// to.
void PresetDescriptionReader::readValueList(QXmlStreamReader &xml, TreeItemDescription *item)
{
    QStringList values;
    QHash<QString, int> altValues;
    while (xml.readNextStartElement()) {
        const QString name = xml.name().toString();
        // Matches by prefix, so numbered elements such as value1 count too.
        if (name.startsWith(QLatin1String("value"))) {
            values.append(elementText(xml).trimmed());
        } else if (name.startsWith(QLatin1String("alt-value"))) {
            const QString text = elementText(xml).trimmed();
            if (values.isEmpty())
                throw PresetDescriptionError(
                    QStringLiteral("xmlread"),
                    QStringLiteral("Error in config file: <alt-value> %1 of %2 defined before any value.")
                        .arg(text, item->xmlTag()));
            // An alternative name belongs to the value last read: after the values A and B it maps
            // to 2 - 1 = 1, the index of B.
            altValues.insert(text, values.size() - 1);
        } else {
            // Reading the text also moves the stream past the element, so the loop can go on.
            const QString text = elementText(xml);
            qCCritical(lcTree).noquote() << "Unknown element in value list:" << name << text << "Ignoring.";
        }
    }
    // An empty list leaves the item's value list as it was.
    if (!values.isEmpty())
        item->setValueList(values, altValues);
}

// Connects each child to the parent named last before it. Both tags must already have item
// descriptions, defined earlier in the file or inherited, or connectChild throws.
void PresetDescriptionReader::readFamily(QXmlStreamReader &xml, PresetDescription *description)
{
    QString parentTag;
    while (xml.readNextStartElement()) {
        const QString name = xml.name().toString();
        if (name == QLatin1String("parent")) {
            parentTag = elementText(xml).trimmed();
        } else if (name == QLatin1String("child")) {
            if (parentTag.isEmpty())
                throw PresetDescriptionError(
                    description->name(),
                    QStringLiteral("Error in config file: <child> in <family> defined before <parent>."));
            QString childTag;
            // A child without limits has to occur exactly once; either limit can be given alone.
            int minCount = 1;
            int maxCount = 1;
            while (xml.readNextStartElement()) {
                const QString childName = xml.name().toString();
                if (childName == QLatin1String("xml-tag"))
                    childTag = elementText(xml).trimmed();
                else if (childName == QLatin1String("min-elements"))
                    minCount = toInt(elementText(xml));
                else if (childName == QLatin1String("max-elements"))
                    maxCount = toInt(elementText(xml));
                else
                    skipElement(xml);
            }
            if (childTag.isEmpty())
                throw PresetDescriptionError(
                    description->name(),
                    QStringLiteral("Error in config file: <child> of %1 has no <xml-tag>.").arg(parentTag));
            description->connectChild(parentTag, childTag, minCount, maxCount);
        } else if (name == QLatin1String("helper")) {
            // A known element that carries nothing for the schema, so it is skipped without the
            // warning below.
            skipElement(xml);
        } else {
            qCWarning(lcTree).noquote() << "Unknown element tag in family:" << name;
            skipElement(xml);
        }
    }
}

void PresetDescriptionReader::skipElement(QXmlStreamReader &xml)
{
    xml.skipCurrentElement();
}

} // namespace Pxa
