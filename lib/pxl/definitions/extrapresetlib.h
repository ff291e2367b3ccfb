#pragma once

#include <QDir>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace Pxa {
class DPreset;
class DeviceConfigRepo;
class JsonPathObject;
} // namespace Pxa

namespace Pxl {

// A set of XML presets for one DSP type and a list of models, carried by a
// speaker definition, with a versioned change log that says which files make
// up the library and what each file's MD5 is. Read whole or not at all.
class ExtraPresetLib
{
public:
    enum ChangeKind { Add = 0, Remove = 1, Replace = 2 };

    struct PresetChange
    {
        QString fnam;
        ChangeKind kind = Add;
        QString checksum;
        QString id;
        QString newId;
    };
    struct ChangelogVersion
    {
        int libVersion = 0;
        std::vector<PresetChange> changes;
        QStringList description;
    };
    struct PresetRef
    {
        QString fnam;
        QString checksum;
        QString id;
    };
    struct Changelog
    {
        std::vector<ChangelogVersion> versions;
        std::vector<PresetRef> current;
    };

    // entry: the library's object of "extra_preset_libs". Throws
    // Pxa::ConfigurationError / ConfigurationErrorJP on any fault.
    ExtraPresetLib(const Pxa::JsonPathObject &entry, const QString &archivePath,
                   const Pxa::DeviceConfigRepo *repository);
    ~ExtraPresetLib();
    ExtraPresetLib(const ExtraPresetLib &) = delete;
    ExtraPresetLib &operator=(const ExtraPresetLib &) = delete;

    int dspTypeId() const { return m_dspTypeId; }
    QSet<quint16> modelIds() const { return m_modelIds; }
    std::vector<Pxa::DPreset *> presets() const;
    // Whether every current file's MD5 matches its checksum; reads the
    // archive afresh, logs the first mismatch or unreadable file.
    bool verifyChecksums() const;
    int libVersion() const;
    QMap<int, QStringList> changelog() const;
    const std::vector<PresetRef> &currentPresets() const { return m_changelog->current; }

    // The change log of an index document; throws on the faults of its
    // versions and changes.
    static Changelog readChangelog(const Pxa::JsonPathObject &index);

private:
    QString entryName(const QString &fnam) const;

    int m_dspTypeId = 0;
    QSet<quint16> m_modelIds;
    QString m_archivePath;
    QDir m_indexDir;
    std::unique_ptr<Changelog> m_changelog;
    std::vector<std::unique_ptr<Pxa::DPreset>> m_presets;
};

} // namespace Pxl
