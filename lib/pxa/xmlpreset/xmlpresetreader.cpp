#include "pxa/xmlpreset/xmlpresetreader.h"

#include <QColor>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QtDebug>

#include <cmath>
#include <memory>

#include "pxa/tree/treeerrors.h"
#include "pxa/xmlpreset/xmlpreseterrors.h"
#include "pxa/core/logcategories.h"
#include "pxa/preset/dpreset.h"
#include "pxa/preset/routingmatrix.h"
#include "pxa/repo/deviceconfigrepo.h"
#include "pxa/tree/floatvector.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"

namespace Pxa {

namespace {

int parseInt(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        throw ParsingError(text);
    return value;
}

double parseDouble(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok)
        throw ParsingError(text);
    return value;
}

} // namespace

void XmlPresetReader::readHeader(QIODevice *device)
{
    m_presetTypeId = NotRead;
    m_connections.clear();
    m_firstRefused.clear();
    const bool open = device->isOpen() ? device->isReadable() : device->open(QIODevice::ReadOnly);
    if (!open) {
        qCWarning(lcXmlPreset).noquote() << "Failed to open inputStream for reading:" << device->errorString();
        return;
    }
    m_presetTypeId = DeviceOpen;
    if (!device->isSequential())
        device->seek(0);
    m_xml.setDevice(device);
    while (!m_xml.atEnd()) {
        m_xml.readNext();
        if (m_xml.hasError())
            return;
        if (m_xml.isStartElement()) {
            const QString name = m_xml.name().toString();
            if (name.compare(QLatin1String("configuration"), Qt::CaseInsensitive) == 0
                || name.compare(QLatin1String("subtree"), Qt::CaseInsensitive) == 0) {
                bool ok = false;
                const int id = m_xml.attributes().value(QLatin1String("preset-type-id")).toString().toInt(&ok, 10);
                m_presetTypeId = ok ? id : NoTypeId;
                return;
            }
        }
    }
}

bool XmlPresetReader::readInto(DPreset *preset)
{
    TreeItem *item = readSubTree(preset->description());
    if (!item)
        return false;
    preset->routingMatrix()->resize(item->childCount(QStringLiteral("input")), item->childCount(QStringLiteral("output")));
    preset->setPresetTypeId(m_presetTypeId);
    preset->replaceDevice(item);
    for (const RoutingConnection &c : qAsConst(m_connections)) {
        if (!preset->routingMatrix()->setEntry(c.input - 1, c.output - 1, c.gain, c.delay, c.active, c.exclude))
            qCCritical(lcXmlPreset) << "Failed to write data to RoutingModel";
    }
    return true;
}

TreeItem *XmlPresetReader::readSubTree(const PresetDescription *description)
{
    std::unique_ptr<TreeItem> item;
    try {
        item.reset(readDevice(description));
    } catch (const TreeItemError &e) {
        qCWarning(lcXmlPreset).noquote() << "Failed to readSubTree (Pxa::TreeItemError):" << e.message();
        return nullptr;
    } catch (const ParsingError &e) {
        // A routing connection with a number that does not convert.
        qCWarning(lcXmlPreset).noquote() << "Failed to readSubTree (Pxa::ParsingError):" << QString::fromUtf8(e.what());
        return nullptr;
    }
    if (m_xml.hasError()) {
        qCWarning(lcXmlPreset).noquote() << "Failed to readSubTree:" << m_xml.errorString();
        return nullptr;
    }
    return item.release();
}

TreeItem *XmlPresetReader::readDevice(const PresetDescription *description)
{
    if (m_presetTypeId == DeviceOpen || m_presetTypeId == NotRead)
        return nullptr;
    const TreeItemDescription *rootDescription = description->itemDescription(description->rootTag());
    std::unique_ptr<TreeItem> item;
    while (m_xml.readNextStartElement()) {
        const QString tag = m_xml.name().toString();
        if (tag == QLatin1String("routing-connection")) {
            readRoutingConnection();
            continue;
        }
        const TreeItemDescription *itemDescription = description->itemDescription(tag);
        // Only a child that the root may hold stands for the device.
        if (!itemDescription || !rootDescription || !rootDescription->allowsChild(tag))
            return nullptr;
        if (item) {
            qCWarning(lcXmlPreset) << "There seems to be more than one device defined in the file. Cannot parse.";
            return nullptr;
        }
        item.reset(new TreeItem(itemDescription, false, nullptr));
        readItems(item.get(), description);
    }
    return item.release();
}

void XmlPresetReader::readItems(TreeItem *item, const PresetDescription *description)
{
    QHash<QString, int> occurrences;
    while (m_xml.readNextStartElement()) {
        const QString tag = m_xml.name().toString();
        const int n = ++occurrences[tag];
        const TreeItemDescription *childDescription = description->itemDescription(tag);
        if (!childDescription) {
            m_xml.skipCurrentElement();
            continue;
        }
        TreeItem *target = item->childCount(tag) >= n ? item->child(tag, n - 1) : item->addChild(tag);
        if (!target->description()->childSpecs().empty()) {
            readItems(target, description);
            continue;
        }
        const QVariant value = readValue(target);
        if (value.isNull())
            continue;
        if (m_firstRefused.isEmpty())
            noteRefused(target, refusalOfValue(*target->description(), value));
        if (target->description()->isEnum())
            target->setValue(target->description()->indexOfValue(value.toString()));
        else
            target->setValue(value);
    }
}

QVariant XmlPresetReader::readValue(const TreeItem *target)
{
    const TreeItemDescription *description = target->description();
    const QString name = m_xml.name().toString();
    const int type = description->valueType();
    if (type == QMetaType::Void) {
        m_xml.skipCurrentElement();
        return QVariant();
    }
    const QString text = m_xml.readElementText();
    // A document that breaks off has no value here to judge: it fails whole.
    if (m_xml.hasError())
        return QVariant();
    try {
        if (type == TreeItemDescription::EnumType)
            return text.trimmed();
        if (type == QMetaType::QString) // an empty element is an empty text, not a missing value
            return QVariant(text.isNull() ? QString(QLatin1String("")) : text.trimmed());
        if (type == QMetaType::Bool) {
            const QString word = text.trimmed();
            if (word != QLatin1String("true") && word != QLatin1String("false"))
                noteRefused(target, QStringLiteral("%1 is neither true nor false").arg(shownText(text)));
            return text.contains(QLatin1String("true"));
        }
        if (type == QMetaType::Int)
            return parseInt(text);
        if (type == QMetaType::Double)
            return parseDouble(text);
        if (type == QMetaType::QColor) {
            const QColor colour(text.trimmed());
            if (!colour.isValid())
                throw ParsingError(text);
            return colour;
        }
        if (type == qMetaTypeId<FloatVector>()) {
            FloatVector vector;
            const QStringList parts = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            for (const QString &part : parts) {
                bool ok = false;
                const float f = part.toFloat(&ok);
                if (!ok) {
                    noteRefused(target, QStringLiteral("value %1 (%2) is not a number of its type")
                                            .arg(vector.size())
                                            .arg(shownText(part)));
                    throw ParsingError(part);
                }
                vector.append(f);
            }
            return QVariant::fromValue(vector);
        }
    } catch (const ParsingError &) {
        qCWarning(lcXmlPreset).noquote() << "Error while parsing item:" << name << text;
        noteRefused(target, typeRefusal(*description, text));
        return QVariant();
    }
    qCWarning(lcXmlPreset).noquote() << "Unknown data type in" << name << ":" << type;
    return QVariant();
}

QString refusalOfValue(const TreeItemDescription &description, const QVariant &value)
{
    const int type = description.valueType();
    const QString range = QStringLiteral("%1 to %2").arg(QString::number(description.minimum),
                                                           QString::number(description.maximum));
    if (type == QMetaType::Int || type == QMetaType::Double) {
        const double number = value.toDouble();
        if (std::isfinite(number) && number >= description.minimum && number <= description.maximum)
            return QString();
        return QStringLiteral("%1 is outside %2").arg(value.toString(), range);
    }
    if (type == TreeItemDescription::EnumType) {
        if (description.valueList().contains(value.toString()) || description.altValues().contains(value.toString()))
            return QString();
        return QStringLiteral("%1 is none of its values").arg(XmlPresetReader::shownText(value.toString()));
    }
    if (type == QMetaType::QString) {
        const QString text = value.toString();
        if (double(text.size()) > description.maximum)
            return QStringLiteral("a text of %1 characters is longer than %2")
                .arg(text.size())
                .arg(QString::number(description.maximum));
        if (!description.valueList().isEmpty() && !description.valueList().contains(text)
            && !description.altValues().contains(text))
            return QStringLiteral("%1 is none of its values").arg(XmlPresetReader::shownText(text));
        if (text.contains(TreeItemDescription::illegalCharacters()))
            return QStringLiteral("%1 holds characters a preset cannot hold").arg(XmlPresetReader::shownText(text));
        return QString();
    }
    if (type == qMetaTypeId<FloatVector>()) {
        const FloatVector vector = value.value<FloatVector>();
        for (int i = 0; i < vector.size(); ++i) {
            const double number = double(vector.at(i));
            if (!std::isfinite(number) || number < description.minimum || number > description.maximum)
                return QStringLiteral("value %1 (%2) is outside %3").arg(i).arg(QString::number(number), range);
        }
    }
    return QString();
}

QString XmlPresetReader::typeRefusal(const TreeItemDescription &description, const QString &text)
{
    const QString word = text.trimmed();
    bool ok = false;
    if (description.valueType() == QMetaType::Int) {
        // A whole number too large for the item is named as such.
        const qlonglong whole = word.toLongLong(&ok, 10);
        if (ok)
            return QStringLiteral("%1 is outside %2 to %3")
                .arg(QString::number(whole), QString::number(description.minimum),
                     QString::number(description.maximum));
        word.toDouble(&ok);
        if (ok)
            return QStringLiteral("%1 is not a whole number").arg(shownText(word));
    }
    if (description.valueType() == QMetaType::QColor)
        return QStringLiteral("%1 is not a colour").arg(shownText(text));
    return QStringLiteral("%1 is not a number").arg(shownText(text));
}

QString XmlPresetReader::shownText(const QString &text)
{
    // A long text is shown by its start: the refusal goes into a box.
    constexpr int shown = 40;
    const QString word = text.trimmed();
    return QLatin1Char('"') + (word.size() > shown ? word.left(shown) + QStringLiteral("...") : word)
        + QLatin1Char('"');
}

void XmlPresetReader::noteRefused(const TreeItem *target, const QString &reason)
{
    if (reason.isEmpty() || !m_firstRefused.isEmpty())
        return;
    // The item being read is the device item, the root of what is read so far.
    const TreeItem *root = target;
    while (root->parentItem())
        root = root->parentItem();
    m_firstRefused = QStringLiteral("/%1%2: %3").arg(root->xmlTag(), TIAddr::fromTreeItem(target).toString(), reason);
}

void XmlPresetReader::readRoutingConnection()
{
    RoutingConnection c;
    while (m_xml.readNextStartElement()) {
        const QString name = m_xml.name().toString();
        if (name == QLatin1String("routing-input"))
            c.input = parseInt(m_xml.readElementText());
        else if (name == QLatin1String("routing-output"))
            c.output = parseInt(m_xml.readElementText());
        else if (name == QLatin1String("routing-gain"))
            c.gain = parseDouble(m_xml.readElementText());
        else if (name == QLatin1String("routing-delay"))
            c.delay = parseDouble(m_xml.readElementText());
        else if (name == QLatin1String("routing-active"))
            c.active = parseInt(m_xml.readElementText()) != 0;
        else if (name == QLatin1String("routing-exclude"))
            c.exclude = parseInt(m_xml.readElementText()) != 0;
        else {
            qCWarning(lcXmlPreset).noquote() << "Skipping unknown element in routing matrix" << name;
            m_xml.skipCurrentElement();
        }
    }
    if (c.input < 0 && c.output < 0)
        return;
    m_connections.append(c);
}

DPreset *readPresetXml(QIODevice *device, const DeviceConfigRepo *repository)
{
    XmlPresetReader reader;
    reader.readHeader(device);
    PresetDescription *description = repository->presetDescriptionForPti(reader.presetTypeId());
    if (!description)
        return nullptr;
    auto *preset = new DPreset(description, nullptr);
    if (!reader.readInto(preset)) {
        delete preset;
        return nullptr;
    }
    return preset;
}

DPreset *readPresetXmlWithParent(QIODevice *device, const DeviceConfigRepo *repository, QObject *parent)
{
    DPreset *preset = readPresetXml(device, repository);
    if (preset)
        preset->setParent(parent);
    return preset;
}

DPreset *readPresetXmlFile(const QString &fileName, const DeviceConfigRepo *repository)
{
    if (!QFile::exists(fileName))
        return nullptr;
    QFile file(fileName);
    return readPresetXml(&file, repository);
}

DPreset *readOutsidePresetXml(QIODevice *device, const DeviceConfigRepo *repository, QString *outOfRange)
{
    if (outOfRange)
        outOfRange->clear();
    XmlPresetReader reader;
    reader.readHeader(device);
    PresetDescription *description = repository->presetDescriptionForPti(reader.presetTypeId());
    if (!description)
        return nullptr;
    std::unique_ptr<DPreset> preset(new DPreset(description, nullptr));
    const bool read = reader.readInto(preset.get());
    // A refused value is named even when it made the rest fail (a number
    // that has no stored form).
    if (!reader.firstRefusedValue().isEmpty()) {
        qCWarning(lcXmlPreset).noquote() << "Refusing a preset with a value its description does not allow:"
                                         << reader.firstRefusedValue();
        if (outOfRange)
            *outOfRange = reader.firstRefusedValue();
        return nullptr;
    }
    return read ? preset.release() : nullptr;
}

DPreset *readOutsidePresetXmlFile(const QString &fileName, const DeviceConfigRepo *repository, QString *outOfRange)
{
    if (outOfRange)
        outOfRange->clear();
    if (!QFileInfo(fileName).isFile())
        return nullptr;
    QFile file(fileName);
    return readOutsidePresetXml(&file, repository, outOfRange);
}

QString unreadablePresetFileText(const QString &path, const QString &outOfRange)
{
    QString text = QCoreApplication::translate("Pxa", "The preset file %1 could not be read.").arg(path);
    if (!outOfRange.isEmpty())
        text += QLatin1Char('\n')
            + QCoreApplication::translate("Pxa", "A value does not fit the preset's description: %1").arg(outOfRange);
    return text;
}

} // namespace Pxa
