#pragma once

#include <QList>
#include <QSignalSpy>
#include <QString>

#include <functional>

#include "pxa/tree/treeerrors.h"
#include "pxa/tree/tiaddr.h"

// An address from its text form, e.g. A("/device/output[1]/gain").
inline Pxa::TIAddr A(const char *text)
{
    return Pxa::TIAddr::fromString(QString::fromLatin1(text));
}

// Runs f and returns the text of the tree error it throws, or "" when it does not throw.
inline QString treeError(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Pxa::TreeItemError &e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

// The addresses, in order, that a spy caught as the first argument of its signal.
inline QList<Pxa::TIAddr> spiedAddresses(const QSignalSpy &spy)
{
    QList<Pxa::TIAddr> list;
    for (const QList<QVariant> &args : spy)
        list.append(args.at(0).value<Pxa::TIAddr>());
    return list;
}
