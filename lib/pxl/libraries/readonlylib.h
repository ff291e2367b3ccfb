#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

#include "pxa/identity/deviceidentity.h"
#include "pxa/presetlist/presetinfolist.h"

namespace Pxl {

class DeviceSpecObject;
class PresetObject;
class PresetsSystemModel;
class Scenario;

// An encoder position of a type-273 amplifier: a letter A to O (0 is A) and a
// number 01 to 15 (0 is 01).
struct LibSlot
{
    quint8 letter = 0;
    quint8 number = 0;

    // "A01" .. "O15".
    QString text() const;

    friend bool operator==(const LibSlot &a, const LibSlot &b)
    {
        return a.letter == b.letter && a.number == b.number;
    }
    friend bool operator<(const LibSlot &a, const LibSlot &b)
    {
        return a.letter != b.letter ? a.letter < b.letter : a.number < b.number;
    }
};

// The slot a preset name designates: an upper-case letter A to O, two digits
// 01 to 15, then the end or a space and anything. Null for other names.
std::optional<LibSlot> parseLibSlot(const QString &name);

// The encoder's model code of an identity: the low byte of the only model id
// of a vendor-29, type-273 identity; 255 for anything else.
quint8 readOnlyLibModelCode(const Pxa::DeviceIdentity &identity);
// "M", "MS", "MSS" for the codes 1 to 3, "dsi%1" (two hex digits) otherwise.
QString modelCodeText(quint8 modelCode);

// One preset to write into a device.
struct ReadOnlyLibUploadEntry
{
    PresetObject *preset = nullptr;
    Pxa::PresetInfoList::Index index;
    quint32 crc = 0;
    LibSlot slot;
    quint8 modelCode = 0;
};

// One encoder position and the preset it selects; a position that selects
// nothing has index 255, bank 255, crc 0 and model code 0.
struct EncoderMappingEntry
{
    quint8 index = 255;
    quint8 up = 0;
    quint8 bank = 255;
    quint8 letter = 0;
    quint8 number = 0;
    quint32 crc = 0;
    quint8 modelCode = 0;

    friend bool operator==(const EncoderMappingEntry &a, const EncoderMappingEntry &b)
    {
        return a.index == b.index && a.up == b.up && a.bank == b.bank && a.letter == b.letter
            && a.number == b.number && a.crc == b.crc && a.modelCode == b.modelCode;
    }
};

// The read-only device library of a scenario: the presets of type-273 device
// profiles whose names place them on encoder positions, checked for
// duplicates and missing positions, in the order and at the device indexes
// in which they are uploaded. A plain value computed once from the scenario;
// it points at the scenario's objects without watching them.
//
// Groups are kept in ascending order of their profile's id and the presets
// of a group in slot order, equal slots in preset row order, so that every
// run lists and uploads the same library the same way.
class ReadOnlyLib
{
public:
    struct Group
    {
        DeviceSpecObject *spec = nullptr;
        quint8 modelCode = 255;
        // Sorted by slot.
        QVector<QPair<PresetObject *, LibSlot>> presets;
        // Per slot holding two or more presets, their names joined by ", ".
        QStringList duplicates;
    };
    struct OutsideCount
    {
        DeviceSpecObject *spec = nullptr;
        int count = 0;
    };
    struct Missing
    {
        quint8 modelCode = 0;
        LibSlot slot;
    };

    ReadOnlyLib() = default;
    // From the presets the model lists (the virtual matrix preset left out).
    explicit ReadOnlyLib(const PresetsSystemModel *presets);
    explicit ReadOnlyLib(const QList<PresetObject *> &presets);

    const QVector<Group> &groups() const { return m_groups; }
    const QVector<OutsideCount> &outsideNamingConvention() const { return m_outside; }
    const QVector<Missing> &missingEncoderAssignments() const { return m_missing; }

    bool hasDuplicates() const;
    // The identity of every group's profile, one per group.
    QList<Pxa::DeviceIdentity> deviceIdentities() const;
    // Entries numbered 0..255 per bank from the first bank on, sorted by model
    // code, letter and number.
    QVector<ReadOnlyLibUploadEntry> uploadList(quint8 firstBank) const;
    QString summaryHtml(quint8 version) const;
    // "<h3>Preset Lib not valid: ...</h3>" with the duplicates; empty without.
    QString duplicatesHtml() const;

private:
    void build(const QList<PresetObject *> &presets);
    void findMissing();

    QVector<Group> m_groups;
    QVector<OutsideCount> m_outside;
    QVector<Missing> m_missing;
};

// The library version named in a scenario description ("version: 12", any
// case); 0 without one or for digits beyond 32 bits; cut to the low byte.
quint8 readOnlyLibVersion(const QString &description);
quint8 readOnlyLibVersion(Scenario *scenario);

// The 675 positions (model codes 1 to 3, letters A to O, numbers 01 to 15)
// resolved over a sorted upload list.
QVector<EncoderMappingEntry> buildEncoderMapping(const QVector<ReadOnlyLibUploadEntry> &uploadList);
// Each position as its 6-byte record: index, bank, crc little-endian.
QByteArray encoderMappingBytes(const QVector<ReadOnlyLibUploadEntry> &uploadList);
QByteArray encoderMappingBytes(const QVector<EncoderMappingEntry> &mapping);
// Records read back from a device, positions rebuilt from their order.
QVector<EncoderMappingEntry> encoderMappingFromRecords(const QVector<QByteArray> &records);

} // namespace Pxl
