/*
 * Turns a preset into an XML document on a device, in a byte array or in a file. writeDocument()
 * opens the document element, recurses through the item tree with writeItem() and ends with the
 * routing connections; toBytes() runs it into memory, and the file functions save those bytes. The
 * steps share the stream writer and m_depth. The preset is borrowed and must outlive the writer.
 */
#include "pxa/xmlpreset/xmlpresetwriter.h"

#include <QBuffer>
#include <QtDebug>

#include "pxa/core/savefiles.h"
#include "pxa/xmlpreset/xmlpreseterrors.h"
#include "pxa/core/logcategories.h"
#include "pxa/preset/dpreset.h"
#include "pxa/preset/routingmatrix.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/treeitem.h"

namespace Pxa {

namespace {
const int kIndent = 4;
}

XmlPresetWriter::XmlPresetWriter(const DPreset *preset)
    : m_preset(preset)
{
}

void XmlPresetWriter::writeDocument(QIODevice *device)
{
    m_xml.setDevice(device);
    m_xml.setAutoFormatting(true);
    m_xml.setAutoFormattingIndent(kIndent);
    m_xml.writeStartDocument();
    m_depth = 0;
    m_xml.writeStartElement(QStringLiteral("configuration"));
    // The stream writer takes attributes only right after a start tag, so this comes before the
    // first child.
    m_xml.writeAttribute(QStringLiteral("preset-type-id"), QString::number(m_preset->presetTypeId()));
    m_depth = 1;
    for (const TreeItem *child : m_preset->root()->children())
        writeItem(child);
    if (m_preset->description()->hasRoutingMatrix())
        writeRoutingConnections();
    m_xml.writeEndElement();
    m_xml.writeEndDocument();
    // Detaches the writer, since toBytes() passes a buffer that is gone once it returns.
    m_xml.setDevice(nullptr);
}

QByteArray XmlPresetWriter::toBytes()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    writeDocument(&buffer);
    buffer.close();
    return bytes;
}

void XmlPresetWriter::writeItem(const TreeItem *item)
{
    m_xml.writeStartElement(item->xmlTag());
    const QString text = item->valueToString();
    if (!text.isEmpty()) {
        // Automatic formatting leaves text alone, so the value is put on its own line here: at
        // depth 1 it gets 8 spaces and the end tag 4. These line breaks and spaces become part of
        // the element's text.
        const QString indent(m_depth * kIndent, QLatin1Char(' '));
        m_xml.writeCharacters(QLatin1Char('\n') + indent + QString(kIndent, QLatin1Char(' ')) + text
                              + QLatin1Char('\n') + indent);
    }
    for (const TreeItem *child : item->children()) {
        ++m_depth;
        writeItem(child);
        m_depth = qMax(0, m_depth - 1);
    }
    m_xml.writeEndElement();
}

void XmlPresetWriter::writeRoutingConnections()
{
    const RoutingMatrix *matrix = m_preset->routingMatrix();
    for (int i = 0; i < matrix->inputCount(); ++i) {
        // Inactive pairs are written too, so 2 inputs and 3 outputs give 6 elements. Numbering
        // starts at 1 in the document and at 0 in the matrix.
        for (int j = 0; j < matrix->outputCount(); ++j) {
            const RoutingItem entry = matrix->entry(i, j);
            m_xml.writeStartElement(QStringLiteral("routing-connection"));
            m_xml.writeTextElement(QStringLiteral("routing-input"), QString::number(i + 1));
            m_xml.writeTextElement(QStringLiteral("routing-output"), QString::number(j + 1));
            // Six significant digits are kept: -3.1234567 becomes -3.12346.
            m_xml.writeTextElement(QStringLiteral("routing-gain"), QString::number(entry.gain, 'g', 6));
            m_xml.writeTextElement(QStringLiteral("routing-delay"), QString::number(entry.delay, 'g', 6));
            m_xml.writeTextElement(QStringLiteral("routing-active"), QString::number(entry.active ? 1 : 0));
            m_xml.writeTextElement(QStringLiteral("routing-exclude"), QString::number(entry.exclude ? 1 : 0));
            m_xml.writeEndElement();
        }
    }
}

bool XmlPresetWriter::writeFile(const QString &fileName, QString *error)
{
    QString reason;
    // A write the disk cuts short shows only when the buffer is flushed.
    if (!writeWholeFile(fileName, toBytes(), &reason)) {
        qCDebug(lcXmlPreset).noquote() << QStringLiteral("Error while creating file %1: %2").arg(fileName, reason);
        if (error)
            *error = reason;
        return false;
    }
    return true;
}

QByteArray presetToXmlBytes(const DPreset *preset)
{
    return XmlPresetWriter(preset).toBytes();
}

void writePresetXml(const DPreset *preset, const QString &fileName)
{
    XmlPresetWriter writer(preset);
    // The exception is given just the file name; the reason goes to the debug log.
    if (!writer.writeFile(fileName))
        throw PresetSaveFailed(fileName);
}

} // namespace Pxa
