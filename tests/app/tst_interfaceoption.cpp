#include <QHostAddress>
#include <QtTest>

#include "startup.h"
#include "support/recordingprompter.h"
#include "support/widgettestmain.h"

// The "--itf" option's value becomes the interface the device manager listens
// on. Checked here rather than by starting the program, so that no test makes
// the program listen and broadcast on every interface of the machine.
class TestInterfaceOption : public QObject
{
    Q_OBJECT

private slots:
    void addressAndWarning_data();
    void addressAndWarning();
};

void TestInterfaceOption::addressAndWarning_data()
{
    const QString notFound = QStringLiteral(
        "The interface %1, configured via command-line option, wasn't found. Until it is available, there'll be no "
        "network access. To use another network interface, remove or modify the --itf command line argument and "
        "restart the application.");
    QTest::addColumn<QString>("itf");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("no interface") << QString() << QString() << QString() << QString();
    QTest::newRow("no address") << QStringLiteral("not-an-ip") << QString()
                                << QStringLiteral("Unrecognized Command Line Option")
                                << QStringLiteral("not-an-ip is not a valid host address. It'll be ignored.");
    // An address of the documentation range, carried by no interface of the machine.
    QTest::newRow("no such interface") << QStringLiteral("192.0.2.77") << QStringLiteral("192.0.2.77")
                                       << QStringLiteral("Interface Specified via Command Line Not Found")
                                       << notFound.arg(QStringLiteral("192.0.2.77"));
    // The loopback interface cannot broadcast: a warning, and the address is kept.
    QTest::newRow("loopback") << QStringLiteral("127.0.0.1") << QStringLiteral("127.0.0.1")
                              << QStringLiteral("Interface Specified via Command Line Not Found")
                              << notFound.arg(QStringLiteral("127.0.0.1"));
}

void TestInterfaceOption::addressAndWarning()
{
    QFETCH(QString, itf);
    QFETCH(QString, address);
    QFETCH(QString, title);
    QFETCH(QString, text);
    RecordingPrompterGuard prompter;
    const QHostAddress result = interfaceAddressOption(itf);
    QCOMPARE(result.isNull(), address.isEmpty());
    if (!address.isEmpty())
        QCOMPARE(result, QHostAddress(address));
    if (title.isEmpty()) {
        QVERIFY(prompter->boxes.isEmpty());
    } else {
        QCOMPARE(prompter->boxes.size(), 1);
        QCOMPARE(prompter->boxes[0].icon, QMessageBox::Warning);
        QCOMPARE(prompter->boxes[0].title, title);
        QCOMPARE(prompter->boxes[0].text, text);
    }
}

HALCYRA_WIDGET_TEST_MAIN(TestInterfaceOption)
#include "tst_interfaceoption.moc"
