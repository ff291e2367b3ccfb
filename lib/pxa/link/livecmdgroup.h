#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>

#include "pxa/link/livecmd.h"

namespace Pxa {

// A group of live command records, as devices send them in live-command
// notifications: 16-byte records, a record with flag bit 0 followed by a
// string whose length is the record's last four bytes.
class LiveCmdGroup
{
public:
    static constexpr int RecordSize = LiveCmd::RecordSize;

    using Record = LiveCmd;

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
