/*
 * Pins the message texts of the exception classes and how they behave when copied, raised again or
 * carried out of another thread. The message rows build each exception and compare what() with the
 * full expected text. The other slots show that raise() and clone() keep the text but not the
 * derived type, so code that catches after such a step has to name the root class Exception.
 */
#include <QtTest>
#include <QtConcurrent>

#include "pxa/core/exception.h"
#include "pxa/identity/identityerrors.h"
#include "pxa/image/imageerrors.h"
#include "pxa/json/jsonerrors.h"
#include "pxa/presetlist/presetlisterrors.h"
#include "pxa/tree/treeerrors.h"
#include "pxa/xmlpreset/xmlpreseterrors.h"
#include "support/testmain.h"

using namespace Pxa;

class TestException : public QObject
{
    Q_OBJECT
private slots:
    void messages_data();
    void messages();
    void raiseYieldsRootClass();
    void utf8RoundTrip();
    void crossesFutureWithMessage();
    void placeholdersInArgumentsStayLiteral();
};

// Each row turns what() into a QString at once, because the exception is a temporary that is gone
// when the statement ends.
void TestException::messages_data()
{
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");
    QTest::newRow("format version")
        << QString(UnsupportedFormatVersion(4, 3).what())
        << "ConfigurationError: Couldn't parse \"config\": Found format_version 4, supported is <= 3";
    QTest::newRow("config file")
        << QString(ConfigFileNotFoundError(":/fax/model_config.json").what())
        << "ConfigurationError: Couldn't parse \":/fax/model_config.json\": Failed to open config file";
    QTest::newRow("split off") << QString(SplitOffParseFailed(4, 2).what())
                               << "Failed parsing binary data: Tried reading 4 bytes, but only 2 bytes left";
    QTest::newRow("child array")
        << QString(IllegalChildArraySizeError(0, "device", "output", 1, 999).what())
        << "Size 0 forbidden device > output, allowed range is 1..999";
    // The value's type name is part of the text, so the QVariant has to hold an int here.
    QTest::newRow("illegal data") << QString(IllegalItemData(QVariant(11), "eqtype").what())
                                  << "Illegal data 11 (int) for item of tag eqtype.";
    QTest::newRow("out of range") << QString(TreeItemDataOutOfRange(-5, "gain").what())
                                  << "Illegal value -5 on item of tag gain";
    QTest::newRow("device name") << QString(IllegalDeviceName("x").what()) << "Illegal device name \"x\".";
    QTest::newRow("duplicate") << QString(DuplicateInfoException("a", "b").what())
                               << "Duplicate xoverPrest encountered: a (b)";
    // An empty argument leaves its place empty, hence the two spaces after the colon.
    QTest::newRow("empty arg") << QString(ChildNotFoundError("", "eq").what())
                               << "ChildNotFoundError:  has not enough children named eq";
    QTest::newRow("empty root") << QString(Exception(QString()).what()) << QString();
}

void TestException::messages()
{
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
}

// raise() must not throw something the inner TreeItemError handler matches; the object passes it
// and arrives at the outer handler as an Exception with the text intact. A handler for a derived
// class therefore works for a plain throw but not after raise().
void TestException::raiseYieldsRootClass()
{
    TreeItemDataOutOfRange original(3, "gain");
    bool caughtAsTreeError = false;
    bool caughtAsRoot = false;
    try {
        try {
            original.raise();
        } catch (const TreeItemError &) {
            caughtAsTreeError = true;
        }
    } catch (const Exception &e) {
        caughtAsRoot = true;
        QCOMPARE(QString(e.what()), QString(original.what()));
    }
    QVERIFY(!caughtAsTreeError);
    QVERIFY(caughtAsRoot);

    DuplicateInfoException dup("x", "y");
    // The caller owns the clone. It is no DuplicateInfoException any more, yet carries the same
    // message.
    std::unique_ptr<Exception> copy(dup.clone());
    QVERIFY(dynamic_cast<DuplicateInfoException *>(copy.get()) == nullptr);
    QCOMPARE(QByteArray(copy->what()), QByteArray(dup.what()));
}

// The name lies outside Latin-1, four characters of three UTF-8 bytes each, so a conversion
// through a narrower encoding would change the bytes of what().
void TestException::utf8RoundTrip()
{
    const QString name = QString::fromUtf8("功放一号");
    IllegalDeviceName e(name);
    QCOMPARE(QByteArray(e.what()), QStringLiteral("Illegal device name \"%1\".").arg(name).toUtf8());
}

void TestException::crossesFutureWithMessage()
{
    // QtConcurrent stores an exception through clone() and throws it again through raise() in the
    // waiting thread, which is why the handler below names the root class.
    QFuture<void> f = QtConcurrent::run([] { throw PresetSaveFailed("a.xml"); });
    try {
        f.waitForFinished();
        QFAIL("no exception");
    } catch (const Exception &e) {
        QCOMPARE(QString(e.what()), QString("Failed to save preset \"a.xml\"."));
    }
}

// Filling a pattern with one arg() call after another would replace markers inside text already
// inserted: with "%1" and then "%2 x", the second call would hit the inserted "%1" and leave the
// pattern's own %2 standing.
void TestException::placeholdersInArgumentsStayLiteral()
{
    QCOMPARE(QString(ConfigurationError("%1", "%2 x").what()),
             QString("ConfigurationError: Couldn't parse \"%1\": %2 x"));
    QCOMPARE(QString(PresetIncompatible("%2", "%3", "r").what()),
             QString("Preset \"%2\" is not compatible to Device \"%3\": r"));
}

HALCYRA_TEST_MAIN(TestException)
#include "tst_exception.moc"
