#include "pxa/link/livecmdgroup.h"

#include <QDebug>
#include <QtEndian>

#include "pxa/core/logcategories.h"

namespace Pxa {

LiveCmdGroup LiveCmdGroup::parse(const QByteArray &bytes)
{
    LiveCmdGroup group;
    qint64 pos = 0;
    const qint64 size = bytes.size();
    while (size - pos >= RecordSize) {
        Record r;
        r.bytes = bytes.mid(int(pos), RecordSize);
        pos += RecordSize;
        if (r.flags() & ~quint8(0x81)) {
            qCWarning(lcLink).noquote() << "Live cmd contains unsupported crt flags"
                                        << QStringLiteral("0b%1").arg(r.flags(), 0, 2);
            return LiveCmdGroup();
        }
        if (r.isString()) {
            const quint32 length = qFromLittleEndian<quint32>(r.bytes.constData() + 12);
            const qint64 rest = size - pos;
            if (qint64(length) > rest) {
                qCWarning(lcLink).noquote() << "Live cmd advertises string of length" << length << "but only" << rest
                                     << "bytes are left";
                return LiveCmdGroup();
            }
            r.text = bytes.mid(int(pos), int(length));
            pos += length;
        }
        group.m_records.append(r);
    }
    return group;
}

} // namespace Pxa
