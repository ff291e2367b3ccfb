#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include "pxa/core/exception.h"
#include "pxl/autoeq/autoeqconfigfile.h"
#include "support/testmain.h"

Q_DECLARE_METATYPE(Pxa::AutoEqConfig)

namespace {

bool sameConfig(const Pxa::AutoEqConfig &a, const Pxa::AutoEqConfig &b)
{
    if (a.biquads.size() != b.biquads.size())
        return false;
    for (int i = 0; i < a.biquads.size(); ++i) {
        const Pxa::BiquadParam &x = a.biquads[i].first;
        const Pxa::BiquadParam &y = b.biquads[i].first;
        if (x.freq != y.freq || x.type != y.type || x.q != y.q || x.gain != y.gain
            || a.biquads[i].second != b.biquads[i].second)
            return false;
    }
    return a.lowCutOffFilterChar == b.lowCutOffFilterChar && a.lowCutOffFreq == b.lowCutOffFreq
           && a.lowCutOffOrder == b.lowCutOffOrder && a.highCutOffFilterChar == b.highCutOffFilterChar
           && a.highCutOffFreq == b.highCutOffFreq && a.highCutOffOrder == b.highCutOffOrder
           && a.slopeDbOctave == b.slopeDbOctave && a.logSmoothBWOctFraction == b.logSmoothBWOctFraction
           && a.maxBoost_dB == b.maxBoost_dB && a.nTaps == b.nTaps;
}

Pxa::AutoEqConfig aeqSample()
{
    Pxa::AutoEqConfig config;
    config.lowCutOffFilterChar = 3;
    config.lowCutOffFreq = 63.5;
    config.lowCutOffOrder = 8;
    config.highCutOffFilterChar = 1;
    config.highCutOffFreq = 17000.25;
    config.highCutOffOrder = 2;
    config.slopeDbOctave = -1.1;
    config.logSmoothBWOctFraction = 6.0;
    config.maxBoost_dB = 12.5;
    config.nTaps = 2048;
    config.biquads = {{Pxa::BiquadParam{250.0, Pxa::Bell, 1.4, -3.3}, true},
                      {Pxa::BiquadParam{8000.0, Pxa::HighShelf12, 0.7, 2.0}, false}};
    return config;
}

QJsonObject aeqJson(const QByteArray &document)
{
    return QJsonDocument::fromJson(document).object();
}

QByteArray aeqWithRecord(const QJsonObject &record, const QString &rootName = QStringLiteral("AutoEqConfig"))
{
    return QJsonDocument(QJsonObject{{rootName, record}}).toJson();
}

} // namespace

// Auto-EQ parameter files: the document as written, what reading accepts and
// what it refuses (with the warning naming the reason).
class TestAutoEqConfigFile : public QObject
{
    Q_OBJECT
private slots:
    void writtenDocumentLayout();
    void roundTripThroughAFile();
    void lenientReading();
    void refusedDocuments_data();
    void refusedDocuments();
    void unwritableTargetThrowsAndKeepsNothing();
};

void TestAutoEqConfigFile::writtenDocumentLayout()
{
    const QByteArray document = Pxl::autoEqConfigDocument(aeqSample());
    // Members in order, integers as integers and numbers with a point.
    const QList<QByteArray> order{"\"AutoEqConfig\"", "\"cereal_class_version\"", "\"lowCutOffFilterChar\": 3",
                                  "\"lowCutOffFreq\": 63.5", "\"lowCutOffOrder\": 8", "\"highCutOffFilterChar\": 1",
                                  "\"highCutOffFreq\": 17000.25", "\"highCutOffOrder\": 2",
                                  "\"slopeDbOctave\": -1.1", "\"logSmoothBWOctFraction\": 6.0",
                                  "\"maxBoost_dB\": 12.5", "\"nTaps\": 2048", "\"biquads\""};
    int at = 0;
    for (const QByteArray &piece : order) {
        const int found = document.indexOf(piece, at);
        QVERIFY2(found >= at, piece.constData());
        at = found;
    }
    const QJsonArray bands = aeqJson(document).value("AutoEqConfig").toObject().value("biquads").toArray();
    QCOMPARE(bands.size(), 2);
    // The band version member stands in the first band only.
    QVERIFY(bands[0].toObject().value("first").toObject().contains("cereal_class_version"));
    QVERIFY(!bands[1].toObject().value("first").toObject().contains("cereal_class_version"));
    QCOMPARE(bands[1].toObject().value("second").toBool(), false);
    QCOMPARE(bands[0].toObject().value("first").toObject().value("type").toInt(), 4);

    // Without bands: an empty array and no band version anywhere.
    const QByteArray fresh = Pxl::autoEqConfigDocument(Pxa::AutoEqConfig());
    QCOMPARE(aeqJson(fresh).value("AutoEqConfig").toObject().value("biquads").toArray().size(), 0);
    QCOMPARE(fresh.count("cereal_class_version"), 1);
    QVERIFY(fresh.contains("\"lowCutOffFreq\": 100.0"));
}

void TestAutoEqConfigFile::roundTripThroughAFile()
{
    QTemporaryDir dir;
    for (const Pxa::AutoEqConfig &config : {aeqSample(), Pxa::AutoEqConfig()}) {
        const QString path = dir.filePath(QStringLiteral("sample.aeq"));
        Pxl::writeAutoEqConfigFile(config, path);
        const std::optional<Pxa::AutoEqConfig> read = Pxl::readAutoEqConfigFile(path);
        QVERIFY(read);
        QVERIFY(sameConfig(*read, config));
    }
    // Nothing but the file is left in the folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"sample.aeq"});
}

void TestAutoEqConfigFile::lenientReading()
{
    QJsonObject record = aeqJson(Pxl::autoEqConfigDocument(aeqSample())).value("AutoEqConfig").toObject();
    // Another root name, an unknown member, members in another order (JSON
    // objects of Qt are sorted by name).
    record.insert(QStringLiteral("comment"), QStringLiteral("from another program"));
    std::optional<Pxa::AutoEqConfig> read = Pxl::readAutoEqConfigDocument(aeqWithRecord(record, "Other"), "x.aeq");
    QVERIFY(read);
    QVERIFY(sameConfig(*read, aeqSample()));
    // A root array whose first element is the record.
    read = Pxl::readAutoEqConfigDocument(QJsonDocument(QJsonArray{record}).toJson(), "x.aeq");
    QVERIFY(read);
    // An integral frequency is read as a number.
    QByteArray text = aeqWithRecord(record);
    text.replace("63.5", "100");
    read = Pxl::readAutoEqConfigDocument(text, "x.aeq");
    QVERIFY(read);
    QCOMPARE(read->lowCutOffFreq, 100.0);
    // A version member in a later band is ignored.
    QJsonArray bands = record.value("biquads").toArray();
    QJsonObject second = bands[1].toObject();
    QJsonObject settings = second.value("first").toObject();
    settings.insert("cereal_class_version", 0);
    second.insert("first", settings);
    bands[1] = second;
    record.insert("biquads", bands);
    QVERIFY(Pxl::readAutoEqConfigDocument(aeqWithRecord(record), "x.aeq"));
}

void TestAutoEqConfigFile::refusedDocuments_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("reason");
    const QByteArray base = Pxl::autoEqConfigDocument(aeqSample());
    const auto replaced = [&base](const QByteArray &from, const QByteArray &to) {
        QByteArray text = base;
        text.replace(from, to);
        return text;
    };
    QTest::newRow("integer member written as a number") << replaced("\"lowCutOffOrder\": 8", "\"lowCutOffOrder\": 4.0")
                                                        << "";
    QTest::newRow("no version member") << replaced("\"cereal_class_version\": 0,\n        \"lowCutOffFilterChar\"",
                                                   "\"lowCutOffFilterChar\"")
                                       << "";
    QTest::newRow("missing member") << replaced("\"nTaps\": 2048,", "") << "";
    QTest::newRow("syntax error") << base.left(base.size() / 2) << "";
    QTest::newRow("band without active flag") << replaced(",\n                \"second\": false", "") << "";
    QTest::newRow("characteristic 4") << replaced("\"lowCutOffFilterChar\": 3", "\"lowCutOffFilterChar\": 4")
                                      << "\"lowCutOffFilterChar\" is 4, not within 0 to 3";
    QTest::newRow("order 0") << replaced("\"highCutOffOrder\": 2", "\"highCutOffOrder\": 0")
                             << "\"highCutOffOrder\" is 0, not within 1 to 16";
    QTest::newRow("order 17") << replaced("\"lowCutOffOrder\": 8", "\"lowCutOffOrder\": 17")
                              << "\"lowCutOffOrder\" is 17, not within 1 to 16";
    QTest::newRow("19 Hz") << replaced("\"lowCutOffFreq\": 63.5", "\"lowCutOffFreq\": 19.5")
                           << "\"lowCutOffFreq\" is 19.5, not within 20 to 24000";
    QTest::newRow("24001 Hz") << replaced("\"highCutOffFreq\": 17000.25", "\"highCutOffFreq\": 24001")
                              << "\"highCutOffFreq\" is 24001, not within 20 to 24000";
    QTest::newRow("slope") << replaced("\"slopeDbOctave\": -1.1", "\"slopeDbOctave\": -20.5")
                           << "\"slopeDbOctave\" is -20.5, not within -20 to 20";
    QTest::newRow("smoothing") << replaced("\"logSmoothBWOctFraction\": 6.0", "\"logSmoothBWOctFraction\": 0.5")
                               << "\"logSmoothBWOctFraction\" is 0.5, not within 1 to 12";
    QTest::newRow("boost") << replaced("\"maxBoost_dB\": 12.5", "\"maxBoost_dB\": 100")
                           << "\"maxBoost_dB\" is 100, not within 0 to 99.99";
    QTest::newRow("taps") << replaced("\"nTaps\": 2048", "\"nTaps\": 16385")
                          << "\"nTaps\" is 16385, not within 1 to 16384";
    QTest::newRow("band type") << replaced("\"type\": 8", "\"type\": 11")
                               << "\"type\" of band 1 is 11, not within 0 to 10";
    QTest::newRow("band frequency") << replaced("\"freq\": 250.0", "\"freq\": 0.0")
                                    << "\"freq\" of band 0 is 0, not a positive number";
    QTest::newRow("band quality") << replaced("\"q\": 0.7", "\"q\": -0.7")
                                  << "\"q\" of band 1 is -0.7, not a positive number";
    QJsonObject record = aeqJson(base).value("AutoEqConfig").toObject();
    QJsonArray many;
    for (int i = 0; i < 21; ++i)
        many.append(record.value("biquads").toArray().at(1));
    record.insert("biquads", many);
    QTest::newRow("21 bands") << aeqWithRecord(record) << "\"biquads\" holds 21 bands, more than 20";
    QTest::newRow("nested deeply") << QByteArray(40, '[') + QByteArray(40, ']')
                                   << "nested more than 32 levels deep";
    QTest::newRow("root scalar") << QByteArray("42") << "";
    // Refused before the parser reads a prefix of it with the faults of its
    // full-precision conversion.
    QTest::newRow("malformed number") << "{\"AutoEqConfig\":{\"lowCutOffFreq\":0." + QByteArray(60, '0') + ".0}}"
                                      << "malformed number 0." + QString(38, '0') + "...";
    QTest::newRow("exponent without digits") << replaced("\"lowCutOffFreq\": 63.5", "\"lowCutOffFreq\": 63.5e")
                                             << "malformed number 63.5e";
}

void TestAutoEqConfigFile::refusedDocuments()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, reason);
    const QString prefix = QStringLiteral("Auto EQ config x.aeq not readable: ");
    if (reason.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(prefix) + ".+"));
    else
        QTest::ignoreMessage(QtWarningMsg, qPrintable(prefix + reason));
    QVERIFY(!Pxl::readAutoEqConfigDocument(document, QStringLiteral("x.aeq")));
}

void TestAutoEqConfigFile::unwritableTargetThrowsAndKeepsNothing()
{
    QTemporaryDir dir;
    // A folder below a regular file cannot be made, not even by root.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString path = dir.filePath(QStringLiteral("file/sub/x.aeq"));
    bool thrown = false;
    try {
        Pxl::writeAutoEqConfigFile(aeqSample(), path);
    } catch (const Pxa::Exception &) {
        thrown = true;
    }
    QVERIFY(thrown);
    // Too large a file is refused before it is parsed.
    const QString large = dir.filePath(QStringLiteral("large.aeq"));
    QFile file(large);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(QByteArray(Pxl::AutoEqConfigLimits::maxFileSize + 1, ' ')) > 0);
    file.close();
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Auto EQ config %1 not readable: file of %2 bytes is "
                                                                 "too large")
                                                      .arg(large)
                                                      .arg(Pxl::AutoEqConfigLimits::maxFileSize + 1)));
    QVERIFY(!Pxl::readAutoEqConfigFile(large));
}

HALCYRA_TEST_MAIN(TestAutoEqConfigFile)
#include "tst_autoeqconfigfile.moc"
