#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QXmlStreamReader>

class QIODevice;
class QObject;

namespace Pxa {

class DeviceConfigRepo;
class DPreset;
class PresetDescription;
class TreeItem;
class TreeItemDescription;

// One routing connection as read from the document, held until the tree is
// in place. Input and output are 1-based, -1 when absent.
struct RoutingConnection
{
    int input = -1;
    int output = -1;
    bool active = false;
    bool exclude = false;
    double gain = 0.0;
    double delay = 0.0;
};

// Reads one XML preset document into a preset.
class XmlPresetReader
{
public:
    // Preset type id states before a valid id is read.
    static constexpr int NotRead = -3;
    static constexpr int DeviceOpen = -2;
    static constexpr int NoTypeId = -1;

    XmlPresetReader() = default;

    // Opens the device and reads up to the document element; afterwards
    // presetTypeId() tells what was found.
    void readHeader(QIODevice *device);
    int presetTypeId() const { return m_presetTypeId; }

    // Reads the rest of the document into the preset; false when it fails.
    bool readInto(DPreset *preset);

    // The first number read that is not finite or lies outside its item's
    // range, as "<address>: <value> is outside <minimum> to <maximum>"; empty
    // when every number fits. The value itself is set as read (stored presets
    // keep what they hold); readers of outside files refuse such a document.
    const QString &firstValueOutOfRange() const { return m_firstOutOfRange; }

private:
    TreeItem *readSubTree(const PresetDescription *description);
    TreeItem *readDevice(const PresetDescription *description);
    void readItems(TreeItem *item, const PresetDescription *description);
    QVariant readValue(const TreeItemDescription *description);
    void readRoutingConnection();
    void noteOutOfRange(const TreeItem *target, const QVariant &value);

    QXmlStreamReader m_xml;
    int m_presetTypeId = NotRead;
    QList<RoutingConnection> m_connections;
    QString m_firstOutOfRange;
};

// A new preset without parent read from the device, or null.
DPreset *readPresetXml(QIODevice *device, const DeviceConfigRepo *repository);
DPreset *readPresetXmlWithParent(QIODevice *device, const DeviceConfigRepo *repository, QObject *parent);
// Null when the file does not exist.
DPreset *readPresetXmlFile(const QString &fileName, const DeviceConfigRepo *repository);

// The readers of presets that come from outside (a user's preset file, a
// preset library): as above, but a document that holds a number outside its
// item's range is refused too (null), and *outOfRange (when given) names the
// first such value; it stays empty when the document did not read at all.
DPreset *readOutsidePresetXml(QIODevice *device, const DeviceConfigRepo *repository, QString *outOfRange);
DPreset *readOutsidePresetXmlFile(const QString &fileName, const DeviceConfigRepo *repository, QString *outOfRange);
// The program's text for a preset file that is refused: "The preset file
// <path> could not be read.", followed on a line of its own by the value out
// of range when there was one.
QString unreadablePresetFileText(const QString &path, const QString &outOfRange);

} // namespace Pxa
