#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest/QtTest>

#include <functional>
#include <memory>

#include "manager/window/zormanagerwindow.h"
#include "pxaapplication.h"
#include "pxl/registry/dcruniversal.h"
#include "singleinstance.h"
#include "startup.h"
#include "support/managerwindowrig.h"
#include "support/recordingprompter.h"
#include "support/testsettings.h"

// Requests that a later start hands over while the first instance's own start
// still shows a box: they reach the manager window once its start has ended.

namespace {

// Records the boxes; while the start-up problem box is open it runs what the
// test gives, then answers "Retry Starting without Reset".
class StartupBoxPrompter : public RecordingPrompter
{
public:
    std::function<void()> whileStartupBoxIsOpen;

    bool confirm(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                 const QString &acceptText, Qt::TextFormat format = Qt::PlainText) override
    {
        RecordingPrompter::confirm(parent, icon, title, text, acceptText, format);
        if (title.endsWith(QLatin1String("Startup Problem")) && whileStartupBoxIsOpen)
            whileStartupBoxIsOpen();
        return false;
    }
};

} // namespace

class TestHandover : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void requestDuringTheStartupBoxReachesTheWindow_data();
    void requestDuringTheStartupBoxReachesTheWindow();

private:
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    std::unique_ptr<QUdpSocket> m_silentPort;
    QTemporaryDir m_files;
};

void TestHandover::initTestCase()
{
    useEmptyTestSettings(QStringLiteral("HalcyraHandoverTest"));
    QVERIFY(setUpManagerWindowTests(m_registry, m_silentPort));
    QVERIFY(m_files.isValid());
}

void TestHandover::requestDuringTheStartupBoxReachesTheWindow_data()
{
    QTest::addColumn<QStringList>("requests");
    QTest::newRow("one file") << QStringList{"stage.xyz"};
    QTest::newRow("two files, in order") << QStringList{"first.xyz", "second.abc"};
}

void TestHandover::requestDuringTheStartupBoxReachesTheWindow()
{
    QFETCH(QStringList, requests);
    auto *app = qobject_cast<PxaApplication *>(QCoreApplication::instance());
    QVERIFY(app && !app->isSecondaryInstance());

    // A start that did not complete left the designer's marker behind.
    QTemporaryDir data;
    QFile marker(QDir(data.path()).filePath(QStringLiteral("STARTUPdev")));
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.close();

    auto owned = std::make_unique<StartupBoxPrompter>();
    StartupBoxPrompter *prompter = owned.get();
    std::unique_ptr<PxaGui::Prompter> previous = PxaGui::Prompter::install(std::move(owned));
    QStringList expectedBoxes;
    bool handedOver = false;
    prompter->whileStartupBoxIsOpen = [&] {
        // A later start hands its file over while the box waits for its answer;
        // the first instance reads it in the box's event loop.
        QSignalSpy arrived(app->singleInstance(), &SingleInstance::receivedMessage);
        for (const QString &name : requests) {
            const QString path = m_files.filePath(name);
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly))
                return;
            file.close();
            if (!app->sendMessage("open:" + path.toUtf8(), 5000))
                return;
            expectedBoxes << QStringLiteral("Unknown Filetype: %1-files cannot be opened by this application.")
                                 .arg(QFileInfo(name).suffix().toUpper());
        }
        handedOver = QTest::qWaitFor([&] { return arrived.size() == requests.size(); }, 10000);
    };

    ManagerServices services = loopbackManagerServices(m_registry.get(), m_silentPort->localPort());
    services.dataFolder = data.path();
    {
        ZorManagerWindow window(services);
        QVERIFY(handedOver);
        QCOMPARE(prompter->boxes.size(), 1);
        QVERIFY(prompter->boxes.first().title.endsWith(QLatin1String("Startup Problem")));

        attachManagerWindow(*app, window);
        QTRY_COMPARE_WITH_TIMEOUT(prompter->boxes.size(), 1 + requests.size(), 10000);
        QStringList shown;
        for (int i = 1; i < prompter->boxes.size(); ++i)
            shown << prompter->boxes.at(i).title + QStringLiteral(": ") + prompter->boxes.at(i).text;
        QCOMPARE(shown, expectedBoxes);
        QCOMPARE(app->keptMessageCount(), 0);

        // Later requests go straight to the window.
        const QString later = m_files.filePath(QStringLiteral("later.qqq"));
        QFile file(later);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(app->sendMessage("open:" + later.toUtf8(), 5000));
        QTRY_COMPARE_WITH_TIMEOUT(prompter->boxes.size(), 2 + requests.size(), 10000);
        QCOMPARE(prompter->boxes.last().text, QStringLiteral("QQQ-files cannot be opened by this application."));
    }
    PxaGui::Prompter::install(std::move(previous));
}

int main(int argc, char **argv)
{
    // A runtime folder of the test's own, so that no running program is met.
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    PxaApplication app(QStringLiteral("Kelvorn"), QStringLiteral("HalcyraHandoverTest"), argc, argv);
    TestHandover test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_handover.moc"
