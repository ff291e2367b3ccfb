/*
 * Checks how one instance of a program holds a lock and a local socket in a folder, and how later
 * instances hand it their messages. The instances are objects inside one test process: the first
 * one constructed for a key and folder becomes the primary, and the next ones act as later starts.
 * sendMessage() writes to the primary's socket, and the primary reports the bytes through
 * receivedMessage once the event loop runs, so the tests wait on a signal spy. Tests that create
 * instances use temporary folders of their own, so the repeated key "key" does not collide.
 */
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include "singleinstance.h"
#include "support/widgettestmain.h"

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void keyOfTheProgramsNames();
    void firstHoldsTheLockLaterSendsItsMessage();
    void aMessageIsEverythingWrittenOnOneConnection();
    void longMessagesAreCut();
    void silentConnectionsAreDropped();
    void eachUserFolderHasItsOwnInstance();
    void lockIsFreedWithTheFirstInstance();
    void sendingWithoutAFirstInstanceFails();
    void firstThatStopsListeningRefusesLaterStarts();
};

void TestSingleInstance::keyOfTheProgramsNames()
{
    // SHA-256 of "PxaApplicationKelvornHalcyra" in Base64, worked out with Python's hashlib.
    QCOMPARE(SingleInstance::key(QStringLiteral("Kelvorn"), QStringLiteral("Halcyra")),
             QStringLiteral("EedjS6XgS+Be74VdDZoTokxOqcqmuCfevnJCReEPfq0="));
    // Every "/" of the Base64 text becomes "_" (the digest of "PxaApplication" + "a" + "b" has two).
    const QString key = SingleInstance::key(QStringLiteral("a"), QStringLiteral("b"));
    // A SHA-256 digest has 32 bytes, and Base64 turns every started group of 3 bytes into 4
    // characters: 11 groups give 44 characters, padding included.
    QCOMPARE(key.size(), 44);
    QVERIFY(!key.contains(QLatin1Char('/')));
}

void TestSingleInstance::firstHoldsTheLockLaterSendsItsMessage()
{
    QTemporaryDir folder;
    SingleInstance first(QStringLiteral("key"), folder.path());
    SingleInstance later(QStringLiteral("key"), folder.path());
    QVERIFY(first.isPrimary());
    QVERIFY(first.isListening());
    QVERIFY(!later.isPrimary());
    QVERIFY(!later.isListening());
    QCOMPARE(first.serverPath(), folder.filePath(QStringLiteral("key")));
    QCOMPARE(first.lockPath(), folder.filePath(QStringLiteral("key.lock")));

    QSignalSpy received(&first, &SingleInstance::receivedMessage);
    // Letters outside ASCII show that the UTF-8 bytes arrive unchanged.
    const QByteArray message = QByteArrayLiteral("open:") + QStringLiteral("/tmp/Straße Ω.hyp").toUtf8();
    QVERIFY(later.sendMessage(message, 1000));
    QVERIFY(received.wait(5000));
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.first().first().toByteArray(), message);
    QVERIFY(later.sendMessage("raise", 1000));
    QTRY_COMPARE(received.size(), 2);
    QCOMPARE(received.at(1).first().toByteArray(), QByteArray("raise"));
}

void TestSingleInstance::aMessageIsEverythingWrittenOnOneConnection()
{
    QTemporaryDir folder;
    SingleInstance first(QStringLiteral("key"), folder.path());
    QSignalSpy received(&first, &SingleInstance::receivedMessage);
    QLocalSocket socket;
    socket.connectToServer(first.serverPath());
    QVERIFY(socket.waitForConnected(1000));
    socket.write("open:/a/");
    QVERIFY(socket.waitForBytesWritten(1000));
    // The first chunk has arrived before the second is written.
    QTest::qWait(50);
    QCoreApplication::processEvents();
    socket.write("b.hyp");
    QVERIFY(socket.waitForBytesWritten(1000));
    socket.disconnectFromServer();
    QVERIFY(received.wait(5000));
    // Gives a second message the chance to show up, had the server split the two writes, so that
    // the count of one below means something.
    QCoreApplication::processEvents();
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.first().first().toByteArray(), QByteArray("open:/a/b.hyp"));
}

void TestSingleInstance::longMessagesAreCut()
{
    QTemporaryDir folder;
    SingleInstance first(QStringLiteral("key"), folder.path());
    SingleInstance later(QStringLiteral("key"), folder.path());
    QSignalSpy received(&first, &SingleInstance::receivedMessage);
    // 5 + 70000 = 70005 bytes are sent. With the limit of 65536 the last 4469 are dropped, which
    // leaves "open:" and 65531 times "x".
    const QByteArray message = QByteArray("open:") + QByteArray(70000, 'x');
    // Has to be announced before the warning can appear. QtTest also fails the test if an
    // announced message does not come, so this line checks the warning too.
    QTest::ignoreMessage(QtWarningMsg,
                         "A message of a later instance is longer than 65536 bytes; the rest is dropped");
    QVERIFY(later.sendMessage(message, 2000));
    QVERIFY(received.wait(5000));
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.first().first().toByteArray(), message.left(SingleInstance::MaxMessageSize));
}

void TestSingleInstance::silentConnectionsAreDropped()
{
    QTemporaryDir folder;
    SingleInstance first(QStringLiteral("key"), folder.path());
    // The 200 ms return in the text of the expected warning, so both have to change together.
    first.setIdleTimeout(200);
    QSignalSpy received(&first, &SingleInstance::receivedMessage);
    QLocalSocket socket;
    QSignalSpy closed(&socket, &QLocalSocket::disconnected);
    socket.connectToServer(first.serverPath());
    QVERIFY(socket.waitForConnected(1000));
    QTest::ignoreMessage(QtWarningMsg, "Dropping a connection of a later instance that sent nothing for 200 ms");
    QVERIFY(closed.wait(5000));
    QCOMPARE(received.size(), 0);
    // The server still takes the next connection.
    SingleInstance later(QStringLiteral("key"), folder.path());
    QVERIFY(later.sendMessage("raise", 1000));
    QVERIFY(received.wait(5000));
}

void TestSingleInstance::eachUserFolderHasItsOwnInstance()
{
    QTemporaryDir userA;
    QTemporaryDir userB;
    SingleInstance a(QStringLiteral("same key"), userA.path());
    SingleInstance b(QStringLiteral("same key"), userB.path());
    QVERIFY(a.isPrimary());
    QVERIFY(b.isPrimary());
    // The key is the same, so the folder alone keeps the two sockets and locks apart.
    QVERIFY(a.serverPath() != b.serverPath());
}

void TestSingleInstance::lockIsFreedWithTheFirstInstance()
{
    QTemporaryDir folder;
    {
        // The inner scope ends the first instance before the next one is constructed; its
        // destruction is what frees the lock.
        SingleInstance first(QStringLiteral("key"), folder.path());
        QVERIFY(first.isPrimary());
    }
    SingleInstance next(QStringLiteral("key"), folder.path());
    QVERIFY(next.isPrimary());
    QVERIFY(next.isListening());
}

void TestSingleInstance::sendingWithoutAFirstInstanceFails()
{
    // A live process holds the lock but nobody listens: the later instance's
    // request is not delivered.
    QTemporaryDir folder;
    // The same file that lockPath() gives for this key and folder, so the test's own lock takes
    // the place of a live first instance without a socket.
    QLockFile held(folder.filePath(QStringLiteral("key.lock")));
    QVERIFY(held.tryLock(0));
    SingleInstance later(QStringLiteral("key"), folder.path());
    QVERIFY(!later.isPrimary());
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!later.sendMessage("raise", 100));
}

// A first instance that will serve no request stops listening: requests that
// reached it but were not yet taken come back to it (to be named), and later
// starts can no longer deliver theirs, so that they can say so.
void TestSingleInstance::firstThatStopsListeningRefusesLaterStarts()
{
    QTemporaryDir folder;
    SingleInstance first(QStringLiteral("key"), folder.path());
    SingleInstance later(QStringLiteral("key"), folder.path());
    QVERIFY(first.isPrimary());
    QSignalSpy received(&first, &SingleInstance::receivedMessage);
    const QByteArray open = QByteArrayLiteral("open:") + QStringLiteral("/tmp/Straße Ω.hyp").toUtf8();
    // Written while the first runs no event loop: the connections wait for it.
    QVERIFY(later.sendMessage(open, 1000));
    QVERIFY(later.sendMessage("raise", 1000));

    // The waiting messages come back in the order in which they were sent. The empty spy further
    // down shows that they are not signalled as well.
    QCOMPARE(first.stopListening(1000), (QList<QByteArray>{open, QByteArrayLiteral("raise")}));
    QVERIFY(!first.isListening());
    QVERIFY(first.isPrimary());
    QVERIFY(!later.sendMessage(open, 100));
    // A start after it is a later one still: the first keeps its lock.
    SingleInstance third(QStringLiteral("key"), folder.path());
    QVERIFY(!third.isPrimary());
    QVERIFY(!third.sendMessage("raise", 100));
    QCoreApplication::processEvents();
    QCOMPARE(received.size(), 0);
    // With nothing left waiting, a second call returns an empty list.
    QCOMPARE(first.stopListening(1000), QList<QByteArray>());
}

HALCYRA_WIDGET_TEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
