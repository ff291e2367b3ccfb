#include <QRegularExpressionValidator>
#include <QtTest>

#include <cmath>

#include "pxa/tables/globaltables.h"
#include "pxa/tree/tiba.h"
#include "support/testmain.h"

namespace {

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
    void valueTags();
    void addressPatterns();
    void steps_data();
    void steps();
    void namePatterns_data();
    void namePatterns();
    void namePatternsInValidators();
    void inputSources();
    void plotAxis();
    void modelIds();
    void scenarioColumns_data();
    void scenarioColumns();
    void fixedTexts();
};

void TestGlobalTables::valueTags()
{
    QCOMPARE(Pxa::eqBandValueTags(), (QStringList{"eqtype", "frequency", "gain", "quality", "active"}));
    QCOMPARE(Pxa::rmsLimiterValueTags().size(), 4);
    QCOMPARE(Pxa::liveTagsPti4001().size(), 16);
    QCOMPARE(Pxa::liveTags().size(), 16);
    QVERIFY(Pxa::liveTagsPti4001().contains("delay192"));
    QVERIFY(!Pxa::liveTags().contains("delay192"));
    QVERIFY(Pxa::liveTags().contains("post-fir-delay"));
    QCOMPARE(Pxa::filterCharacteristicNames().indexOf("linkwitz-riley"), 3);
}

void TestGlobalTables::addressPatterns()
{
    const Pxa::TIAddr ref = Pxa::outputInputRefPattern();
    QCOMPARE(ref.toString(), QStringLiteral("/device[0]/output[-1]/input-ref[0]"));
    QVERIFY(Pxa::TIBA({ref}).matches(Pxa::TIAddr::fromString("/device/output[3]/input-ref")));
    QVERIFY(!Pxa::TIBA({ref}).matches(Pxa::TIAddr::fromString("/device/input[3]/input-ref")));
    QCOMPARE(Pxa::inputTypePattern().toString(), QStringLiteral("/device[0]/input[-1]/inputtype[0]"));
}

void TestGlobalTables::steps_data()
{
    QTest::addColumn<bool>("frequency");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("step");
    QTest::newRow("99.9 Hz") << true << 99.9 << 5.0;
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
    QTest::newRow("ascii: 22") << "ascii" << QString(22, 'a') << true;
    QTest::newRow("ascii: 23") << "ascii" << QString(23, 'a') << false;
    QTest::newRow("ascii: one") << "ascii" << "A" << true;
    QTest::newRow("ascii: empty") << "ascii" << "" << false;
    QTest::newRow("ascii: umlaut") << "ascii" << QStringLiteral("B\u00FChne") << false;
    QTest::newRow("ascii: tab") << "ascii" << "A\tB" << false;
    QTest::newRow("latin1: umlaut") << "latin1" << QStringLiteral("B\u00FChne") << true;
    QTest::newRow("latin1: leading accent") << "latin1" << QStringLiteral("\u00C0 la carte") << true;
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
    const QMap<QString, const QRegularExpression *> patterns{
        {"latin1", &Pxa::latin1NamePattern()},
        {"ascii", &Pxa::asciiNamePattern()},
        {"long", &Pxa::asciiLongNamePattern()},
        {"noStar", &Pxa::asciiNoStarNamePattern()},
    };
    const QRegularExpression *p = patterns.value(pattern);
    QVERIFY(p && p->isValid());
    QCOMPARE(wholeMatch(*p, name), valid);
}

void TestGlobalTables::namePatternsInValidators()
{
    QRegularExpressionValidator v(Pxa::asciiNoStarNamePattern());
    QString text = QStringLiteral("Amp*1");
    int pos = 0;
    QCOMPARE(v.validate(text, pos), QValidator::Invalid);
    text = QStringLiteral("Amp 1");
    QCOMPARE(v.validate(text, pos), QValidator::Acceptable);
}

void TestGlobalTables::inputSources()
{
    QCOMPARE(Pxa::userInputNames().size(), 26);
    QCOMPARE(Pxa::userInputNames().value(16), QStringLiteral("Off"));
    QCOMPARE(Pxa::userInputNames().value(6), QStringLiteral("Analog DRC"));
    QCOMPARE(Pxa::userInputNames().value(25), QStringLiteral("AES 3+4"));
    QVERIFY(Pxa::deviceSettingInputs().contains(17));
    QVERIFY(!Pxa::deviceSettingInputs().contains(3));
    for (int id : Pxa::deviceSettingInputs())
        QVERIFY(Pxa::userInputNames().value(id).startsWith("Device Setting"));
}

void TestGlobalTables::plotAxis()
{
    const QVector<double> &f = Pxa::plotFrequencyAxis();
    QCOMPARE(f.size(), 1000);
    QVERIFY(std::abs(f.first() - 20) < 1e-9);
    QVERIFY(std::abs(f.last() - 20000) < 1e-6);
    QVERIFY(std::abs(f.at(499) - 630.2727) < 1e-3);
    for (int k = 1; k < f.size(); ++k)
        QVERIFY(std::abs(f.at(k) / f.at(k - 1) - std::pow(1000.0, 1.0 / 999)) < 1e-12);
}

void TestGlobalTables::modelIds()
{
    QCOMPARE(Pxa::genericAmpModelIds(), QVector<quint16>{1});
    QCOMPARE(Pxa::vendorsWithoutModelId(), (QVector<quint8>{255, 1}));
    QCOMPARE(Pxa::defaultModelId(255), quint16(0xFFFF));
    QCOMPARE(Pxa::defaultModelId(1), quint16(0xFFFF));
    QCOMPARE(Pxa::defaultModelId(4), quint16(1));
}

void TestGlobalTables::scenarioColumns_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("version");
    QTest::addColumn<QStringList>("columns");
    QTest::newRow("dsp version 4") << "dsp" << 4
                                   << QStringList{"id", "device_type_id", "active_preset_id", "unique_id", "model_id",
                                                  "vendor_id", "user_preset", "master_gain", "user_input"};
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
    QVERIFY(Pxa::scenarioColumnLists().contains(table));
    QCOMPARE(Pxa::scenarioColumnLists().value(table).columnsFor(version), columns);
}

void TestGlobalTables::fixedTexts()
{
    QCOMPARE(Pxa::firmwareHeaderFiller().size(), 32);
    QCOMPARE(Pxa::firmwareHeaderFiller().toHex(), QByteArray("aa55").repeated(16));
    QCOMPARE(Pxa::genericPresetLibId(), QStringLiteral("generic.preset_lib"));
    QCOMPARE(Pxa::scenarioResourceRoot(), QStringLiteral(":/orv"));
    QCOMPARE(Pxa::virtualMatrixDirectPort(), QStringLiteral("vm.direct"));
    QVERIFY(Pxa::defaultModelName().isEmpty());
    QVERIFY(!Pxa::defaultModelName().isNull());
    QCOMPARE(Pxa::beamSystemPresetKeys().size(), 10);
}

HALCYRA_TEST_MAIN(TestGlobalTables)
#include "tst_globaltables.moc"
