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

    // The first value read that its item's description does not allow, as
    // "<address>: <reason>": a number that is not finite or lies outside its
    // range, a text that is no value of the item's type ("loud" for a whole
    // number), a text longer than its maximum, an enumeration text that is
    // none of its values, a vector element that is not finite or outside the
    // range; empty when every value fits. The values are set as far as they
    // read (stored presets keep what they hold); readers of outside files
    // refuse such a document.
    const QString &firstRefusedValue() const { return m_firstRefused; }

    // A text from a document as a refusal shows it: quoted, a long one by its start.
    static QString shownText(const QString &text);

private:
    TreeItem *readSubTree(const PresetDescription *description);
    TreeItem *readDevice(const PresetDescription *description);
    void readItems(TreeItem *item, const PresetDescription *description);
    QVariant readValue(const TreeItem *target);
    void readRoutingConnection();
    // Why a text that did not convert to the item's type is refused.
    static QString typeRefusal(const TreeItemDescription &description, const QString &text);
    void noteRefused(const TreeItem *target, const QString &reason);

    QXmlStreamReader m_xml;
    int m_presetTypeId = NotRead;
    QList<RoutingConnection> m_connections;
    QString m_firstRefused;
};

// A new preset without parent read from the device, or null.
DPreset *readPresetXml(QIODevice *device, const DeviceConfigRepo *repository);
DPreset *readPresetXmlWithParent(QIODevice *device, const DeviceConfigRepo *repository, QObject *parent);
// Null when the file does not exist.
DPreset *readPresetXmlFile(const QString &fileName, const DeviceConfigRepo *repository);

// The readers of presets that come from outside (a user's preset file, a
// preset library, a preset of another project or of a device definition): as
// above, but a document is checked whole against its preset description and
// one that holds a value the description does not allow is refused too
// (null); *outOfRange (when given) names the first such value
// (XmlPresetReader::firstRefusedValue); it stays empty when the document did
// not read at all.
DPreset *readOutsidePresetXml(QIODevice *device, const DeviceConfigRepo *repository, QString *outOfRange);
DPreset *readOutsidePresetXmlFile(const QString &fileName, const DeviceConfigRepo *repository, QString *outOfRange);
// Why a preset description refuses a value for an item it describes (the
// reasons of XmlPresetReader::firstRefusedValue, without the address); empty
// when the value fits.
QString refusalOfValue(const TreeItemDescription &description, const QVariant &value);

// The program's text for a preset file that is refused: "The preset file
// <path> could not be read.", followed on a line of its own by the refused
// value when there was one.
QString unreadablePresetFileText(const QString &path, const QString &outOfRange);

} // namespace Pxa
