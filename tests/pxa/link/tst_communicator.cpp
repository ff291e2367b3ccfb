// How a communicator hands the reports about a command to the owners that
// claimed it, whoever emits its signals.
#include <QtTest>

#include <functional>

#include "pxa/link/basicheader.h"
#include "pxa/link/commandowner.h"
#include "pxa/link/devicecommunicator.h"
#include "support/testmain.h"

using namespace Pxa;

namespace {

// A communicator without wire; the test emits its signals.
class SilentCommunicator : public DeviceCommunicator
{
    Q_OBJECT
public:
    using DeviceCommunicator::DeviceCommunicator;
    void queueCmd(Pxa::DeviceCommand) override {}
    void cancelCmd(Pxa::DeviceCommand) override {}
};

// Writes down every report it hears, as "kind seq"; may run an action on each.
class RecordingOwner : public CommandOwner
{
public:
    QStringList heard;
    AbstractHeaderPtr lastHeader;
    QByteArray lastData;
    std::function<void()> onReport;

    void commandSent(const DeviceCommand &c) override { note(QStringLiteral("sent"), c); }
    void commandProgressed(const DeviceCommand &c, double p) override
    {
        note(QStringLiteral("progress %1").arg(p), c);
    }
    void commandTimedOut(const DeviceCommand &c) override { note(QStringLiteral("timeout"), c); }
    void commandAnswered(const DeviceCommand &c, const AbstractHeaderPtr &h, const QByteArray &d) override
    {
        lastHeader = h;
        lastData = d;
        note(QStringLiteral("answer"), c);
    }

private:
    void note(const QString &kind, const DeviceCommand &c)
    {
        heard.append(QStringLiteral("%1 %2").arg(kind).arg(c.seqNumber()));
        if (onReport)
            onReport();
    }
};

const QHostAddress deviceA(QStringLiteral("127.0.0.2"));
const QHostAddress deviceB(QStringLiteral("127.0.0.3"));

DeviceCommand command(const QHostAddress &to, quint16 seq, quint8 component = 0, const QByteArray &payload = {})
{
    auto h = QSharedPointer<BasicHeader>::create();
    h->setType(0x02);
    h->setFlag(BasicHeader::EXP);
    h->setSeqNumber(seq);
    h->setComponent(component);
    return DeviceCommand(ConnectionInfo(to), h, payload);
}

AbstractHeaderPtr answerTo(const DeviceCommand &c)
{
    auto h = QSharedPointer<BasicHeader>::create();
    h->setSeqNumber(quint16(c.seqNumber()));
    h->setFlag(BasicHeader::RES);
    h->appendPayload(QByteArray::fromHex("2a"));
    return h;
}

} // namespace

class TestCommunicator : public QObject
{
    Q_OBJECT
private slots:
    void eachOwnerHearsItsOwnCommandsOnly();
    void equalCommandsReachEveryOwnerOnceInClaimOrder();
    void releasedClaimsHearNothing();
    void ownersMayReleaseOthersAndDeleteTheCommunicator();
};

void TestCommunicator::eachOwnerHearsItsOwnCommandsOnly()
{
    SilentCommunicator comm;
    // Many owners, one command each; commands differ in address, sequence
    // number, component or payload only.
    constexpr int count = 200;
    std::vector<std::unique_ptr<RecordingOwner>> owners;
    QList<DeviceCommand> commands;
    for (int i = 0; i < count; ++i) {
        const QHostAddress to = i % 2 ? deviceB : deviceA;
        const QByteArray payload = i % 5 == 4 ? QByteArray(1000, char(i)) : QByteArray();
        commands.append(command(to, quint16(i / 4), quint8((i / 2) % 2), payload));
        owners.push_back(std::make_unique<RecordingOwner>());
        comm.claimCommand(commands.last(), owners.back().get());
    }
    QCOMPARE(comm.claimCount(), count);

    // Sending is heard while it happens, the rest one turn later.
    emit comm.cmdSent(commands.at(7));
    QCOMPARE(owners.at(7)->heard, QStringList{"sent 1"});
    for (int i = count - 1; i >= 0; --i) {
        if (i % 3 == 0) {
            emit comm.cmdProgressed(commands.at(i), 0.25);
            emit comm.receivedResponse(commands.at(i), answerTo(commands.at(i)), QByteArray("block"));
        } else if (i % 3 == 1) {
            emit comm.cmdTimedOut(commands.at(i));
        }
    }
    // Reports about commands that nobody claimed.
    const DeviceCommand stranger = command(deviceA, 999);
    const DeviceCommand otherPayload = command(deviceA, 1, 0, QByteArray(1000, char(5)));
    for (const DeviceCommand &c : {stranger, otherPayload}) {
        emit comm.cmdSent(c);
        emit comm.cmdProgressed(c, 0.5);
        emit comm.cmdTimedOut(c);
        emit comm.receivedResponse(c, answerTo(c), QByteArray());
    }
    QCOMPARE(owners.at(0)->heard, QStringList());
    QTRY_COMPARE(owners.at(0)->heard, (QStringList{"progress 0.25 0", "answer 0"}));

    for (int i = 0; i < count; ++i) {
        const int seq = i / 4;
        QStringList expected;
        if (i == 7)
            expected << QStringLiteral("sent %1").arg(seq);
        if (i % 3 == 0)
            expected << QStringLiteral("progress 0.25 %1").arg(seq) << QStringLiteral("answer %1").arg(seq);
        else if (i % 3 == 1)
            expected << QStringLiteral("timeout %1").arg(seq);
        QCOMPARE(owners.at(i)->heard, expected);
        if (i % 3 == 0) {
            // The shared header arrives as it was emitted.
            QVERIFY(owners.at(i)->lastHeader);
            QCOMPARE(owners.at(i)->lastHeader->seqNumber(), quint16(seq));
            QCOMPARE(owners.at(i)->lastHeader->payload(), QByteArray::fromHex("2a"));
            QCOMPARE(owners.at(i)->lastData, QByteArray("block"));
        }
    }
    for (int i = 0; i < count; ++i)
        comm.releaseCommand(commands.at(i), owners.at(i).get());
    QCOMPARE(comm.claimCount(), 0);
}

void TestCommunicator::equalCommandsReachEveryOwnerOnceInClaimOrder()
{
    SilentCommunicator comm;
    RecordingOwner first, second;
    QStringList order;
    first.onReport = [&] { order << QStringLiteral("first"); };
    second.onReport = [&] { order << QStringLiteral("second"); };
    const DeviceCommand c = command(deviceA, 5);
    // A copy, and an equal command built anew, count as the same command.
    comm.claimCommand(c, &first);
    comm.claimCommand(command(deviceA, 5), &second);
    comm.claimCommand(c, &first);
    QCOMPARE(comm.claimCount(), 3);

    emit comm.cmdSent(c);
    emit comm.cmdTimedOut(command(deviceA, 5));
    QTRY_COMPARE(order.size(), 4);
    QCOMPARE(order, (QStringList{"first", "second", "first", "second"}));
    QCOMPARE(first.heard, (QStringList{"sent 5", "timeout 5"}));

    // One release gives back one claim.
    comm.releaseCommand(c, &first);
    QCOMPARE(comm.claimCount(), 2);
    emit comm.cmdTimedOut(c);
    QTRY_COMPARE(order.size(), 6);
    comm.releaseCommand(c, &first);
    comm.releaseCommand(c, &first); // holds none any more: nothing happens
    comm.releaseCommand(c, &second);
    QCOMPARE(comm.claimCount(), 0);
}

void TestCommunicator::releasedClaimsHearNothing()
{
    SilentCommunicator comm;
    RecordingOwner owner, witness;
    const DeviceCommand c = command(deviceA, 1);
    const DeviceCommand w = command(deviceA, 2);
    comm.claimCommand(c, &owner);
    comm.claimCommand(w, &witness);
    // Emitted while claimed, released before the report is delivered.
    emit comm.receivedResponse(c, answerTo(c), QByteArray());
    comm.releaseCommand(c, &owner);
    emit comm.cmdSent(c);
    emit comm.cmdTimedOut(w);
    QTRY_COMPARE(witness.heard, QStringList{"timeout 2"});
    QCOMPARE(owner.heard, QStringList());
}

void TestCommunicator::ownersMayReleaseOthersAndDeleteTheCommunicator()
{
    auto *comm = new SilentCommunicator;
    RecordingOwner first, second, last;
    const DeviceCommand c = command(deviceA, 1);
    comm->claimCommand(c, &first);
    comm->claimCommand(c, &second);
    // The first owner to hear the answer ends the second's claim: the second
    // hears nothing more.
    first.onReport = [&] { comm->releaseCommand(c, &second); };
    emit comm->receivedResponse(c, answerTo(c), QByteArray());
    QTRY_COMPARE(first.heard, QStringList{"answer 1"});
    QCOMPARE(second.heard, QStringList());

    // An owner that deletes the communicator while it hears a report.
    const DeviceCommand d = command(deviceA, 2);
    comm->claimCommand(d, &last);
    QPointer<SilentCommunicator> guard(comm);
    last.onReport = [&] { delete comm; };
    emit comm->cmdTimedOut(d);
    QTRY_VERIFY(guard.isNull());
    QCOMPARE(last.heard, QStringList{"timeout 2"});
}

HALCYRA_TEST_MAIN(TestCommunicator)
#include "tst_communicator.moc"
