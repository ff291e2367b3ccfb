#pragma once

#include <QByteArray>
#include <QDebug>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QValidator>
#include <QVector>

namespace Pxa {

class ByteReader;

// The presets a device reports: one list of entries per component.
class PresetInfoList
{
public:
    // Position of a preset on a device: slot (0 to 254 per bank), user-preset
    // flag and bank. Slots without the flag sort first, then by bank and slot.
    struct Index
    {
        quint8 index = 0;
        bool up = false;
        quint8 bank = 0;

        Index() = default;
        Index(quint8 index_, bool up_, quint8 bank_) : index(index_), up(up_), bank(bank_) {}

        bool operator==(const Index &o) const { return index == o.index && up == o.up && bank == o.bank; }
        bool operator!=(const Index &o) const { return !(*this == o); }
        bool operator<(const Index &o) const;
        Index &operator++();
    };

    struct Entry
    {
        Index index;
        Index baseIndex;
        QString name;
        int state = 0;
        qint32 extra = -1;
    };

    static constexpr int ExtendedRecordSize = 32;
    static constexpr int BasicRecordSize = 26;
    static constexpr int NameWidth = 23;

    PresetInfoList() = default;

    // Reads count records from the reader's position (advancing it) as the next
    // component; throws SplitOffParseFailed when the bytes are not there.
    void appendExtendedRecords(ByteReader &reader, int count, int announcedValue);
    void appendBasicRecords(ByteReader &reader, int count, int announcedValue, bool clearUp);

    int announcedValue() const { return m_announcedValue; }
    int componentCount() const { return m_components.size(); }

    const QVector<Entry> &entries() const;
    // The entries one component reports; empty for a component that is not there.
    const QVector<Entry> &componentEntries(int component) const;
    int count(int component) const;
    QString nameAt(int position) const;
    Index indexAt(int position) const;
    Index indexAt(int position, int component) const;
    QString nameOf(const Index &index) const;
    int positionOf(const Index &index) const;
    QString baseNameAt(int position) const;
    bool containsName(const QString &name) const;
    int combinedStateAt(int position) const;
    bool isConsistent() const;

    QByteArray toExtendedRecords() const;
    QByteArray toBasicRecords() const;

private:
    void appendComponent(const QVector<Entry> &entries, int announcedValue);

    QList<QVector<Entry>> m_components;
    int m_announcedValue = -1;
};

uint qHash(const PresetInfoList::Index &index, uint seed = 0);
QDebug operator<<(QDebug debug, const PresetInfoList::Index &index);

// Which library preset each position of a device's preset encoder selects.
struct EncoderPresetMappingEntry
{
    static constexpr int RecordSize = 6;

    PresetInfoList::Index index;
    quint8 middle = 0;
    quint8 low = 0;
    quint32 value = 0;
    quint8 high = 1;

    QByteArray toRecord() const;
};

// The 6-byte records, back to back; a partial record at the end throws
// SplitOffParseFailed.
QVector<EncoderPresetMappingEntry> encoderPresetMappingFromRecords(const QByteArray &records);

// Manufacturer table of a preset library upload: 0x01, the record count and
// one 42-byte record (id, name) per manufacturer.
QByteArray manufacturerTableBytes(const QVector<QPair<QString, QString>> &manufacturers);

// Intermediate when empty, Acceptable when shorter than maxLength and
// Latin-1 throughout, Invalid otherwise.
QValidator::State latin1NameState(const QString &text, int maxLength);

} // namespace Pxa

Q_DECLARE_METATYPE(Pxa::PresetInfoList::Index)
