#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include "common/style/applicationstyle.h"
#include "plainmainwindow.h"
#include "support/screenshots.h"

class TestPlainMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startRequests_data();
    void startRequests();
    void raiseShowsAMinimisedWindow();
    void screenshot();

private:
    QTemporaryDir m_dir;
    QString m_file;
};

void TestPlainMainWindow::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Kelvorn"));
    QCoreApplication::setApplicationName(QStringLiteral("Halcyra"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.1.3"));
    m_file = m_dir.filePath(QStringLiteral("Bühne Ω.hyp"));
    QFile f(m_file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("folder.hyp")));
}

void TestPlainMainWindow::startRequests_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QString>("warning");
    const QString file = m_dir.filePath(QStringLiteral("Bühne Ω.hyp"));
    const QString ignoring = QStringLiteral("Ignoring the request to open %1 - it is no absolute path of an existing file");
    QTest::newRow("absolute path of a file") << QByteArray("open:" + file.toUtf8()) << true << QString();
    QTest::newRow("relative path") << QByteArray("open:Bühne Ω.hyp") << false << ignoring.arg("Bühne Ω.hyp");
    QTest::newRow("missing file") << QByteArray("open:" + file.toUtf8() + "x") << false << ignoring.arg(file + "x");
    const QString folder = m_dir.filePath(QStringLiteral("folder.hyp"));
    QTest::newRow("a folder") << QByteArray("open:" + folder.toUtf8()) << false << ignoring.arg(folder);
    QTest::newRow("empty path") << QByteArray("open:") << false << ignoring.arg(QString());
    QTest::newRow("unknown message") << QByteArray("close") << false
                                     << QStringLiteral("Message is not understood. Ignoring.");
    QTest::newRow("raise") << QByteArray("raise") << false << QString();
}

void TestPlainMainWindow::startRequests()
{
    QFETCH(QByteArray, message);
    QFETCH(bool, opened);
    QFETCH(QString, warning);
    PlainMainWindow window(nullptr, 16, QHostAddress());
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    window.handleApplicationMessage(message);
    QCOMPARE(window.openedFiles(), opened ? QStringList{m_file} : QStringList());
    if (opened)
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("openedFiles"))->text(), m_file);
}

void TestPlainMainWindow::raiseShowsAMinimisedWindow()
{
    PlainMainWindow window(nullptr, 16, QHostAddress(QStringLiteral("127.0.0.1")));
    QCOMPARE(window.interfaceAddress(), QHostAddress(QStringLiteral("127.0.0.1")));
    QCOMPARE(window.flashSizeMbit(), 16);
    window.showMinimized();
    window.handleApplicationMessage("raise");
    QVERIFY(!window.isMinimized());
    QVERIFY(window.isVisible());
    SAVE_SCREENSHOT(&window, QStringLiteral("plain-main-window-raised"));
}

void TestPlainMainWindow::screenshot()
{
    initApplicationStyle(QString());
    PlainMainWindow window(nullptr, 16, QHostAddress());
    window.setStyleSheet(loadApplicationStyle(&window));
    window.handleApplicationMessage("open:" + m_file.toUtf8());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    SAVE_SCREENSHOT(&window, QStringLiteral("plain-main-window"));
}

QTEST_MAIN(TestPlainMainWindow)
#include "tst_plainmainwindow.moc"
