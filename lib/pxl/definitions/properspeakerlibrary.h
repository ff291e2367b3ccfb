#pragma once

#include <QDir>
#include <QFileInfoList>
#include <QStringList>

#include <optional>

#include "pxl/definitions/speakerlibrary.h"

namespace Pxl {

// The speaker library of the running program: the definitions the user
// installed in the folder "speaker_library" of a base folder, then the ones
// shipped in "speaker_library" under ":/vendor". A definition the user
// installed wins over a shipped one of the same id.
class ProperSpeakerLibrary : public SpeakerLibrary
{
    Q_OBJECT
public:
    static const QString FolderName;
    static const QString DefaultBuiltInRoot;
    static const QString GenericPresetLibId;

    // Enters the user folder under the base folder, making it when missing;
    // throws DefinitionFolderError when it cannot be made. The built-in root
    // is ":/vendor" outside tests.
    ProperSpeakerLibrary(const QDir &baseFolder, const DCRUniversal *registry, QObject *parent = nullptr,
                         const QString &builtInRoot = DefaultBuiltInRoot);
    ~ProperSpeakerLibrary() override;

    // Reloads the library: the user's files in name order, then the built-in
    // ones.
    void scan();
    // Loads one definition file, or logs why not.
    void tryAdd(const QString &path);

    std::optional<QDir> builtInFolder() const;
    bool hasBuiltInFolder() const { return builtInFolder().has_value(); }
    // Whether the library read the definition from the built-in folder.
    bool isBuiltIn(const QString &dsdId) const;
    const QDir &userFolder() const { return m_userFolder; }

private:
    QDir m_userFolder;
    QString m_builtInRoot;
};

QStringList absoluteFilePaths(const QFileInfoList &files);

} // namespace Pxl
