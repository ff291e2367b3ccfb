/*
 * Checks that a live command group, parsed from bytes and sent as a request, leaves as a single
 * message whose header payload equals the original bytes.
 */
#include <QtTest>

#include "pxa/link/basicheader.h"
#include "pxa/link/livecmdtexts.h"
#include "pxa/request/livecmdgrouprequest.h"
#include "pxa/request/simplecommandrequest.h"
#include "support/requestfakes.h"
#include "support/testmain.h"

using namespace Pxa;

class TestLiveCmdGroupRequest : public QObject
{
    Q_OBJECT
private slots:
    void sendsTheGroupInOneMessage();
};

void TestLiveCmdGroupRequest::sendsTheGroupInOneMessage()
{
    FakeCommunicator comm;
    FakeDevice device(&comm, ConnectionInfo(QHostAddress(QStringLiteral("127.0.0.5"))));
    // The explicit length 3 keeps the trailing zero byte, which a plain string literal would lose
    // on conversion.
    const QByteArray payload = QByteArray::fromHex("0001" "04000202000000000000" "E8030000")
                               + QByteArray::fromHex("0100" "1D000000000000000000" "03000000") + QByteArray("ab\0", 3);
    // The request deletes itself after finishing; the QPointer turns null then, which the last
    // check relies on.
    QPointer<SimpleCommandRequest> request = makeLiveCmdGroupRequest(&device, parseLiveCmdGroup(payload));
    QVERIFY(!request->isStarted());
    QSignalSpy finished(request.data(), &AbstractRequest::finished);
    request->send();
    QTRY_COMPARE(comm.queued.size(), 1);
    const DeviceCommand command = comm.queued.first();
    QCOMPARE(command.header->type(), 1);
    QCOMPARE(int(command.header->component()), 0xFE);
    QVERIFY(command.header->flag(BasicHeader::EXP));
    QVERIFY(!command.header->flag(BasicHeader::REQ));
    QVERIFY(!command.header->flag(BasicHeader::BLS));
    // Parsing and writing the group must give back the same bytes, so a field lost or reordered on
    // the way shows here.
    QCOMPARE(command.header->payload(), payload);
    comm.answer(command);
    QTRY_COMPARE(finished.count(), 1);
    QTRY_VERIFY(request.isNull());
}

HALCYRA_TEST_MAIN(TestLiveCmdGroupRequest)
#include "tst_livecmdgrouprequest.moc"
