/*
 * Probes shared lookup data at its limits: an address pattern, step tables, name patterns, input
 * names and the columns of scenario tables. The checks driven by values pair a _data slot that
 * fills rows with a slot that runs once per row. The check of the input sources walks the real
 * tables instead, so it also covers entries added later.
 */
#include <QRegularExpressionValidator>
#include <QtTest>

#include "pxa/tables/globaltables.h"
#include "pxa/tree/tiba.h"
#include "support/testmain.h"

namespace {

// Tells whether the pattern covers the name from start to end; without the anchors, "Amp*1" would
// pass because a part of it matches. Just the pattern text is carried over, not its options, so a
// pattern has to work by its text alone.
bool wholeMatch(const QRegularExpression &pattern, const QString &name)
{
    const QRegularExpression anchored(QRegularExpression::anchoredPattern(pattern.pattern()));
    return anchored.match(name).hasMatch();
}

} // namespace

class TestGlobalTables : public QObject
{
    Q_OBJECT

private slots:
    void inputTypePattern_data();
    void inputTypePattern();
    void steps_data();
    void steps();
    void namePatterns_data();
    void namePatterns();
    void namePatternsInValidators();
    void inputSources();
    void scenarioColumns_data();
    void scenarioColumns();
};

void TestGlobalTables::inputTypePattern_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("matches");
    QTest::newRow("any input's type") << "/device/input[3]/inputtype" << true;
    // An address without an index must match as well as one with an index.
    QTest::newRow("the first input's type") << "/device/input/inputtype" << true;
    QTest::newRow("an output's type") << "/device/output[3]/inputtype" << false;
    QTest::newRow("another value of an input") << "/device/input[3]/gain" << false;
    // The pattern stands for the value below the input, so the shorter address of the input itself
    // must not match.
    QTest::newRow("the input itself") << "/device/input[3]" << false;
}

void TestGlobalTables::inputTypePattern()
{
    QFETCH(QString, address);
    QFETCH(bool, matches);
    // The pattern is wrapped in a list of one, since matching is done by the list type.
    QCOMPARE(Pxa::TIBA({Pxa::inputTypePattern()}).matches(Pxa::TIAddr::fromString(address)), matches);
}

void TestGlobalTables::steps_data()
{
    QTest::addColumn<bool>("frequency");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("step");
    QTest::newRow("99.9 Hz") << true << 99.9 << 5.0;
    // A limit belongs to the range above it: 99.9 Hz still steps by 5, while 100 Hz already steps
    // by 10. The same holds at 10 kHz and, in the scalar table, at 1.
    QTest::newRow("100 Hz") << true << 100.0 << 10.0;
    QTest::newRow("9999 Hz") << true << 9999.0 << 500.0;
    QTest::newRow("10 kHz") << true << 10000.0 << 1000.0;
    QTest::newRow("20 kHz") << true << 20000.0 << 1000.0;
    QTest::newRow("0.99") << false << 0.99 << 0.05;
    QTest::newRow("1") << false << 1.0 << 0.1;
    QTest::newRow("19.5") << false << 19.5 << 1.0;
    QTest::newRow("500") << false << 500.0 << 50.0;
}

void TestGlobalTables::steps()
{
    QFETCH(bool, frequency);
    QFETCH(double, value);
    QFETCH(double, step);
    QCOMPARE(Pxa::stepForValue(frequency ? Pxa::frequencyStepTable() : Pxa::scalarStepTable(), value), step);
}

void TestGlobalTables::namePatterns_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::newRow("no star: star") << "noStar" << "Amp*1" << false;
    QTest::newRow("no star: blank inside") << "noStar" << "Amp 1" << true;
    QTest::newRow("ascii: leading blank") << "ascii" << " Amp" << false;
    QTest::newRow("ascii: trailing blank") << "ascii" << "Amp " << false;
    // The longest name has 22 characters, and 31 for the long pattern; each limit is tested with
    // the last length accepted and the first one refused.
    QTest::newRow("ascii: 22") << "ascii" << QString(22, 'a') << true;
    QTest::newRow("ascii: 23") << "ascii" << QString(23, 'a') << false;
    QTest::newRow("ascii: one") << "ascii" << "A" << true;
    QTest::newRow("ascii: empty") << "ascii" << "" << false;
    QTest::newRow("ascii: umlaut") << "ascii" << QStringLiteral("B\u00FChne") << false;
    QTest::newRow("ascii: tab") << "ascii" << "A\tB" << false;
    QTest::newRow("latin1: umlaut") << "latin1" << QStringLiteral("B\u00FChne") << true;
    QTest::newRow("latin1: leading accent") << "latin1" << QStringLiteral("\u00C0 la carte") << true;
    // U+00B0 is part of Latin-1 but lies below U+00C0, where the accented letters start, so the
    // degree sign is refused although the umlaut U+00FC passes.
    QTest::newRow("latin1: below U+00C0") << "latin1" << QStringLiteral("5\u00B0C") << false;
    QTest::newRow("latin1: euro") << "latin1" << QStringLiteral("5\u20AC") << false;
    QTest::newRow("latin1: 23") << "latin1" << QString(23, QChar(0xE9)) << false;
    QTest::newRow("long: 31") << "long" << QString(31, 'x') << true;
    QTest::newRow("long: 32") << "long" << QString(32, 'x') << false;
    QTest::newRow("long: blank inside") << "long" << "Left Main Hang" << true;
}

void TestGlobalTables::namePatterns()
{
    QFETCH(QString, pattern);
    QFETCH(QString, name);
    QFETCH(bool, valid);
    // Maps the names used in the rows to the patterns. Holding addresses works because the
    // functions return references to objects that outlive this call.
    const QMap<QString, const QRegularExpression *> patterns{
        {"latin1", &Pxa::latin1NamePattern()},
        {"ascii", &Pxa::asciiNamePattern()},
        {"long", &Pxa::asciiLongNamePattern()},
        {"noStar", &Pxa::asciiNoStarNamePattern()},
    };
    const QRegularExpression *p = patterns.value(pattern);
    // A misspelt pattern name in a row gives a null pointer here, which has to be caught before
    // the pointer is dereferenced below.
    QVERIFY(p && p->isValid());
    QCOMPARE(wholeMatch(*p, name), valid);
}

void TestGlobalTables::namePatternsInValidators()
{
    // The validator anchors the pattern itself, so the bare pattern is passed in. A star must give
    // Invalid and not Intermediate: no further typing could make the text acceptable, and an input
    // field can refuse the key at once.
    QRegularExpressionValidator v(Pxa::asciiNoStarNamePattern());
    QString text = QStringLiteral("Amp*1");
    int pos = 0;
    QCOMPARE(v.validate(text, pos), QValidator::Invalid);
    text = QStringLiteral("Amp 1");
    QCOMPARE(v.validate(text, pos), QValidator::Acceptable);
}

void TestGlobalTables::inputSources()
{
    // The sources that take the input as set on the device are the ones
    // named for it, and every source has a name of its own.
    for (auto it = Pxa::userInputNames().cbegin(); it != Pxa::userInputNames().cend(); ++it) {
        // Both sides must agree for each source: a name starting with "Device Setting" whose id is
        // not in the list fails, and so does a listed id with a different name.
        QCOMPARE(Pxa::deviceSettingInputs().contains(it.key()), it.value().startsWith(QLatin1String("Device Setting")));
        // Looking the name up backwards must give this one id; a second source with the same name
        // would make the list longer.
        QCOMPARE(Pxa::userInputNames().keys(it.value()), QList<int>{it.key()});
    }
    // The loop above starts from the named sources, so a listed id without a name would slip
    // through it. This loop covers that direction.
    for (int id : Pxa::deviceSettingInputs())
        QVERIFY(Pxa::userInputNames().contains(id));
}

void TestGlobalTables::scenarioColumns_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("version");
    QTest::addColumn<QStringList>("columns");
    QTest::newRow("dsp version 4") << "dsp" << 4
                                   << QStringList{"id", "device_type_id", "active_preset_id", "unique_id", "model_id",
                                                  "vendor_id", "user_preset", "master_gain", "user_input"};
    // Columns depend on the version of the scenario: version 1 has four, version 4 has nine and
    // version 12 has eleven. Newer columns follow the older ones, and the comparison includes the
    // order.
    QTest::newRow("dsp version 1") << "dsp" << 1
                                   << QStringList{"id", "device_type_id", "active_preset_id", "unique_id"};
    QTest::newRow("dsp version 12") << "dsp" << 12
                                    << QStringList{"id", "device_type_id", "active_preset_id", "unique_id", "model_id",
                                                   "vendor_id", "user_preset", "master_gain", "user_input",
                                                   "filter_state", "local_preset_id"};
    QTest::newRow("loudspeaker version 0") << "device_loudspeaker_system" << 0
                                           << QStringList{"device_id", "system_type", "pos_x", "pos_y", "pos_z",
                                                          "dir_phi", "gain", "is_manual_pinpoint", "pinpoint",
                                                          "cluster_setup"};
    QTest::newRow("loudspeaker version 5") << "device_loudspeaker_system" << 5
                                           << QStringList{"device_id", "system_type", "pos_x", "pos_y", "pos_z",
                                                          "dir_phi", "gain", "is_manual_pinpoint", "pinpoint",
                                                          "cluster_setup", "is_mute", "auto_eq_id"};
    QTest::newRow("preset version 11") << "preset" << 11 << QStringList{"id", "name", "xml"};
    QTest::newRow("geometry") << "listener_object_geometry" << 20 << QStringList{"pos_x", "pos_y", "pos_z"};
}

void TestGlobalTables::scenarioColumns()
{
    QFETCH(QString, table);
    QFETCH(int, version);
    QFETCH(QStringList, columns);
    // Looking up a missing table would yield an empty default entry, so its absence is reported
    // here first, not as a wrong column list.
    QVERIFY(Pxa::scenarioColumnLists().contains(table));
    QCOMPARE(Pxa::scenarioColumnLists().value(table).columnsFor(version), columns);
}

HALCYRA_TEST_MAIN(TestGlobalTables)
#include "tst_globaltables.moc"
