#pragma once

#include <QCoreApplication>
#include <QStringList>

#include "pxa/devices/directlyconnecteddevice.h"
#include "pxa/link/basicheader.h"

#include "support/requestfakes.h"

// A directly connected device over a communicator without wire. Tests look
// at the commands the device queued since they last looked, by kind, and
// answer them by hand.
struct SyncerRig
{
    using Index = Pxa::PresetInfoList::Index;

    FakeCommunicator comm;
    Pxa::DirectlyConnectedDevice device{&comm, Pxa::ConnectionInfo(QHostAddress(QStringLiteral("127.0.0.2"))),
                                        0x42, 1};
    int seen = 0;

    // Lets queued calls, answers and deletions run.
    static void settle()
    {
        for (int i = 0; i < 6; ++i)
            QCoreApplication::processEvents();
    }

    static quint8 byteAt(const QByteArray &b, int i) { return i < b.size() ? quint8(b.at(i)) : 0; }

    static QString kindOf(const Pxa::DeviceCommand &command)
    {
        const Pxa::AbstractHeaderPtr h = command.header;
        const QByteArray p = h->payload();
        const bool req = h->flag(Pxa::BasicHeader::REQ);
        switch (h->type()) {
        case 3:
            if (!req)
                return QStringLiteral("reorder");
            return byteAt(p, 0) == 0x20 ? QStringLiteral("xover") : QStringLiteral("list");
        case 4:
            if (req)
                return QStringLiteral("active");
            return byteAt(p, 0) == 4 && byteAt(p, 2) == 0xFF ? QStringLiteral("encoder")
                                                                          : QStringLiteral("recall");
        case 5:
            return QStringLiteral("erase");
        case 6:
            return req ? QStringLiteral("read") : QStringLiteral("submit");
        case 7:
            return QStringLiteral("reset");
        default:
            return QStringLiteral("type%1").arg(h->type());
        }
    }

    // The kinds of the commands queued since the last call.
    QStringList fresh()
    {
        settle();
        QStringList kinds;
        for (int i = seen; i < comm.queued.size(); ++i)
            kinds << kindOf(comm.queued.at(i));
        seen = comm.queued.size();
        return kinds;
    }

    // The last queued command of a kind.
    Pxa::DeviceCommand last(const QString &kind) const
    {
        for (int i = comm.queued.size() - 1; i >= 0; --i) {
            if (kindOf(comm.queued.at(i)) == kind)
                return comm.queued.at(i);
        }
        return Pxa::DeviceCommand();
    }

    void answer(const QString &kind, const QByteArray &payload = QByteArray(), const QByteArray &block = QByteArray())
    {
        settle();
        comm.answer(last(kind), payload, block);
        settle();
    }

    void reject(const QString &kind, quint16 code = 3)
    {
        settle();
        comm.reject(last(kind), code);
        settle();
    }

    // A preset-list answer: the CRT word of the 32-byte form, then one
    // record per slot.
    static QByteArray listBlock(const QVector<Index> &entries)
    {
        QByteArray b = QByteArray::fromHex("10000000");
        for (const Index &idx : entries) {
            QByteArray rec(32, '\0');
            rec[0] = char(idx.up ? 1 : 0);
            rec[1] = char(idx.bank);
            rec[2] = char(idx.index);
            rec.replace(9, 4, "name");
            b += rec;
        }
        return b;
    }

    // The payload of an active-preset answer with banks and a separate base.
    static QByteArray activeRecord(const Index &idx, const Index &base, bool dirty)
    {
        const quint8 flags = quint8((dirty ? 0x01 : 0) | (idx.up ? 0x02 : 0) | 0x04 | 0x08);
        QByteArray p;
        p.append('\0').append(char(flags)).append(char(idx.index)).append(char(base.index));
        p.append(char(idx.bank)).append(char(base.bank));
        return p;
    }
};
