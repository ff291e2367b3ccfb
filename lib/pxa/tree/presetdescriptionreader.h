#pragma once

#include <QMap>
#include <QString>
#include <QVariant>

#include <map>
#include <memory>

class QIODevice;
class QXmlStreamReader;

namespace Pxa {

class PresetDescription;
class TreeItemDescription;

// Reads device configuration files (.fax) into preset descriptions. One reader
// serves one loading run: base files first (kept by the reader under their
// configuration names for "inherit"), then the files that build on them.
class PresetDescriptionReader
{
public:
    PresetDescriptionReader();
    ~PresetDescriptionReader();
    PresetDescriptionReader(const PresetDescriptionReader &) = delete;
    PresetDescriptionReader &operator=(const PresetDescriptionReader &) = delete;

    // Reads a base configuration and keeps it under its name; a name read before
    // keeps its first description.
    void readBaseFile(const QString &path);
    // Reads a configuration into a description owned by the caller.
    void readFile(const QString &path, PresetDescription *description);
    void read(QIODevice *device, PresetDescription *description);

    // The base description registered under a configuration name, or null.
    const PresetDescription *baseDescription(const QString &name) const;

private:
    void readTreeItemProperties(QXmlStreamReader &xml, PresetDescription *description);
    void readFamily(QXmlStreamReader &xml, PresetDescription *description);
    void readValueList(QXmlStreamReader &xml, TreeItemDescription *item);
    QVariant readData(QXmlStreamReader &xml, int type);
    static void skipElement(QXmlStreamReader &xml);

    std::map<QString, std::unique_ptr<PresetDescription>> m_bases;
};

} // namespace Pxa
