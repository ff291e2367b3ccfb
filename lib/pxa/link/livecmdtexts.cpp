#include "pxa/link/livecmdtexts.h"

#include <QStringList>

#include "pxa/tree/parametertagtable.h"

namespace Pxa {

namespace {

constexpr int PathAt = 2;
constexpr int PathParts = 5;

} // namespace

TIAddr tiAddrFromTagIdPath(const QByteArray &record)
{
    TIAddr address = TIAddr::deviceRoot();
    for (int slot = PathParts - 1; slot >= 0; --slot) {
        const int at = PathAt + 2 * slot;
        if (at + 1 >= record.size())
            continue;
        const int tagId = quint8(record.at(at));
        const QString tag = tagId ? tagOfTagId(tagId) : QString();
        if (!tag.isEmpty())
            address.appendPart({tag, quint8(record.at(at + 1))});
    }
    return address;
}

LiveCmdGroup parseLiveCmdGroup(const QByteArray &payload)
{
    return LiveCmdGroup::parse(payload);
}

QByteArray liveCmdGroupPayload(const LiveCmdGroup &group)
{
    QByteArray bytes;
    for (const LiveCmd &record : group.records())
        bytes += record.bytes + record.text;
    return bytes;
}

QString liveCmdText(const LiveCmd &record)
{
    QString text;
    for (int slot = 0; slot < PathParts; ++slot) {
        const int at = PathAt + 2 * slot;
        const int tagId = quint8(record.bytes.at(at));
        if (tagId == 0)
            break;
        text += QStringLiteral("[%1, %2]").arg(tagId).arg(quint8(record.bytes.at(at + 1)));
    }
    if (record.isString()) {
        QByteArray string = record.text;
        const int end = string.indexOf('\0');
        if (end >= 0)
            string.truncate(end);
        text += QStringLiteral(" -> %1").arg(QString::fromLatin1(string));
    } else {
        text += QStringLiteral(" -> %1").arg(record.value());
    }
    return text;
}

QString liveCmdGroupText(const LiveCmdGroup &group)
{
    if (group.records().size() == 1)
        return QStringLiteral("Cmd") + liveCmdText(group.records().first());
    QStringList texts;
    for (const LiveCmd &record : group.records())
        texts.append(liveCmdText(record));
    return QStringLiteral("Group { ") + texts.join(QStringLiteral("; ")) + QStringLiteral(" }");
}

} // namespace Pxa
