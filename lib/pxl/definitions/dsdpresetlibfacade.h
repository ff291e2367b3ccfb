#pragma once

#include <QByteArray>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QVector>

#include <memory>
#include <optional>
#include <vector>

#include "pxa/core/exception.h"
#include "pxa/presetlist/presetinfolist.h"
#include "pxa/presetlist/xoverpresetinfolist.h"

namespace Pxa {
class DPreset;
class DeviceIdentity;
} // namespace Pxa

namespace Pxl {

class ExtraPresetLib;
class SpeakerLibrary;

// A preset library that does not fit the device or the installed speaker
// definitions; nothing has been sent when it is thrown.
class InconsistentPresetLibError : public Pxa::Exception
{
public:
    explicit InconsistentPresetLibError(const QString &text);
};

class InconsistentPresetLibErrorMissingPreset : public InconsistentPresetLibError
{
public:
    explicit InconsistentPresetLibErrorMissingPreset(const QString &keyText);
};

class InconsistentPresetLibErrorWrongSignature : public InconsistentPresetLibError
{
public:
    explicit InconsistentPresetLibErrorWrongSignature(const QString &keyText);
};

class TooManyPresetsError : public InconsistentPresetLibError
{
public:
    TooManyPresetsError();
};

// Qualified product line, ".", component, ".", preset id.
QString presetKeyText(const Pxa::XoverPresetInfoList::Key &key);

// The device indexes of a list of presets in the reserved banks: the first
// goes to index 1 of bank 16, bank 16 holds indexes 1 to 254 and every
// further bank indexes 0 to 254. The reserved banks end at bank 31: a list
// that does not fit throws TooManyPresetsError.
QVector<Pxa::PresetInfoList::Index> assignPresetIndexes(int count, bool up);

// The indexes in the ordinary banks (0 to 15) at which the device lists a
// preset of one of the keys with at least one channel, in key order.
QVector<Pxa::PresetInfoList::Index> deviceIndexesOfKeys(const Pxa::XoverPresetInfoList &deviceList,
                                                        const QVector<Pxa::XoverPresetInfoList::Key> &keys);

// The preset library of one speaker definition or preset-library file (a
// .plib, read as a speaker definition), checked against the installed
// speaker definitions and assembled for the upload to a second-generation
// amplifier.
//
// Lookups of the definition (its summary, crossover preset-library
// description and extra preset libraries) go to the working library: the
// owned library when there is one, else the installed library. Presets named
// by the description are always resolved in the installed library.
class DsdPresetLibFacade : public QObject
{
    Q_OBJECT
public:
    using PresetAt = QPair<const Pxa::DPreset *, Pxa::PresetInfoList::Index>;

    // What the upload request sends. The presets are owned by the libraries
    // and live as long as the facade and the installed library.
    struct UploadContent
    {
        // First the extra library's presets (up 1), then those the
        // description names (up 0).
        QVector<PresetAt> presets;
        QVector<Pxa::PresetInfoList::Index> replacedIndexes;
        // 4, the low byte of the definition's version, 0, 0.
        QByteArray libraryWord;
        QByteArray manufacturerBlock;

        // The library word read little-endian, as the upload request takes it.
        quint32 libraryWordValue() const;
        // The image that follows the library word: the manufacturer table,
        // and a table without manufacturers when there is none (a device
        // refuses a library image without the table's head).
        QByteArray libraryImage() const;
    };

    // The installed library is not owned; ownedLibrary (may be null) is.
    DsdPresetLibFacade(SpeakerLibrary *installedLibrary, const QString &definitionId,
                       std::unique_ptr<SpeakerLibrary> ownedLibrary = nullptr, QObject *parent = nullptr);
    ~DsdPresetLibFacade() override;

    QString definitionId() const { return m_definitionId; }
    SpeakerLibrary *workingLibrary() const;
    SpeakerLibrary *installedLibrary() const;

    // The extra preset library for a device of that identity, or null.
    ExtraPresetLib *extraPresetLibFor(const Pxa::DeviceIdentity &identity) const;
    // The definition's version while the working library holds it.
    std::optional<int> presetLibVersion() const;
    // Whether every extra preset library's files match their digests and
    // its version is its definition's.
    bool verifyExtraPresetLibs() const;
    // Whether the installed definitions provide every signature the
    // description requires, one installed definition per listed signature.
    bool requiredSignaturesInstalled() const;
    // The presets the description names, resolved in the installed library
    // and checked against the description's signatures; throws
    // InconsistentPresetLibErrorMissingPreset / ...WrongSignature.
    std::vector<const Pxa::DPreset *> checkedPresets() const;
    // The library for one device, given the crossover preset list the device
    // reports and its identity. Throws the InconsistentPresetLibError family
    // (also when no extra preset library fits the device) and
    // std::runtime_error when the working library lacks the definition.
    UploadContent buildPresetLibForUpload(const Pxa::XoverPresetInfoList &deviceList,
                                          const Pxa::DeviceIdentity &identity) const;

private:
    std::unique_ptr<SpeakerLibrary> m_owned;
    QString m_definitionId;
    QPointer<SpeakerLibrary> m_installed;
};

} // namespace Pxl
