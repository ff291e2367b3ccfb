#pragma once

#include <QByteArray>
#include <QString>
#include <QXmlStreamWriter>

class QIODevice;

namespace Pxa {

class DPreset;
class TreeItem;

// Writes one preset as an XML preset document: the device subtree as nested
// elements named by their xml-tags, then the routing connections.
class XmlPresetWriter
{
public:
    explicit XmlPresetWriter(const DPreset *preset);

    // Writes the whole document into an open device.
    void writeDocument(QIODevice *device);
    QByteArray toBytes();
    // Writes the document into the file; false (with a debug log, and the
    // reason in *error when given) when the file cannot be written.
    bool writeFile(const QString &fileName, QString *error = nullptr);

private:
    void writeItem(const TreeItem *item);
    void writeRoutingConnections();

    const DPreset *m_preset;
    QXmlStreamWriter m_xml;
    int m_depth = 0;
};

QByteArray presetToXmlBytes(const DPreset *preset);
// Saves the preset as an XML file; throws PresetSaveFailed when that fails.
void writePresetXml(const DPreset *preset, const QString &fileName);

} // namespace Pxa
