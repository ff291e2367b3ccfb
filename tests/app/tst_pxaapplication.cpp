#include <QFileOpenEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <memory>
#include <stdexcept>

#include "common/prompt/prompter.h"
#include "pxa/core/exception.h"
#include "pxaapplication.h"
#include "singleinstance.h"
#include "startup.h"

namespace {

struct Box
{
    QMessageBox::Icon icon;
    QString title;
    QString text;
};

// Records the boxes instead of showing them.
class RecordingPrompter : public PxaGui::Prompter
{
public:
    explicit RecordingPrompter(QList<Box> *boxes)
        : m_boxes(boxes)
    {
    }
    QMessageBox::StandardButton message(QWidget *, QMessageBox::Icon icon, const QString &title, const QString &text,
                                        QMessageBox::StandardButtons, QMessageBox::StandardButton def,
                                        Qt::TextFormat = Qt::PlainText) override
    {
        m_boxes->append({icon, title, text});
        return def;
    }

private:
    QList<Box> *m_boxes;
};

// Throws what it was given from its event handler.
class Thrower : public QObject
{
public:
    std::function<void()> action;

protected:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User)
            action();
        return QObject::event(e);
    }
};

} // namespace

class TestPxaApplication : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void exceptionsEndTheEventLoopWithABox_data();
    void exceptionsEndTheEventLoopWithABox();
    void fileOpenEventsBecomeASignal();
    void firstInstanceOfTheUser();
    // Last: the application takes no requests afterwards.
    void startThatEndsRefusesRequestsAndNamesTheirFiles();

private:
    QList<Box> m_boxes;
};

void TestPxaApplication::init()
{
    m_boxes.clear();
    PxaGui::Prompter::install(std::make_unique<RecordingPrompter>(&m_boxes));
}

void TestPxaApplication::exceptionsEndTheEventLoopWithABox_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::newRow("program exception") << 0 << "Oops, something has gone wrong..." << "Gerät nicht lesbar";
    QTest::newRow("standard exception") << 1 << "Oops, something has gone wrong..." << "vector::at";
    QTest::newRow("C string") << 2 << "Ouch, it looks like the programmer has made a mistake..." << "not reached";
}

void TestPxaApplication::exceptionsEndTheEventLoopWithABox()
{
    QFETCH(int, kind);
    QFETCH(QString, title);
    QFETCH(QString, message);
    Thrower thrower;
    thrower.action = [kind, message] {
        if (kind == 0)
            throw Pxa::Exception(message);
        if (kind == 1)
            throw std::out_of_range(message.toStdString());
        static QByteArray text;
        text = message.toUtf8();
        throw static_cast<const char *>(text.constData());
    };
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QTest::ignoreMessage(QtCriticalMsg,
                         qPrintable(QStringLiteral("Exception reached the event loop: %1").arg(message)));
    QCOMPARE(QCoreApplication::exec(), 1);
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.first().icon, QMessageBox::Critical);
    QCOMPARE(m_boxes.first().title, title);
    QCOMPARE(m_boxes.first().text,
             QStringLiteral("Tell this to the support team, they may be able to help you:\n\"%1\"").arg(message));
}

void TestPxaApplication::fileOpenEventsBecomeASignal()
{
    auto *app = qobject_cast<PxaApplication *>(QCoreApplication::instance());
    QVERIFY(app);
    QSignalSpy opened(app, &PxaApplication::fileOpenRequested);
    QFileOpenEvent event(QStringLiteral("/tmp/show.hyp"));
    QVERIFY(QCoreApplication::sendEvent(app, &event));
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().first().toString(), QStringLiteral("/tmp/show.hyp"));
}

void TestPxaApplication::firstInstanceOfTheUser()
{
    auto *app = qobject_cast<PxaApplication *>(QCoreApplication::instance());
    QVERIFY(!app->isSecondaryInstance());
    QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Kelvorn"));
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("HalcyraTest"));
    // The lock and the server live in the user's runtime folder.
    QVERIFY(app->singleInstance()->serverPath().startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR") + "/"));
}

// A first start that ends with a box: the requests that reached it (kept for
// a window that never came, or still waiting for the event loop) come back
// to be named in the box, and later starts are refused from then on.
void TestPxaApplication::startThatEndsRefusesRequestsAndNamesTheirFiles()
{
    auto *app = qobject_cast<PxaApplication *>(QCoreApplication::instance());
    SingleInstance later(SingleInstance::key(QStringLiteral("Kelvorn"), QStringLiteral("HalcyraTest")),
                         qEnvironmentVariable("XDG_RUNTIME_DIR"));
    QVERIFY(!later.isPrimary());
    const QByteArray first = QByteArrayLiteral("open:") + QStringLiteral("/show/Bühne Ω.hyp").toUtf8();
    QVERIFY(later.sendMessage(first, 1000));
    QTRY_COMPARE_WITH_TIMEOUT(app->keptMessageCount(), 1, 10000);
    // Not yet taken by the event loop.
    QVERIFY(later.sendMessage("raise", 1000));
    QVERIFY(later.sendMessage("open:/show/second.hyp", 1000));

    const QList<QByteArray> unserved = app->refuseRequests();
    QCOMPARE(unserved, (QList<QByteArray>{first, "raise", "open:/show/second.hyp"}));
    QCOMPARE(unservedRequestsNote(unserved),
             QStringLiteral("\n\nThe file \"/show/Bühne Ω.hyp\" that another start of Halcyra handed over was not "
                            "opened.\n\nThe file \"/show/second.hyp\" that another start of Halcyra handed over was "
                            "not opened."));
    QCOMPARE(unservedRequestsNote({"raise"}), QString());
    QCOMPARE(app->keptMessageCount(), 0);
    QVERIFY(!later.sendMessage(first, 100));
    QCOMPARE(app->refuseRequests(), QList<QByteArray>());
}

int main(int argc, char **argv)
{
    // A runtime folder of the test's own, so that no running program is met.
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    PxaApplication app(QStringLiteral("Kelvorn"), QStringLiteral("HalcyraTest"), argc, argv);
    TestPxaApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pxaapplication.moc"
