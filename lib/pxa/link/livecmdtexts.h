#pragma once

#include <QByteArray>
#include <QString>

#include "pxa/link/livecmdgroup.h"
#include "pxa/tree/tiaddr.h"

namespace Pxa {

// The address of a live command record's tag-id path (bytes 2 to 11):
// "device", then the parts from the root end to the leaf; parts whose tag id
// is 0 or names no tag are left out.
TIAddr tiAddrFromTagIdPath(const QByteArray &record);

// The group of a received message payload; empty when it is malformed.
LiveCmdGroup parseLiveCmdGroup(const QByteArray &payload);

// The message payload of a group: each record's 16 bytes directly followed
// by its payload.
QByteArray liveCmdGroupPayload(const LiveCmdGroup &group);

// A record as a log line: "[tag id, index]" per path part, leaf first, up to
// the first unused part, then " -> " and the string or the value.
QString liveCmdText(const LiveCmd &record);

// "Cmd" and the record's text for a group of one record, else "Group { ",
// the record texts joined by "; " and " }".
QString liveCmdGroupText(const LiveCmdGroup &group);

} // namespace Pxa
