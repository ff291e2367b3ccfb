#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>

namespace Pxa {

// A group of live command records, as devices send them in live-command
// notifications: 16-byte records, a record with flag bit 0 followed by a
// string whose length is the record's last four bytes.
class LiveCmdGroup
{
public:
    static constexpr int RecordSize = 16;

    struct Record
    {
        QByteArray bytes; // the 16 record bytes
        QByteArray text;  // the string that follows a string record (Latin-1)

        quint8 flags() const { return quint8(bytes.at(0)); }
        bool isString() const { return flags() & 1u; }
        bool delayRecompute() const { return quint8(bytes.at(1)) & 1u; }
        // The five (tag id, index) byte pairs at bytes 2 to 11.
        QByteArray tagIdPath() const { return bytes.mid(2, 10); }
        qint32 value() const;
    };

    // An empty group when a record carries unknown flags or announces more
    // string bytes than are left.
    static LiveCmdGroup parse(const QByteArray &bytes);

    bool isEmpty() const { return m_records.isEmpty(); }
    const QList<Record> &records() const { return m_records; }

private:
    QList<Record> m_records;
};

} // namespace Pxa

Q_DECLARE_METATYPE(Pxa::LiveCmdGroup)
