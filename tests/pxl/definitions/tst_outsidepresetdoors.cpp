/*
 * Sends the same altered crossover presets through three ways of loading and checks that each
 * takes or refuses them alike, with the refused value named in the text. Each table row gives a
 * door, an optional edit of one XML element, and the expected core of the refusal. tryDoor writes
 * the file for that door, loads it and returns the refusal as text; the test then wraps the core
 * in the words which that door adds. The registry and the temporary directory from initTestCase
 * are shared by all rows.
 */
#include <QtTest>

#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include "pxa/core/exception.h"
#include "pxa/preset/dpreset.h"
#include "pxa/xmlpreset/xmlpresetreader.h"
#include "pxa/xmlpreset/xmlpresetwriter.h"
#include "pxl/db/dbmanager.h"
#include "pxl/definitions/speakerlibrary.h"
#include "pxl/registry/dcruniversal.h"
#include "support/crossoverddd.h"
#include "support/hysdfiles.h"
#include "support/outsidepresetfaults.h"
#include "support/testmain.h"
#include "support/xoverpresetfixture.h"

namespace OutsidePresetDoorsTest {

// The doors through which a crossover preset enters from outside below the
// windows: a preset file, a device definition and the preset library inside
// a speaker definition.
enum Door { PresetFile, DeviceDefinition, SpeakerDefinition };

class TestOutsidePresetDoors : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void everyDoorRefusesWhatTheDescriptionRefuses_data();
    void everyDoorRefusesWhatTheDescriptionRefuses();

private:
    // The refusal the door gives for the file; empty when it takes it.
    QString tryDoor(Door door, const QByteArray &tag, const QByteArray &text, bool truncated, QString *path);

    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    QTemporaryDir m_dir;
    // Counts the calls of tryDoor to give each its own file name, so that no row meets a file left
    // by an earlier one.
    int m_files = 0;
};

void TestOutsidePresetDoors::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax"));
}

// The refusal column holds the bare reason, without the words a door puts around it, so one fault
// entry serves all three doors.
void TestOutsidePresetDoors::everyDoorRefusesWhatTheDescriptionRefuses_data()
{
    QTest::addColumn<int>("door");
    QTest::addColumn<QByteArray>("tag");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("truncated");
    QTest::addColumn<QString>("refusal"); // empty: taken
    const QVector<QPair<Door, const char *>> doors{
        {PresetFile, "preset file"}, {DeviceDefinition, "device definition"}, {SpeakerDefinition, "speaker definition"}};
    for (const auto &door : doors) {
        // An empty tag means no edit. This row shows that the unaltered preset passes, without
        // which the refusals below would prove little.
        QTest::addRow("%s: as written", door.second) << int(door.first) << QByteArray() << QByteArray() << false
                                                     << QString();
        // The limit itself is still inside the range and must be taken.
        QTest::addRow("%s: threshold at its maximum", door.second)
            << int(door.first) << QByteArray("powerthreshold") << QByteArray("65000") << false << QString();
        // One element text holds a list of three numbers here; the large -1000 and the tiny 1e-30
        // must both be taken.
        QTest::addRow("%s: finite taps", door.second)
            << int(door.first) << QByteArray("fir") << QByteArray("0.5 -1000 1e-30") << false << QString();
        for (const HalcyraTest::OutsidePresetFault &fault : HalcyraTest::outsidePresetFaults())
            QTest::addRow("%s: %s", door.second, fault.name)
                << int(door.first) << fault.tag << fault.text << false << fault.refusal;
        // The word "truncated" just marks the row as one that expects a refusal; it is not
        // compared with the actual text.
        QTest::addRow("%s: truncated", door.second)
            << int(door.first) << QByteArray() << QByteArray() << true << QStringLiteral("truncated");
    }
}

void TestOutsidePresetDoors::everyDoorRefusesWhatTheDescriptionRefuses()
{
    QFETCH(int, door);
    QFETCH(QByteArray, tag);
    QFETCH(QByteArray, text);
    QFETCH(bool, truncated);
    QFETCH(QString, refusal);
    QString path;
    const QString refused = tryDoor(Door(door), tag, text, truncated, &path);
    // When the device file for the two definition doors cannot be prepared, tryDoor returns with
    // the path still empty. This check stops such a failure from counting as a refusal, above all
    // in the truncated rows, which accept any text.
    QVERIFY(!path.isEmpty());
    if (refusal.isEmpty()) {
        QCOMPARE(refused, QString());
        return;
    }
    // Half a file can break at a different layer for each door, so the row asks for a refusal but
    // not for particular words.
    if (truncated) {
        QVERIFY(!refused.isEmpty());
        return;
    }
    // The wrapping grows with the nesting: a preset file adds its path, a device definition adds
    // the preset id, and a speaker definition adds the id, its own path and the name of the inner
    // presets.ddd.
    switch (door) {
    case PresetFile:
        QCOMPARE(refused, Pxa::unreadablePresetFileText(path, refusal));
        break;
    case DeviceDefinition:
        QCOMPARE(refused, QStringLiteral("preset \"p1\": ") + refusal);
        break;
    default:
        QCOMPARE(refused, Pxa::ConfigurationError(QStringLiteral("presets.ddd"),
                                                  Pxa::unreadablePresetFileText(path, QStringLiteral("preset \"p1\": ")
                                                                                          + refusal))
                              .message());
    }
}

// Returns the refusal, or an empty string when the file is taken. Trouble in preparing the files
// is also returned as text, such as "not written", which matches no row's expected wording. The
// path receives the file whose name the refusal may contain.
QString TestOutsidePresetDoors::tryDoor(Door door, const QByteArray &tag, const QByteArray &text, bool truncated,
                                        QString *path)
{
    // Works on the XML text rather than on a preset object, so values can be put in that are then
    // judged by the reader under test.
    const auto edit = [&](const QByteArray &xml) {
        return tag.isEmpty() ? xml : HalcyraTest::withElementText(xml, tag, text);
    };
    const QString name = QStringLiteral("door%1").arg(++m_files);
    if (door == PresetFile) {
        const auto preset = crossoverPreset(*m_registry, QStringLiteral("kv.line.a"), QStringLiteral("top"),
                                            QStringLiteral("p1"), {1, 2});
        QByteArray xml = edit(Pxa::presetToXmlBytes(preset.get()));
        if (truncated)
            xml.truncate(xml.size() / 2);
        *path = m_dir.filePath(name + QStringLiteral(".hydp"));
        QFile file(*path);
        if (!file.open(QIODevice::WriteOnly) || file.write(xml) != xml.size())
            return QStringLiteral("not written");
        file.close();
        QString why;
        // A null result means refused, with the reason in why; the path is added here through the
        // same helper that the test uses for its expectation.
        const std::unique_ptr<Pxa::DPreset> read(Pxa::readOutsidePresetXmlFile(*path, m_registry.get(), &why));
        return read ? QString() : Pxa::unreadablePresetFileText(*path, why);
    }
    // The edit is handed over as a callback, so the altered text goes into the database as the
    // stored preset.
    QString ddd = HalcyraTest::writeCrossoverDdd(*m_registry, m_dir.path(), name, 176, 4, {QStringLiteral("p1")},
                                                 QString(), QStringLiteral("kv.line.a"), QStringLiteral("top"),
                                                 {1, 2}, {}, edit);
    if (ddd.isEmpty())
        return QStringLiteral("not written");
    QFile file(ddd);
    if (!file.open(QIODevice::ReadWrite))
        return QStringLiteral("not opened");
    // Opened for reading and writing because the content is needed in memory for the speaker
    // definition, while truncation has to shorten the file on disk for the device definition. Both
    // are cut to the same half.
    QByteArray bytes = file.readAll();
    if (truncated) {
        bytes.truncate(bytes.size() / 2);
        if (!file.resize(bytes.size()))
            return QStringLiteral("not truncated");
    }
    // Closed before the database layer opens the same file by its path.
    file.close();
    if (door == DeviceDefinition) {
        *path = ddd;
        const std::unique_ptr<Pxl::DbManager> database = Pxl::DbManager::openReadOnly(m_registry.get(), ddd);
        // A preset that does not read at all leaves the file unusable; the
        // check still names its value.
        const int state = database ? database->fileState() : -1;
        // A named preset takes precedence over the file state. The state is reported just when no
        // preset was named, with -1 standing for a database that was not opened at all.
        const QString refused = database ? database->firstRefusedPreset() : QString();
        if (refused.isEmpty() && state != Pxl::DbManager::Okay)
            return QStringLiteral("file state %1").arg(state);
        return refused;
    }
    *path = m_dir.filePath(name + QStringLiteral(".hysd"));
    // The device file's bytes become the presets entry of a new archive, and from here on the path
    // names that outer archive, which is the one the refusal mentions.
    if (!HalcyraTest::writeDemoHysd(*path, HalcyraTest::definitionSourceObject(QStringLiteral("kv.demo")),
                                    {{HalcyraTest::demoPresetsEntry(), bytes}}))
        return QStringLiteral("not written");
    Pxl::SpeakerLibrary library(m_registry.get(), nullptr);
    try {
        library.loadDsd(*path);
    } catch (const Pxa::Exception &e) {
        // Nothing of a refused definition stays.
        if (library.entry(QStringLiteral("kv.demo")).presetDb || !library.xoverPresetInfoLists().isEmpty())
            return QStringLiteral("kept after: ") + e.message();
        return e.message();
    }
    // Reached when loadDsd threw nothing, which means that the definition was taken.
    return QString();
}

} // namespace OutsidePresetDoorsTest

using OutsidePresetDoorsTest::TestOutsidePresetDoors;
// The macro gets the unqualified class name, which the using declaration above brings out of the
// namespace.
HALCYRA_TEST_MAIN(TestOutsidePresetDoors)
#include "tst_outsidepresetdoors.moc"
