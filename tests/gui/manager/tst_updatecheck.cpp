/*
 * Checks the update checker and its notification dialog against a throwaway HTTP server on
 * loopback. A test starts OneShotHttpServer with a canned reply, gives its address to a
 * SystemUpdateChecker, and lets runCheck collect in a Report what the checker signals. The dialog
 * is then fed from that Report, and the pages it opens go to a UrlRecorder instead of a browser.
 * Calls have an order: listen before base, since the port is unknown until then, and expected log
 * messages before the check that prints them.
 */
#include <QDesktopServices>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextBrowser>
#include <QtTest>

#include "manager/updates/softwareupdatenotificationdialog.h"
#include "manager/updates/systemupdatechecker.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace UpdateCheckTest {

namespace {

// Answers one HTTP request on 127.0.0.1 with a fixed status line and body, then
// closes the connection.
class OneShotHttpServer : public QObject
{
    Q_OBJECT

public:
    // With withLength false the reply carries no Content-Length, so the client learns where the
    // body ends from the closing connection.
    explicit OneShotHttpServer(QByteArray body, QByteArray status = "200 OK", bool withLength = true)
        : m_body(std::move(body))
        , m_status(std::move(status))
        , m_withLength(withLength)
    {
        connect(&m_server, &QTcpServer::newConnection, this, &OneShotHttpServer::accept);
    }

    // Port 0 lets the system choose a free port, so parallel test runs do not collide.
    bool listen() { return m_server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0); }
    // Valid between listen and the first connection: serverPort() is 0 while the server does not
    // listen, and accept closes it.
    QString base(const QString &folder) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_server.serverPort()).arg(folder);
    }

    // Empty until a complete request head has arrived. It doubles as the mark that the request was
    // already answered.
    QByteArray requestLine;

private:
    // Closing the listener after the first connection keeps a second request from being answered.
    // The accepted socket stays usable, because closing a QTcpServer does not close its
    // connections.
    void accept()
    {
        QTcpSocket *socket = m_server.nextPendingConnection();
        m_server.close();
        // The buffer outlives this call because the request may arrive in several pieces. It is
        // freed when the socket is destroyed, be that after the disconnect or together with
        // m_server, which is the socket's parent.
        QByteArray *received = new QByteArray;
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [received] { delete received; });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, received] {
            received->append(socket->readAll());
            // Waits for the blank line that ends the request head. Once requestLine is set, later
            // data is ignored and no second reply is written.
            if (!received->contains("\r\n\r\n") || !requestLine.isEmpty())
                return;
            requestLine = received->left(received->indexOf("\r\n"));
            QByteArray head = "HTTP/1.1 " + m_status + "\r\nContent-Type: application/json\r\nConnection: close\r\n";
            if (m_withLength)
                head += "Content-Length: " + QByteArray::number(m_body.size()) + "\r\n";
            socket->write(head + "\r\n" + m_body);
            // Closes after the pending bytes are written, so even a reply of more than a megabyte
            // goes out whole.
            socket->disconnectFromHost();
        });
    }

    QTcpServer m_server;
    QByteArray m_body;
    QByteArray m_status;
    bool m_withLength;
};

// Takes the pages that would open in the desktop's web browser.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    // Must stay a slot: QDesktopServices finds it by the name "openUrl" at run time, not through a
    // function pointer.
    void openUrl(const QUrl &url) { urls.append(url); }
};

// Collects what updateAvailable delivered. The count tells "no signal" from a signal with empty
// values; the other members hold the latest signal.
struct Report
{
    int count = 0;
    SystemUpdateChecker::History history;
    bool installerRequired = false;
    QString message;
};

// Runs one check against the address and waits until its reply was handled.
bool runCheck(SystemUpdateChecker &checker, Report &report)
{
    // The lambda writes to report by reference for as long as the checker lives, so report must
    // exist while signals can come. A second runCheck on the same checker would connect again and
    // count each signal twice.
    QObject::connect(&checker, &SystemUpdateChecker::updateAvailable,
                     [&report](const SystemUpdateChecker::History &history, bool installer, const QString &message) {
                         ++report.count;
                         report.history = history;
                         report.installerRequired = installer;
                         report.message = message;
                     });
    auto *network = checker.findChild<QNetworkAccessManager *>();
    if (!network)
        return false;
    // The spy is set up before check() so that no reply can slip past it. A failed request also
    // emits finished, so true means "a reply ended", not "the download succeeded"; false means no
    // network manager was found or ten seconds passed.
    QSignalSpy finished(network, &QNetworkAccessManager::finished);
    checker.check();
    return finished.wait(10000);
}

QStringList names(const SystemUpdateChecker::History &history)
{
    QStringList result;
    for (const SystemUpdateChecker::Version &version : history)
        result.append(version.name);
    return result;
}

// The order of the entries matters, as 1.1.3 is the running version in the tests: what stands
// before it is old news. The later entries mix in odd input: a bare number, a number among the
// descriptions, an empty file name, an entry without a name, and markup in names and texts.
const QByteArray kHistory = R"([
  {"name": "1.0.0", "installer_required": true, "message": "old news", "files_changed": ["bin/old.dll"]},
  {"name": "1.1.3", "files_changed": ["bin/current.dll"]},
  42,
  {"name": "1.2.0", "description": ["Faster <b>scan</b> & sync", 7], "description_designer": ["New EQ view"],
   "files_changed": ["bin/halcyra.exe", ""], "message": ""},
  {"name": "1.2.1", "installer_required": false, "files_changed": ["bin/halcyra.exe"]},
  {"files_changed": ["bin/ignored.dll"], "description": ["unnamed"]},
  {"name": "1.3.0 <beta>", "description_orv": ["<i>ORV</i> maps"], "installer_required": true,
   "message": "Please reinstall."}
])";

} // namespace

// QtTest runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row.
class TestUpdateCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void newerVersionsFoundAndListed();
    void nothingReported_data();
    void nothingReported();
    void oversizedReplyIsDropped_data();
    void oversizedReplyIsDropped();
    void networkFailureReportsNothing();
    void acceptedAddresses_data();
    void acceptedAddresses();
    void refusedAddressMakesNoRequest();
    void cleanup();
};

void TestUpdateCheck::initTestCase()
{
    // QSignalSpy stores signal arguments as QVariant, so the reply pointer of finished needs a
    // registered type.
    qRegisterMetaType<QNetworkReply *>();
}

void TestUpdateCheck::cleanup()
{
    // Runs after each test function, also after one that failed halfway, so that http addresses do
    // not stay routed to a recorder local to that test.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

void TestUpdateCheck::newerVersionsFoundAndListed()
{
    OneShotHttpServer server(kHistory);
    QVERIFY(server.listen());
    const QString base = server.base(QStringLiteral("updates"));
    SystemUpdateChecker checker(QStringLiteral("1.1.3"), base);
    // The folder was given without a trailing slash and the checker adds it; nothingReported
    // covers an address that already ends in one.
    QCOMPARE(checker.baseAddress(), base + QStringLiteral("/"));

    Report report;
    // ignoreMessage is also an expectation: the test fails if the message never comes. One call
    // covers one occurrence.
    QTest::ignoreMessage(QtWarningMsg, "Found version without name in history. Skipping.");
    QTest::ignoreMessage(QtWarningMsg, "Found unnamed file in history. Skipping.");
    QVERIFY(runCheck(checker, report));
    QCOMPARE(server.requestLine, QByteArray("GET /updates/version_history.json HTTP/1.1"));

    QCOMPARE(report.count, 1);
    // Versions after 1.1.3 are reported in file order. The bare 42 is dropped, while the entry
    // without a name stays with an empty one.
    QCOMPARE(names(report.history),
             (QStringList{QStringLiteral("1.2.0"), QStringLiteral("1.2.1"), QString(), QStringLiteral("1.3.0 <beta>")}));
    // The 7 among the descriptions is no string and comes out as an empty item instead of being
    // left out.
    QCOMPARE(report.history[0].description, (QStringList{QStringLiteral("Faster <b>scan</b> & sync"), QString()}));
    QCOMPARE(report.history[0].descriptionDesigner, QStringList{QStringLiteral("New EQ view")});
    QVERIFY(report.history[1].description.isEmpty());
    // Flag and message both match 1.3.0. The "old news" of 1.0.0 must not show up, since that
    // version precedes the running one.
    QVERIFY(report.installerRequired);
    QCOMPARE(report.message, QStringLiteral("Please reinstall."));

    const QString root = base + QStringLiteral("/");
    QHash<QString, QUrl> files;
    // Both 1.2.0 and 1.2.1 change this file, and the later version supplies the address. The
    // catalogs are kept per version, so both of them stay. 1.3.0 lists no files and adds nothing,
    // and the file of the unnamed entry is left out.
    files.insert(QStringLiteral("bin/halcyra.exe"), QUrl(root + QStringLiteral("1.2.1/bin/halcyra.exe")));
    files.insert(QStringLiteral("cats/1.2.0.cat"), QUrl(root + QStringLiteral("1.2.0/files.cat")));
    files.insert(QStringLiteral("cats/1.2.1.cat"), QUrl(root + QStringLiteral("1.2.1/files.cat")));
    QCOMPARE(checker.changedFiles(), files);

    // The dialog lists the versions with changes; server texts stay text.
    SoftwareUpdateNotificationDialog dialog(nullptr, base, QStringLiteral("1.1.3"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Software Update Available"));
    QVERIFY(dialog.findChild<QPushButton *>(QStringLiteral("downloadButton"))->isDefault());
    dialog.setHistory(report.history);
    auto *label = dialog.findChild<QLabel *>(QStringLiteral("infoLabel"));
    // The label names the last version of the history, with its angle brackets escaped so that
    // they do not act as markup.
    QCOMPARE(label->text(), QStringLiteral("We have version 1.3.0 &lt;beta&gt; available for download "
                                           "(you're currently using 1.1.3)."));
    // 1.2.1 has no description of any kind and gets no section. In the other sections a group
    // without texts shows "-", whereas the empty item made from the 7 stays an empty list entry.
    QCOMPARE(SoftwareUpdateNotificationDialog::changelogHtml(report.history),
             QStringLiteral("<h1>Changelog</h1>"
                            "<h2>1.2.0</h2>"
                            "<h4>Manager / Controller</h4><ul><li>Faster &lt;b&gt;scan&lt;/b&gt; &amp; sync</li>"
                            "<li></li></ul>"
                            "<h4>System Designer</h4><ul><li>New EQ view</li></ul>"
                            "<h4>ORV</h4><ul><li>-</li></ul>"
                            "<h2></h2>"
                            "<h4>Manager / Controller</h4><ul><li>unnamed</li></ul>"
                            "<h4>System Designer</h4><ul><li>-</li></ul>"
                            "<h4>ORV</h4><ul><li>-</li></ul>"
                            "<h2>1.3.0 &lt;beta&gt;</h2>"
                            "<h4>Manager / Controller</h4><ul><li>-</li></ul>"
                            "<h4>System Designer</h4><ul><li>-</li></ul>"
                            "<h4>ORV</h4><ul><li>&lt;i&gt;ORV&lt;/i&gt; maps</li></ul>"));
    auto *browser = dialog.findChild<QTextBrowser *>(QStringLiteral("changelogBrowser"));
    // With openLinks off, the text browser does not follow a link in server text by itself.
    QVERIFY(!browser->openLinks());
    QVERIFY(browser->toPlainText().contains(QStringLiteral("Faster <b>scan</b> & sync")));
    QVERIFY(!browser->toPlainText().contains(QStringLiteral("1.2.1")));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    SAVE_SCREENSHOT(&dialog, QStringLiteral("softwareupdatenotificationdialog"));

    // The buttons open the server's pages in the browser and close the dialog.
    UrlRecorder browserPages;
    // From here http addresses go to the recorder, so the clicks below start no real browser.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &browserPages, "openUrl");
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("viewChangelogButton")), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    // The first click closed the dialog, so it is shown again before the second button can be
    // clicked.
    dialog.show();
    auto *download = dialog.findChild<QPushButton *>(QStringLiteral("downloadButton"));
    QTest::mouseClick(download, Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(browserPages.urls,
             (QList<QUrl>{QUrl(base + QStringLiteral("/changelog.html?since=1.1.3&show=designer,orv")),
                          QUrl(base + QStringLiteral("/current.php"))}));
}

void TestUpdateCheck::nothingReported_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QByteArray>("warning");

    // An empty warning column means that "No updates found." is the one message expected.
    QTest::newRow("running version is the last")
        << QByteArray(R"([{"name": "1.0.0"}, {"name": "1.1.3"}])") << QByteArray("200 OK") << QByteArray();
    // Versions are not compared by number: 1.2.0 and 2.0.0 are higher than 1.1.3, yet nothing is
    // reported because the running version is not in the list to mark a starting point.
    QTest::newRow("running version absent")
        << QByteArray(R"([{"name": "1.0.0"}, {"name": "1.2.0"}, {"name": "2.0.0"}])") << QByteArray("200 OK")
        << QByteArray();
    // The string "1.1.3" does not count as the running version; an object with that name is
    // needed.
    QTest::newRow("running version only as a non-object")
        << QByteArray(R"(["1.1.3", {"name": "1.2.0"}])") << QByteArray("200 OK") << QByteArray();
    QTest::newRow("object instead of array") << QByteArray(R"({"name": "1.1.3"})") << QByteArray("200 OK")
                                             << QByteArray(R"(Reply is not a json-array: "{\"name\": \"1.1.3\"}")");
    QTest::newRow("broken json") << QByteArray(R"([{"name": "1.1.3"}, {"name": )") << QByteArray("200 OK")
                                 << QByteArray(R"(Reply is not a json-array: "[{\"name\": \"1.1.3\"}, {\"name\": ")");
    QTest::newRow("empty reply") << QByteArray() << QByteArray("200 OK")
                                 << QByteArray(R"(Reply is not a json-array: "")");
    // The body would report 1.2.0 if it were read. With status 404 it is not, which is why the
    // warning quotes an empty reply.
    QTest::newRow("error status") << QByteArray(R"([{"name": "1.1.3"}, {"name": "1.2.0"}])")
                                  << QByteArray("404 Not Found") << QByteArray(R"(Reply is not a json-array: "")");
}

void TestUpdateCheck::nothingReported()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, status);
    QFETCH(QByteArray, warning);

    OneShotHttpServer server(body, status);
    QVERIFY(server.listen());
    SystemUpdateChecker checker(QStringLiteral("1.1.3"), server.base(QStringLiteral("u/")));
    QCOMPARE(checker.baseAddress(), server.base(QStringLiteral("u/")));
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, warning.constData());
    QTest::ignoreMessage(QtDebugMsg, "No updates found.");
    Report report;
    QVERIFY(runCheck(checker, report));
    QCOMPARE(server.requestLine, QByteArray("GET /u/version_history.json HTTP/1.1"));
    QCOMPARE(report.count, 0);
    QVERIFY(checker.changedFiles().isEmpty());
}

void TestUpdateCheck::oversizedReplyIsDropped_data()
{
    QTest::addColumn<bool>("withLength");
    QTest::newRow("announced length") << true;
    // Without an announced length the excess can be noticed only while the data comes in, so this
    // row covers a different path from the first.
    QTest::newRow("no length") << false;
}

void TestUpdateCheck::oversizedReplyIsDropped()
{
    QFETCH(bool, withLength);
    // A valid history that would report a newer version, padded past the cap.
    QByteArray body = R"([{"name": "1.1.3"}, {"name": "1.2.0"}])";
    // Pads to exactly one byte over the cap. With the cap of 1048576 named in the warning below,
    // the 38 bytes of JSON get 1048539 spaces. Trailing spaces keep the JSON valid, so size alone
    // is the reason to drop it.
    body.append(QByteArray(int(SystemUpdateChecker::kMaxReplySize) + 1 - body.size(), ' '));
    OneShotHttpServer server(body, "200 OK", withLength);
    QVERIFY(server.listen());
    SystemUpdateChecker checker(QStringLiteral("1.1.3"), server.base(QStringLiteral("updates")));
    // The number is spelled out here, so a change of kMaxReplySize needs a change of this text as
    // well. After the drop the checker goes on with an empty reply, which brings the next two
    // messages.
    QTest::ignoreMessage(QtWarningMsg, "Reply exceeds 1048576 bytes, dropped.");
    QTest::ignoreMessage(QtWarningMsg, R"(Reply is not a json-array: "")");
    QTest::ignoreMessage(QtDebugMsg, "No updates found.");
    Report report;
    QVERIFY(runCheck(checker, report));
    QCOMPARE(report.count, 0);
}

void TestUpdateCheck::networkFailureReportsNothing()
{
    // A port on which nobody listens any more.
    QString base;
    {
        OneShotHttpServer closed({});
        QVERIFY(closed.listen());
        // The address is taken while the server still listens; leaving the block then frees the
        // port, and the connection is refused.
        base = closed.base(QStringLiteral("updates"));
    }
    SystemUpdateChecker checker(QStringLiteral("1.1.3"), base);
    QTest::ignoreMessage(QtWarningMsg, R"(Reply is not a json-array: "")");
    QTest::ignoreMessage(QtDebugMsg, "No updates found.");
    Report report;
    QVERIFY(runCheck(checker, report));
    QCOMPARE(report.count, 0);
}

void TestUpdateCheck::acceptedAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("https") << "https://updates.example.com/halcyra/" << true;
    QTest::newRow("http loopback") << "http://127.0.0.1:8080/u/" << true;
    // The accepted loopback addresses are not limited to 127.0.0.1.
    QTest::newRow("http other loopback") << "http://127.0.0.5/u/" << true;
    QTest::newRow("http ipv6 loopback") << "http://[::1]:8080/u/" << true;
    QTest::newRow("http remote") << "http://updates.example.com/halcyra/" << false;
    QTest::newRow("http remote address") << "http://192.0.2.7/u/" << false;
    // A host name is refused even if it usually means loopback, as what it resolves to is not
    // fixed by the address itself.
    QTest::newRow("http name of loopback") << "http://localhost/u/" << false;
    QTest::newRow("file") << "file:///tmp/version_history.json" << false;
    // Loopback alone is not enough; the scheme has to fit too.
    QTest::newRow("ftp") << "ftp://127.0.0.1/u/" << false;
    QTest::newRow("empty") << "" << false;
}

void TestUpdateCheck::acceptedAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, accepted);
    QCOMPARE(SystemUpdateChecker::isAcceptedAddress(QUrl(address)), accepted);
}

void TestUpdateCheck::refusedAddressMakesNoRequest()
{
    SystemUpdateChecker checker(QStringLiteral("1.1.3"), QStringLiteral("http://updates.example.com/halcyra"));
    QTest::ignoreMessage(QtWarningMsg, "Update address is neither HTTPS nor loopback, no update check: "
                                       "http://updates.example.com/halcyra/");
    checker.check();
    // No reply can come: the request was never sent.
    auto *network = checker.findChild<QNetworkAccessManager *>();
    // A QNetworkAccessManager is the parent of the replies it creates, so an empty child list
    // shows that no request was started.
    QVERIFY(network->findChildren<QNetworkReply *>().isEmpty());

    // The dialog does not hand pages of a refused address to the browser.
    UrlRecorder browserPages;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &browserPages, "openUrl");
    SoftwareUpdateNotificationDialog dialog(nullptr, QStringLiteral("http://updates.example.com/halcyra"),
                                            QStringLiteral("1.1.3"));
    QTest::ignoreMessage(QtWarningMsg,
                         "Not opening page of a refused update address: http://updates.example.com/halcyra/current.php");
    // Called directly instead of through the button. The warning names the page that was held
    // back, and the recorder stays empty.
    dialog.openDownloadPage();
    QVERIFY(browserPages.urls.isEmpty());
}

} // namespace UpdateCheckTest

using UpdateCheckTest::TestUpdateCheck;

// The using-declaration above lets the macro take a plain class name. The moc file is included
// because classes with Q_OBJECT are defined in this source file.
HALCYRA_WIDGET_TEST_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
