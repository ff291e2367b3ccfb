/*
 * Verifies definition files against a set of installed ones and checks the state, library,
 * conflicts, problem text and log lines that SpeakerLibraryModel reports. init() builds a new home
 * directory with four installed definitions for every test and data row, and cleanup() removes it.
 * For the table of states, makeCase() turns the row's name into a file and, for two rows, a DSP
 * test that throws; makeModel() has to come after it, because it passes that test on to the model.
 * verify() then waits for the asynchronous answer. The remaining tests cover the warning for
 * unused components and the answers given through the ScenarioSpeakerLibrary interface.
 */
#include <QtTest>

#include <QJsonArray>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>
#include <new>

#include "pxa/tree/treeerrors.h"
#include "pxl/core/orv.h"
#include "pxl/definitions/properspeakerlibrary.h"
#include "pxl/definitions/ziparchive.h"
#include "pxl/definitions/speakerlibrarymodel.h"
#include "pxl/core/metatypes.h"
#include "pxl/registry/dcruniversal.h"
#include "support/hysdfiles.h"
#include "support/logcapture.h"
#include "support/presetlibfiles.h"
#include "support/testmain.h"

using namespace Pxl;

namespace {

// One speaker system of the demo document replaced by the change.
void changeVerifiedSystems(QJsonObject &document, const std::function<void(QJsonArray &)> &change)
{
    // The change gets a copy of the whole array, so it can add, edit or remove systems; the copy
    // has to be put back into the document afterwards.
    QJsonArray systems = document.value(QStringLiteral("speaker_systems")).toArray();
    change(systems);
    document.insert(QStringLiteral("speaker_systems"), systems);
}

// Makes one comparable line of each conflict, such as "0 kv.line.a.top.p1 in kv.inst.a", with the
// kind as a number. The order of the conflicts is kept, so the tests check it too.
QStringList verifiedConflictTexts(const QVector<SpeakerLibraryModel::PresetConflict> &conflicts)
{
    QStringList texts;
    for (const SpeakerLibraryModel::PresetConflict &conflict : conflicts)
        texts << QStringLiteral("%1 %2 in %3").arg(conflict.kind).arg(conflict.presetKey, conflict.installedDsdId);
    return texts;
}

} // namespace

class TestSpeakerVerification : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void verificationStates_data();
    void verificationStates();
    void unusedComponentWarnsOncePerDspSetting();
    void scenarioAnswersCarryTheEntryAndConflicts();
    void installedEntryListsTheInstalledIds();

private:
    // Returns the path of the case's file, or an empty string if it could not be written.
    QString makeCase(const QString &name);
    std::unique_ptr<SpeakerLibraryModel> makeModel();
    // Runs one verification to its end. A result with the state -1 means that no answer came.
    SpeakerLibraryModel::VerifyResult verify(SpeakerLibraryModel &model, const QString &path);

    // Built once for all tests. The models get a plain pointer to it, so it has to outlive them.
    std::unique_ptr<DCRUniversal> m_registry;
    // Replaced for every test and data row, so nothing installed or written by one row is seen by
    // the next.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_base;
    QString m_user;
    QString m_sources;
    // Empty unless makeCase() sets it, and emptied again by init(), since a test left over from
    // one row would make the next one fail.
    SpeakerDspSettingTest m_dspTest;
};

void TestSpeakerVerification::initTestCase()
{
    registerMetaTypes();
    m_registry = std::make_unique<DCRUniversal>(DCRUniversal::ConfigFiles(), QDir(":/fax"));
}

// Installed: "kv.same" (version 3, no presets) and "kv.inst.a", "kv.inst.b"
// and "kv.newdef", each with the embedded preset "p1" of the product line
// "kv.line.a" and the speaker "top".
void TestSpeakerVerification::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The variables have to be set before QStandardPaths is asked, because it derives the data
    // location from them.
    qputenv("HOME", m_dir->filePath("home").toUtf8());
    qputenv("XDG_DATA_HOME", m_dir->filePath("home/.local/share").toUtf8());
    qputenv("XDG_CONFIG_HOME", m_dir->filePath("home/.config").toUtf8());
    m_base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Stops the test if the location is not inside the temporary directory, so that nothing is
    // written into the real home of the user.
    QVERIFY(m_base.startsWith(m_dir->path()));
    m_user = m_base + "/speaker_library";
    m_sources = m_dir->filePath("sources");
    const QString made = m_dir->filePath("made");
    QVERIFY(QDir().mkpath(m_user) && QDir().mkpath(m_sources) && QDir().mkpath(made));
    // The installed version 3 is what the rows "version 2", "version 3" and "version 4" are
    // compared with.
    QVERIFY(HalcyraTest::writeDemoHysd(m_user + "/kv.same.hysd", HalcyraTest::demoDefinitionAs("kv.same", 3)));
    // "kv.inst.b" is written before "kv.inst.a", while the expected conflicts name a first: their
    // order must not follow the order of writing.
    for (const QString &id : {QStringLiteral("kv.inst.b"), QStringLiteral("kv.inst.a"), QStringLiteral("kv.newdef")}) {
        const QString written = HalcyraTest::writeInstalledDefinition(*m_registry, made, id, {"p1"});
        // The definitions are built in "made" and moved into the library afterwards, which also
        // leaves the name "kv.newdef.hysd" free in "made" for the case "two conflicts".
        QVERIFY(!written.isEmpty() && QFile::rename(written, m_user + "/" + id + ".hysd"));
    }
    m_dspTest = {};
}

void TestSpeakerVerification::cleanup()
{
    m_dir.reset();
}

std::unique_ptr<SpeakerLibraryModel> TestSpeakerVerification::makeModel()
{
    // The folder "no-vendor" is never created, so the installed definitions are those that init()
    // wrote.
    auto model = std::make_unique<SpeakerLibraryModel>(QDir(m_base), m_registry.get(), nullptr,
                                                       m_dir->filePath("no-vendor"));
    if (m_dspTest)
        model->setDspSettingTest(m_dspTest);
    return model;
}

SpeakerLibraryModel::VerifyResult TestSpeakerVerification::verify(SpeakerLibraryModel &model, const QString &path)
{
    // Waiting with qWait keeps the event loop running. 500 rounds of 10 ms give at least five
    // seconds before the wait is given up.
    QFuture<SpeakerLibraryModel::VerifyResult> future = model.verifyDsd(path);
    // Bounded: a measurement loads in well under a second.
    for (int i = 0; i < 500 && !future.isFinished(); ++i)
        QTest::qWait(10);
    // Asking such a future for its result would block or throw, so a state that no test expects is
    // returned and the caller's comparison fails. A task that ended with an exception also counts
    // as cancelled.
    if (!future.isFinished() || future.isCanceled() || future.resultCount() != 1)
        return {Orv::DsdFileState(-1), nullptr, {}, QString()};
    return future.result();
}

// Writes the file of a case (made from the demo definition) and sets the DSP
// test some cases need.
QString TestSpeakerVerification::makeCase(const QString &name)
{
    const QString path = m_sources + "/" + name + ".hysd";
    // Most cases change this document and fall through to the write at the end. Those that need
    // another kind of file return early. A name without a branch, such as "new id", gives the
    // plain definition "kv.fresh" in version 3.
    QJsonObject document = HalcyraTest::demoDefinitionAs("kv.fresh", 3);
    QMap<QString, QByteArray> extra;
    // The content begins with the two letters of a zip signature, but nothing that follows makes
    // it an archive.
    if (name == "not a zip") {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("PK but no archive at all") < 0)
            return QString();
        return path;
    }
    // The path is returned without a file behind it. It must not be empty, since that would mean
    // that the case could not be made.
    if (name == "missing file")
        return path;
    // The name differs from "speaker_library" only in its capital letters, so the row also shows
    // that entries are looked up by exact case.
    if (name == "no description")
        return Pxl::writeZipArchive(path, {{QStringLiteral("Speaker_Library"), QByteArray("x")}}) ? path : QString();
    // The text breaks off after the first member, so the archive is good but its JSON cannot be
    // parsed.
    if (name == "bad json")
        return HalcyraTest::writeHysd(path, "{\"dsd_id\": \"kv.fresh\",", {}) ? path : QString();
    if (name == "format 4")
        document.insert("format_version", 4);
    if (name == "vendor 255")
        document.insert("vendor_id", 255);
    // "~." in an id stands for the definition's own id: "~.std" shows up in the expected log line
    // as "kv.fresh.std".
    if (name == "unresolved filter") {
        // The alias of the filter set leads to a filter that is no DSP filter.
        document.insert("filtersets", QJsonArray{QJsonObject{{"filterset_id", "~.std"},
                                                             {"name", "Standard"},
                                                             {"filtermap", QJsonObject{{"hf", "nothere"}}}}});
    }
    if (name == "passive system first") {
        // A system without a processor (and without filter sets) that uses
        // the box before the beam systems do: only the beam systems write
        // the box's channels, each in its own filter sets.
        changeVerifiedSystems(document, [](QJsonArray &systems) {
            systems.prepend(QJsonObject{{"speaker_system_id", "~.array"},
                                        {"name", "Array"},
                                        {"manufacturer", "Kelvorn"},
                                        {"system_category", 0},
                                        {"n_max_components", 4},
                                        {"n_default_components", 2},
                                        {"component_ids", QJsonArray{"~.box"}},
                                        {"frame_ids", QJsonArray{"~.frame"}}});
        });
    }
    if (name == "a setup's own set unresolved") {
        // The line's set resolves; the cluster's setup selects one that
        // does not.
        QJsonArray sets = document.value("filtersets").toArray();
        // The new set is added next to the existing ones, so systems that do not select it still
        // resolve their filters.
        sets.append(QJsonObject{{"filterset_id", "~.alt"}, {"name", "Alt"}, {"filtermap", QJsonObject{{"hf", "gone"}}}});
        document.insert("filtersets", sets);
        changeVerifiedSystems(document, [](QJsonArray &systems) {
            for (int i = 0; i < systems.size(); ++i) {
                QJsonObject system = systems.at(i).toObject();
                if (system.value("speaker_system_id") != "~.cluster")
                    continue;
                // JSON values are copied when they are taken out, so the changed setup has to be
                // written back level by level: into the setups, the system and then the list of
                // systems.
                QJsonArray setups = system.value("setups").toArray();
                QJsonObject setup = setups.at(0).toObject();
                setup.insert("filterset", "~.alt");
                setups.replace(0, setup);
                system.insert("setups", setups);
                systems.replace(i, system);
            }
        });
    }
    if (name == "systems on an amplifier's DSP type") {
        // The preset of a second-generation amplifier has no place for the
        // channels' FIR filters: the write-out of the preset refuses them.
        changeVerifiedSystems(document, [](QJsonArray &systems) {
            for (int i = 0; i < systems.size(); ++i) {
                QJsonObject system = systems.at(i).toObject();
                system.insert("dsp_type_id", 176);
                systems.replace(i, system);
            }
        });
    }
    // The file is the plain definition, which would verify without complaint; the failure comes
    // from the DSP test alone. The same holds for the next case.
    if (name == "tree error")
        m_dspTest = [](const SpeakerDspSettingTestInput &) { throw Pxa::IllegalItemData(QVariant(7), "nGain"); };
    if (name == "out of memory")
        m_dspTest = [](const SpeakerDspSettingTestInput &) { throw std::bad_alloc(); };
    if (name == "failing extra library") {
        HalcyraTest::PresetLibSpec spec;
        spec.id = "kv.fresh";
        spec.documentVersion = 4;
        return HalcyraTest::writePresetLibFile(path, spec) ? path : QString();
    }
    // The definition stays readable and the 37 bytes fail only when the measurement "hf" is loaded
    // from them.
    if (name == "failing measurement")
        extra.insert("hf.dat", QByteArray(37, 'x'));
    // "version " has eight characters, so mid(8) leaves the number: "version 2" gives 2. The id is
    // changed to the installed "kv.same", since versions are compared between definitions of the
    // same id.
    if (name.startsWith("version ")) {
        document.insert("dsd_id", "kv.same");
        document.insert("version", name.mid(8).toInt());
    }
    // "p1" is also provided by the installed "kv.inst.a" and "kv.inst.b", while no installed
    // definition has "p9", so two conflicts are expected and not four.
    if (name == "two conflicts") {
        const QString written =
            HalcyraTest::writeInstalledDefinition(*m_registry, m_dir->filePath("made"), "kv.newdef", {"p9", "p1"});
        return written.isEmpty() || !QFile::rename(written, path) ? QString() : path;
    }
    return HalcyraTest::writeDemoHysd(path, document, extra) ? path : QString();
}

void TestSpeakerVerification::verificationStates_data()
{
    // The row names are also the case names for makeCase(). The state is passed as an int, and an
    // empty log line means that the log is not checked.
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("withLibrary");
    QTest::addColumn<QStringList>("conflicts");
    QTest::addColumn<QString>("logLine");

    const QStringList none;
    // A file that is there but no definition archive is unreadable, not
    // missing; the log says which.
    QTest::newRow("missing file") << int(Orv::FileNotFound) << false << none
                                  << "missing file.hysd\": Failed to open config file";
    QTest::newRow("not a zip") << int(Orv::Unreadable) << false << none << "not a zip.hysd\": not a zip archive";
    QTest::newRow("no description") << int(Orv::Unreadable) << false << none
                                    << "no description.hysd\": no entry \"speaker_library\" in the archive";
    QTest::newRow("bad json") << int(Orv::Unreadable) << false << none << "debug: Verifying";
    // A refusal can come with or without a library: format 4 is refused with none to return, while
    // the next row is refused after its library was made.
    QTest::newRow("format 4") << int(Orv::Incompatible) << false << none << "debug: Verifying";
    // The vendor id 255 appears in the log in hexadecimal, as 0xff.
    QTest::newRow("vendor 255") << int(Orv::Incompatible) << true << none << "( kv.fresh , VendorId(0xff) ) ...";
    // The failure names the system, its DSP type, the channel and the set.
    QTest::newRow("unresolved filter")
        << int(Orv::Unreadable) << true << none
        << "debug: While building preset: System kv.fresh.cluster (DSP type 273): channel 0 of DSP setting 0 of "
           "component kv.fresh.box (filter $hf, filter set kv.fresh.std) cannot be written into its preset: "
           "ConfigurationError: Couldn't parse \"filter\": Referenced filter $hf is undefined in kv.fresh for "
           "filterset kv.fresh.std";
    // The counterpart of the rows around it: the added system must not lead to a failure, so the
    // definition is accepted.
    QTest::newRow("passive system first") << int(Orv::Okay) << true << none
                                          << "debug: DSD verification successful, 0 conflicts";
    // The text names the set "alt" and not "std", which proves that the setup's own choice was
    // used.
    QTest::newRow("a setup's own set unresolved")
        << int(Orv::Unreadable) << true << none
        << "debug: While building preset: System kv.fresh.cluster (DSP type 273): channel 0 of DSP setting 0 of "
           "component kv.fresh.box (filter $hf, filter set kv.fresh.alt) cannot be written into its preset: "
           "ConfigurationError: Couldn't parse \"filter\": Referenced filter $hf is undefined in kv.fresh for "
           "filterset kv.fresh.alt";
    QTest::newRow("systems on an amplifier's DSP type")
        << int(Orv::Incompatible) << true << none << "debug: DSP filter definition incompatible:";
    QTest::newRow("tree error") << int(Orv::Incompatible) << true << none
                                << "debug: DSP filter definition incompatible:";
    QTest::newRow("out of memory") << int(Orv::Unreadable) << true << none << "warning: Verifying";
    QTest::newRow("failing extra library") << int(Orv::Unreadable) << true << none << "";
    QTest::newRow("failing measurement") << int(Orv::Unreadable) << true << none << "debug: Measurement unreadable:";
    QTest::newRow("new id") << int(Orv::Okay) << true << none << "debug: DSD verification successful, 0 conflicts";
    // The installed "kv.same" has version 3, so 2 is older, 3 equal and 4 newer. None of the three
    // is a refusal.
    QTest::newRow("version 2") << int(Orv::ReplacesNewerVersion) << true << none << "debug: v 3 installed, new dsd v 2";
    QTest::newRow("version 3") << int(Orv::ReplacesEqualVersion) << true << none << "debug: v 3 installed, new dsd v 3";
    QTest::newRow("version 4") << int(Orv::ReplacesOlderVersion) << true << none << "debug: v 3 installed, new dsd v 4";
    // The installed copy of the same id provides p1 too, but never conflicts.
    QTest::newRow("two conflicts") << int(Orv::ReplacesEqualVersion) << true
                                   << QStringList{"0 kv.line.a.top.p1 in kv.inst.a", "0 kv.line.a.top.p1 in kv.inst.b"}
                                   << "debug: DSD verification successful, 2 conflicts";
}

void TestSpeakerVerification::verificationStates()
{
    QFETCH(int, state);
    QFETCH(bool, withLibrary);
    QFETCH(QStringList, conflicts);
    QFETCH(QString, logLine);

    const QString path = makeCase(QTest::currentDataTag());
    QVERIFY(!path.isEmpty());
    // Made after the case, because a DSP test set by makeCase() is handed over when the model is
    // created.
    const auto model = makeModel();
    // Taken before the verification, for the comparison at the end: the ids in the model and the
    // files on disk are checked separately.
    const QStringList installedBefore = model->library()->entries().keys();
    const QStringList filesBefore = QDir(m_user).entryList(QDir::Files);

    // Starts after the model was created, so messages from loading the installed definitions
    // cannot satisfy the expected line.
    LogCapture log;
    const SpeakerLibraryModel::VerifyResult result = verify(*model, path);
    QCOMPARE(int(result.state), state);
    QCOMPARE(bool(result.library), withLibrary);
    QCOMPARE(verifiedConflictTexts(result.conflicts), conflicts);
    // The expected text may be any part of a line. If it is not found, the whole log is printed.
    if (!logLine.isEmpty())
        QVERIFY2(!log.lines().filter(logLine).isEmpty(), qPrintable(log.lines().join('\n')));
    // A refusal carries its cause, for the install's box and the build's
    // standard error.
    const bool refused = state == Orv::FileNotFound || state == Orv::Unreadable || state == Orv::Incompatible;
    // The two sides have to differ: a refused file needs a problem text, and an accepted one must
    // have none, even if it replaces an installed version or has conflicts.
    QVERIFY2(result.problem.isEmpty() != refused, qPrintable(result.problem));
    // A verification never touches what is installed.
    QCOMPARE(model->library()->entries().keys(), installedBefore);
    QCOMPARE(QDir(m_user).entryList(QDir::Files), filesBefore);
    // The library of the result has to be a separate object and not the one that holds the
    // installed definitions.
    if (result.library)
        QVERIFY(result.library.get() != model->library());
}

void TestSpeakerVerification::unusedComponentWarnsOncePerDspSetting()
{
    QJsonObject document = HalcyraTest::demoDefinitionAs("kv.fresh", 3);
    // Two DSP settings on the box, which no system uses any more.
    QJsonArray components = document.value("speaker_components").toArray();
    QJsonObject box = components.at(0).toObject();
    QJsonArray dsps = box.value("dsps").toArray();
    // The second setting is a copy of the first with another "model_id", so the box has two
    // settings to warn about.
    QJsonObject second = dsps.at(0).toObject();
    second.insert("model_id", 8);
    dsps.append(second);
    box.insert("dsps", dsps);
    components.replace(0, box);
    document.insert("speaker_components", components);
    // With the list of systems emptied, no preset can be built to test the settings of the box.
    changeVerifiedSystems(document, [](QJsonArray &systems) { systems = QJsonArray(); });
    const QString path = m_sources + "/unused.hysd";
    QVERIFY(HalcyraTest::writeDemoHysd(path, document));

    const auto model = makeModel();
    LogCapture log;
    const SpeakerLibraryModel::VerifyResult result = verify(*model, path);
    // The settings that could not be tested lead to warnings, not to a refusal.
    QCOMPARE(int(result.state), int(Orv::Okay));
    QVERIFY(result.library);
    // The text names the component but not the setting, so the same line is expected twice, once
    // for each setting.
    QCOMPARE(log.lines().filter("warning: Unable to test settings for DSP on kv.fresh.box as there's not "
                                "Beamsteering system defined for the component").size(),
             2);
}

void TestSpeakerVerification::scenarioAnswersCarryTheEntryAndConflicts()
{
    const QString path = makeCase("two conflicts");
    QVERIFY(!path.isEmpty());
    const auto model = makeModel();
    // The calls go through the interface, whose result type is its own: the state is a plain int,
    // and entries and findings take the place of the library and the conflicts.
    ScenarioSpeakerLibrary &scenarioSide = *model;
    QFuture<ScenarioSpeakerLibrary::VerifyResult> future = scenarioSide.verifyFile(path);
    QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 5000);
    QCOMPARE(future.resultCount(), 1);
    const ScenarioSpeakerLibrary::VerifyResult result = future.result();
    QCOMPARE(result.state, int(Orv::ReplacesEqualVersion));
    QCOMPARE(result.entries.size(), 1);
    QCOMPARE(result.entries.first().id, QString("kv.newdef"));
    // The ids are the full ones, with the id of the definition in front.
    QCOMPARE(result.entries.first().systemIds, (QSet<QString>{"kv.newdef.line", "kv.newdef.cluster"}));
    QCOMPARE(result.findings.size(), 2);
    // Each finding pairs the preset's key with the installed definition that provides it. They
    // keep the order of the conflicts, so the second names "kv.inst.b".
    QCOMPARE(result.findings.at(1).first, QString("kv.line.a.top.p1"));
    QCOMPARE(result.findings.at(1).second, QString("kv.inst.b"));

    // A file that could not be read carries no entry.
    QFile junk(m_sources + "/junk.hysd");
    QVERIFY(junk.open(QIODevice::WriteOnly) && junk.write("junk") == 4);
    // Closing flushes the four bytes to disk before the file is read by the verification.
    junk.close();
    future = scenarioSide.verifyFile(junk.fileName());
    QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 5000);
    // The state is set although there is no entry, so a caller has to look at it before taking the
    // first entry.
    QCOMPARE(future.result().state, int(Orv::Unreadable));
    QVERIFY(future.result().entries.isEmpty());
}

void TestSpeakerVerification::installedEntryListsTheInstalledIds()
{
    const auto model = makeModel();
    const ScenarioSpeakerLibrary::Entry entry = model->installedEntry("kv.same");
    QCOMPARE(entry.id, QString("kv.same"));
    // The ids carry the definition's own id in front. The sets have to match exactly, so a further
    // component or frame would fail the test.
    QCOMPARE(entry.componentIds, QSet<QString>{"kv.same.box"});
    QCOMPARE(entry.frameIds, QSet<QString>{"kv.same.frame"});
    // An id that is not installed gives an entry with an empty id instead of an error.
    QVERIFY(model->installedEntry("kv.unknown").id.isEmpty());
}

HALCYRA_TEST_MAIN(TestSpeakerVerification)
#include "tst_speakerverification.moc"
