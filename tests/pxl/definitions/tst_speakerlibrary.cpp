/*
 * Tests that pack a demo speaker definition into a zip archive, load it with
 * SpeakerLibrary::loadDsd() and check either what the library then holds or the exact error text.
 * Variants of the demo document are made by editing its JSON, write() stores them in m_dir, and
 * libraryFailure() turns a thrown error into a string that can be compared with an expected one.
 * Each test makes its own SpeakerLibrary, so tests share only the scratch folder and the registry
 * that initTestCase() sets up first. Data functions supply rows whose empty error means that the
 * load or read must succeed. Other tests cover the zip reader alone, the library's temporary
 * folder and the checks on preset databases inside an archive.
 */
#include <QtTest>

#include <QCryptographicHash>
#include <QJsonArray>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cmath>

#include "pxa/core/ownedtemporarydir.h"
#include "pxa/dsp/iirfilter.h"
#include "pxa/dsp/measuredfilter.h"
#include "pxl/definitions/xovpresetlibdescription.h"
#include "pxl/registry/dcruniversal.h"
#include "support/crossoverddd.h"
#include "pxa/json/jsonerrors.h"
#include "pxa/json/jsonfile.h"
#include "pxa/identity/deviceidentity.h"
#include "pxl/definitions/extrapresetlib.h"
#include "pxl/definitions/speakerlibrary.h"
#include "pxl/definitions/ziparchive.h"
#include "support/hysdfiles.h"
#include "support/testmain.h"

using namespace Pxl;

namespace {

// Runs f and gives the message of the Pxa::Exception it throws, or an empty string when it returns
// normally. Exceptions of other types pass through. A variable that f assigns from a throwing call
// keeps its old value, and the zip tests rely on that when they compare results after a failure.
template <typename F>
QString libraryFailure(F &&f)
{
    try {
        f();
    } catch (const Pxa::Exception &e) {
        return e.message();
    }
    return QString();
}

// The expected text is made by building the real exception, so the tests follow its formatting.
// The path begins with a dot: ".vendor_id" becomes the location "speaker_library::$.vendor_id".
QString libraryJp(const QString &path, const QString &detail)
{
    return Pxa::ConfigurationErrorJP(QStringLiteral("speaker_library::$") + path, detail).message();
}

// Returned by value, so a test may edit its copy without touching what the next caller gets.
QJsonObject demoDocument()
{
    return HalcyraTest::definitionSourceObject(QStringLiteral("kv.demo"));
}

// The demo document with one top-level key replaced (removed for null).
QJsonObject demoWith(const QString &key, const QJsonValue &value)
{
    // A default QJsonValue() is null and therefore stands for removal. A row can thus not use this
    // helper to store an explicit JSON null.
    QJsonObject document = demoDocument();
    if (value.isNull())
        document.remove(key);
    else
        document.insert(key, value);
    return document;
}

// Hidden entries are listed too, so a leftover dot file would also be noticed. QDir sorts by name
// by default, which lets callers compare the result with a fixed list.
QStringList folderEntries(const QString &path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

} // namespace

// Qt Test calls each private slot as a test, and a slot with the suffix _data first to fill the
// rows of its namesake. One object serves the whole run, so the members outlive the single tests
// and file names used again in m_dir are overwritten row by row.
class TestSpeakerLibrary : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void builtArchiveReadsBack();
    void filterSetAliasesResolveToStacks();
    void flippedByteFailsWithTheParseError();
    void archiveWithoutDocumentNamesTheFile();
    void entriesAreReadUnderACap_data();
    void entriesAreReadUnderACap();
    void openArchiveFindsEntriesByName_data();
    void openArchiveFindsEntriesByName();
    void documentFaults_data();
    void documentFaults();
    void failedLoadLeavesTheEarlierDefinition();
    void temporaryFolderGoesWithTheLibrary();
    void loadsWithoutPresetsMakeNoFolder();
    void embeddedPresetsAreCheckedAndIndexed();
    void embeddedPresetFaults_data();
    void embeddedPresetFaults();
    void systemsAreFoundByVendorAndType_data();
    void systemsAreFoundByVendorAndType();
    void extraPresetLibrariesAreFoundAndVerified();
    void measuredFiltersComeFromSpkFilesOnce();

private:
    QString crossoverDdd(const QString &name, int deviceType, int vendor, const QStringList &presetIds);
    // Built once in initTestCase() and lent to libraries as a raw pointer. Those libraries are
    // locals of the tests, so they are gone before the registry is.
    std::unique_ptr<DCRUniversal> m_registry;
    // The map goes from entry name to bytes, for files that lie in the archive beside the
    // document.
    QString write(const QString &name, const QJsonObject &document, const QMap<QString, QByteArray> &files = {});
    // Holds the archives, databases and private temporary folders the tests make, and is removed
    // with the test object.
    QTemporaryDir m_dir;
};

// A failed check here makes Qt Test skip the remaining tests. That is wanted, because with no
// folder or an empty demo document their results would mean nothing.
void TestSpeakerLibrary::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(!demoDocument().isEmpty());
    m_registry = std::make_unique<DCRUniversal>(DCRUniversal::ConfigFiles(), QDir(":/fax"));
}

QString TestSpeakerLibrary::crossoverDdd(const QString &name, int deviceType, int vendor, const QStringList &presetIds)
{
    const QString path = HalcyraTest::writeCrossoverDdd(*m_registry, m_dir.path(), name, deviceType, vendor, presetIds);
    // QVERIFY returns from the function with no value, so it cannot be used in a helper that
    // returns a string. qFatal ends the run instead, and callers can rely on a usable path.
    if (path.isEmpty())
        qFatal("cannot make %s", qPrintable(name));
    return path;
}

// Gives the full path of the archive written, since tests compare it with the path the library
// reports. An existing file of that name is replaced, which lets data rows share one name.
QString TestSpeakerLibrary::write(const QString &name, const QJsonObject &document,
                                  const QMap<QString, QByteArray> &files)
{
    const QString path = m_dir.filePath(name);
    if (!HalcyraTest::writeDemoHysd(path, document, files))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Loads the unchanged demo definition and follows it through the public lookups: the result of the
// load, the entry, components, frames, geometry, systems, limiters and filters. Unknown ids are
// asked for along the way, because each lookup has its own answer for them.
void TestSpeakerLibrary::builtArchiveReadsBack()
{
    const QString path = write("demo.hysd", demoDocument());
    SpeakerLibrary library;
    const SpeakerLibrary::LoadResult result = library.loadDsd(path);
    QCOMPARE(result.id, QStringLiteral("kv.demo"));
    QCOMPARE(result.vendor.value(), quint8(4));

    const SpeakerLibrary::DsdEntry entry = library.entry("kv.demo");
    QCOMPARE(entry.archivePath, path);
    QVERIFY(entry.info.complete);
    QCOMPARE(entry.info.displayName(), QStringLiteral("Demo line"));
    QCOMPARE(entry.info.version, 3);
    QCOMPARE(entry.info.componentIds, QStringList{"kv.demo.box"});
    QCOMPARE(entry.info.frameIds, QStringList{"kv.demo.frame"});
    QCOMPARE(entry.info.speakerSystemIds, (QStringList{"kv.demo.line", "kv.demo.cluster"}));
    // Both lookups answer in the order of the ids asked and mark an unknown one in its place, but
    // differently: the system names give "-- unknown --", the component names an empty string.
    // "kv.demo.box" is a component and "kv.demo.line" a system, so each is unknown to the other
    // list.
    QCOMPARE(entry.info.speakerSystemNames({"kv.demo.cluster", "kv.demo.box"}), (QStringList{"Cluster", "-- unknown --"}));
    QCOMPARE(entry.info.componentNames({"kv.demo.box", "kv.demo.line"}), (QStringList{"Box", ""}));
    QCOMPARE(library.archivePath("kv.demo"), path);
    QVERIFY(!entry.xovPresetLib);

    QCOMPARE(library.components().keys(), QStringList{"kv.demo.box"});
    QCOMPARE(library.component("kv.demo.box")->aliasFilterNames(), QSet<QString>{"$hf"});
    // The fallback of -1 keeps a missing limit from passing for the expected 8.
    QCOMPARE(library.frames().value("kv.demo.frame").numberLimit("total").value_or(-1), 8);
    QCOMPARE(library.componentGeometry("kv.demo.frame").name(), QStringLiteral("Frame"));
    QCOMPARE(library.componentGeometry("kv.demo.box").name(), QStringLiteral("Box"));
    // An unknown id gives a geometry with an empty id, not an exception.
    QCOMPARE(library.componentGeometry("nothing").id(), QString());
    // The box and the frame name one cabinet file: they share its drawing.
    QVERIFY(library.componentGeometry("kv.demo.box").cabinet());
    QCOMPARE(library.componentGeometry("kv.demo.box").cabinet(), library.componentGeometry("kv.demo.frame").cabinet());

    const SpeakerSystemDescription line = library.speakerSystems().value("kv.demo.line");
    QCOMPARE(line.category, 3);
    QCOMPARE(line.maxComponents, 8);
    QCOMPARE(line.defaultComponents, 4);
    QCOMPARE(line.availableComponentIds(), QStringList{"kv.demo.box"});
    QCOMPARE(line.availableFrameIds(), QStringList{"kv.demo.frame"});
    QCOMPARE(line.defaultFiltersetId(), QStringLiteral("kv.demo.std"));
    QCOMPARE(line.vendorId().value(), quint8(4));
    const SpeakerSystemDescription cluster = library.speakerSystems().value("kv.demo.cluster");
    QCOMPARE(cluster.completeSetupIds(), QStringList{"pair"});
    QCOMPARE(cluster.setup("pair").elements.at(0).elementName, QStringLiteral("Box"));
    QCOMPARE(cluster.setup("pair").elements.at(1).elementName, QStringLiteral("Lower"));
    // An unknown setup likewise comes back as a default one, so callers have to look at setupId to
    // tell.
    QCOMPARE(cluster.setup("none").setupId, QString());
    QCOMPARE(cluster.filtersetIds, QStringList{"kv.demo.std"});
    QVERIFY(cluster.hasFilterSelection());
    QVERIFY(!line.hasFilterSelection());
    // The same type is asked for under two vendors: both must match, so type 273 is found for
    // vendor 4 and not for vendor 5.
    QVERIFY(library.hasSystemFor(Pxa::VendorId(4), 273));
    QVERIFY(!library.hasSystemFor(Pxa::VendorId(5), 273));

    const auto limiter = library.limiter("kv.demo", "lim");
    QVERIFY(limiter);
    QCOMPARE(limiter->ampMaxPower, 500.0);
    QCOMPARE(limiter->bands.size(), 1);
    QCOMPARE(limiter->bands.at(0).eqs.size(), 1);
    // The rmsBands are read apart from the bands: here the one has no equalizers and a release
    // rate of its own, while the other has one equalizer.
    QCOMPARE(limiter->rmsBands.size(), 1);
    QCOMPARE(limiter->rmsBands.at(0).eqs.size(), 0);
    QCOMPARE(limiter->rmsBands.at(0).releaseRate, 6.0);
    QVERIFY(library.filter("kv.demo", "air"));
    QVERIFY(!library.filter("kv.demo", "nothing"));
}

// A name starting with "$" is an alias, looked up in the filter set given as third argument. The
// set stores it without the sign: "$hf" with "kv.demo.std" finds the key "hf", which leads to the
// filter "hi". An unknown set or an alias the set lacks gives null.
void TestSpeakerLibrary::filterSetAliasesResolveToStacks()
{
    SpeakerLibrary library;
    library.loadDsd(write("aliases.hysd", demoDocument()));
    const ChannelFilterStackPtr hi = library.dspFilterStack("kv.demo", "hi", QString());
    QVERIFY(hi);
    QCOMPARE(hi->iirFilters().size(), size_t(1));
    QCOMPARE(hi->gainDb(), -2.0);
    // The alias gives the stored stack itself.
    QCOMPARE(library.dspFilterStack("kv.demo", "$hf", "kv.demo.std"), hi);
    QVERIFY(!library.dspFilterStack("kv.demo", "$hf", "kv.demo.nothing"));
    QVERIFY(!library.dspFilterStack("kv.demo", "$lf", "kv.demo.std"));
    QVERIFY(!library.dspFilterStack("kv.demo", "air", QString())); // a simulation filter only
    // Bypass is a real stack with no filters and 0 dB gain. It must not be null, since null is the
    // answer for a filter that was not found.
    const ChannelFilterStackPtr bypass = library.dspFilterStack("kv.demo", "bypass", QString());
    QVERIFY(bypass && bypass->iirFilters().empty() && bypass->eqFilters().empty() && bypass->gainDb() == 0.0);
    // hasDspFilter() gets no filter set and so cannot resolve an alias: it says yes to
    // "$anything". Only plain names are really looked up, which is why "air", a filter without a
    // DSP stack, is refused.
    QVERIFY(library.hasDspFilter("kv.demo", "$anything"));
    QVERIFY(library.hasDspFilter("kv.demo", "hi"));
    QVERIFY(!library.hasDspFilter("kv.demo", "air"));
}

void TestSpeakerLibrary::flippedByteFailsWithTheParseError()
{
    // The bit is flipped after the document was enciphered but before it is zipped. The zip entry
    // itself is therefore sound, and it is the library's own check of the document that has to
    // notice the change.
    const QByteArray stored = SpeakerLibrary::encipherDocument(QJsonDocument(demoDocument()).toJson());
    QByteArray flipped = stored;
    flipped[40] = char(flipped[40] ^ 0x01);
    const QString path = m_dir.filePath("flipped.hysd");
    QVERIFY(writeZipArchive(path, {{"speaker_library", flipped}}));
    QString expected;
    try {
        // A damaged document is reported just as an empty one would be, so the expected text is
        // taken from parsing no bytes at all.
        Pxa::parseJsonObject(QByteArray(), QStringLiteral("speaker_library"));
    } catch (const Pxa::Exception &e) {
        expected = e.message();
    }
    QVERIFY(!expected.isEmpty());
    SpeakerLibrary library;
    // Has to come before the load that logs the warning. It also makes the test fail if the
    // warning does not appear.
    QTest::ignoreMessage(QtWarningMsg, "CRC mismatch. Preset is corrupted.");
    QCOMPARE(libraryFailure([&] { library.loadDsd(path); }), expected);
    QVERIFY(library.entries().isEmpty());
}

void TestSpeakerLibrary::entriesAreReadUnderACap_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("statedSize"); // 0: as written
    QTest::addColumn<int>("cap");
    QTest::addColumn<QString>("error");
    auto ce = [](const char *detail) { return Pxa::ConfigurationError("entry", detail).message(); };
    // The cap is inclusive: 100 bytes pass a cap of 100 and 101 do not. In the two rows after that
    // the stated size differs from the data: 1000000 stated for 10 real bytes is over the cap of
    // 1000, while 10 stated for 100 real bytes is under the cap and fails as an entry that cannot
    // be opened.
    QTest::newRow("at the cap") << 100 << 0 << 100 << QString();
    QTest::newRow("one byte over") << 101 << 0 << 100 << ce("is larger than 100 bytes");
    QTest::newRow("stated size over the cap") << 10 << 1000000 << 1000 << ce("is larger than 1000 bytes");
    QTest::newRow("stated size below the data") << 100 << 10 << 1000 << ce("cannot be opened");
}

// An archive of one entry whose stated size (in the local and the central
// record) may be forged: a size over the cap is refused unread, a size below
// the data fails the entry's check.
void TestSpeakerLibrary::entriesAreReadUnderACap()
{
    QFETCH(int, size);
    QFETCH(int, statedSize);
    QFETCH(int, cap);
    QFETCH(QString, error);
    const QString path = m_dir.filePath(QStringLiteral("cap.zip"));
    // Fills the entry with letters that step by 7 through the alphabet: a, h, o, v, c and so on.
    // As 7 and 26 share no factor, the pattern repeats only after 26 bytes, so shifted or missing
    // bytes show up in the comparison.
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char('a' + (i * 7) % 26);
    QVERIFY(writeZipArchive(path, {{QStringLiteral("entry"), data}}));
    if (statedSize > 0) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        // Overwrites the four size bytes of the first record with this signature, lowest byte
        // first as zip stores them: 1000000 is 0x000F4240 and becomes 40 42 0F 00. With a single
        // entry the first match is the right record. It returns a bool because a QVERIFY inside
        // the lambda would only leave the lambda.
        const auto patch = [&bytes, statedSize](const QByteArray &signature, int offset) {
            const int at = bytes.indexOf(signature);
            if (at < 0)
                return false;
            for (int b = 0; b < 4; ++b)
                bytes[at + offset + b] = char((quint32(statedSize) >> (8 * b)) & 0xff);
            return true;
        };
        // The uncompressed size lies 22 bytes into a local file header and 24 bytes into a central
        // directory record. Both are changed so that the two records still agree.
        QVERIFY(patch(QByteArray("PK\x03\x04", 4), 22));
        QVERIFY(patch(QByteArray("PK\x01\x02", 4), 24));
        // readAll() left the position at the end, so without the seek the patched bytes would be
        // appended as a second copy. The length is unchanged, so the write covers the whole file,
        // and leaving the block closes it before it is read again.
        QVERIFY(file.seek(0));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
    }
    QByteArray got;
    // On a refused read got stays empty. The comparisons with again further down therefore hold
    // for failing rows as well: both ways of reading must leave nothing behind.
    const QString failure = libraryFailure([&] { got = readFileFromZip(path, QStringLiteral("entry"), cap); });
    QCOMPARE(failure, error);
    if (error.isEmpty())
        QCOMPARE(got, data);
    // The same from the archive opened for several reads, unzipped from
    // memory and (over its in-memory cap) from the file.
    for (const qint64 inMemory : {ZipInMemoryCap, qint64(0)}) {
        const std::shared_ptr<ZipArchive> zip = openZipArchive(path, inMemory);
        QVERIFY(zip);
        QByteArray again;
        QCOMPARE(libraryFailure([&] { again = readFileFromZip(*zip, QStringLiteral("entry"), cap); }), error);
        QCOMPARE(again, got);
    }
}

void TestSpeakerLibrary::openArchiveFindsEntriesByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes"); // null: no such entry
    QTest::newRow("first") << QStringLiteral("first") << QByteArray("1");
    QTest::newRow("in a folder") << QStringLiteral("dir/inner") << QByteArray("inner");
    QTest::newRow("last") << QStringLiteral("last") << QByteArray("the last one");
    QTest::newRow("a name twice: the first") << QStringLiteral("twice") << QByteArray("first of two");
    // QByteArray("") is empty but not null, unlike QByteArray(). The difference matters here: an
    // entry of no bytes exists and reads back empty, while a null value in this column means that
    // the read must fail.
    QTest::newRow("empty entry") << QStringLiteral("empty") << QByteArray("");
    QTest::newRow("other case") << QStringLiteral("FIRST") << QByteArray();
    QTest::newRow("folder alone") << QStringLiteral("dir") << QByteArray();
    QTest::newRow("missing") << QStringLiteral("missing") << QByteArray();
}

// An archive opened once finds each entry as the archive's own lookup from
// its start does (the first of two with one name, case-sensitive), in any
// order and again, unzipped from memory or from the file.
void TestSpeakerLibrary::openArchiveFindsEntriesByName()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    const QString path = m_dir.filePath(QStringLiteral("names.zip"));
    QVERIFY(writeZipArchive(path, {{QStringLiteral("first"), "1"},
                                   {QStringLiteral("twice"), "first of two"},
                                   {QStringLiteral("dir/inner"), "inner"},
                                   {QStringLiteral("empty"), QByteArray()},
                                   {QStringLiteral("twice"), "second of two"},
                                   {QStringLiteral("last"), "the last one"}}));
    // The error names the entry asked for and not the archive.
    const QString missing = Pxa::ConfigurationError(name, "cannot be opened").message();
    QByteArray found;
    const QString failure = libraryFailure([&] { found = readFileFromZip(path, name); });
    QCOMPARE(failure, bytes.isNull() ? missing : QString());
    QCOMPARE(found, bytes.isNull() ? QByteArray() : bytes);
    for (const qint64 inMemory : {ZipInMemoryCap, qint64(0)}) {
        const std::shared_ptr<ZipArchive> archive = openZipArchive(path, inMemory);
        QVERIFY(archive);
        // contains() must agree with the read: true for the empty entry, false for "FIRST" and for
        // "dir", which is only a part of the stored name "dir/inner".
        QCOMPARE(archive->contains(name), !bytes.isNull());
        // Another entry read before and after: the lookup does not depend
        // on where the archive stands.
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(readFileFromZip(*archive, QStringLiteral("last")), QByteArray("the last one"));
            QByteArray again;
            QCOMPARE(libraryFailure([&] { again = readFileFromZip(*archive, name); }), failure);
            QCOMPARE(again, found);
        }
    }
}

void TestSpeakerLibrary::archiveWithoutDocumentNamesTheFile()
{
    // openZipArchive() reports a file it cannot open by returning null. loadDsd() has to turn that
    // into an error of its own, and the last case of this test checks its text.
    QVERIFY(!openZipArchive(m_dir.filePath("missing.hysd")));
    const QString path = m_dir.filePath("nodocument.hysd");
    // Entry names are case-sensitive, so this near miss counts as no document.
    QVERIFY(writeZipArchive(path, {{"Speaker_Library", "x"}}));
    SpeakerLibrary library;
    // Each names the real cause: only a file that cannot be read is not found.
    QCOMPARE(libraryFailure([&] { library.loadDsd(path); }),
             QStringLiteral("ConfigurationError: Couldn't parse \"%1\": no entry \"speaker_library\" in the archive")
                 .arg(path));
    const QString notZip = m_dir.filePath("notzip.hysd");
    QFile file(notZip);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("plain text") > 0);
    // Closing flushes the text to disk; otherwise loadDsd() might find an empty file.
    file.close();
    QCOMPARE(libraryFailure([&] { library.loadDsd(notZip); }),
             QStringLiteral("ConfigurationError: Couldn't parse \"%1\": not a zip archive").arg(notZip));
    const QString missing = m_dir.filePath("missing.hysd");
    QCOMPARE(libraryFailure([&] { library.loadDsd(missing); }),
             QStringLiteral("ConfigurationError: Couldn't parse \"%1\": Failed to open config file").arg(missing));
}

void TestSpeakerLibrary::documentFaults_data()
{
    QTest::addColumn<QJsonObject>("document");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("entryKept"); // an incomplete entry of kv.demo

    // Ids are checked for characters first and for empty sections second. "kv/../../x" breaks both
    // rules and is reported for its slash. ".." and "a..b" use allowed characters only and fail
    // because splitting at the dots leaves an empty section.
    const QString illegal = QStringLiteral("Id \"%1\" contains illegal characters (allowed are [a-zA-Z0-9_.+-])");
    const QString empty = QStringLiteral("Id \"%1\" contains empty section(s)");
    for (const auto &[id, message] : {std::pair<const char *, QString>{"../x", illegal}, {"a/b", illegal},
                                      {"kv/../../x", illegal}, {"..", empty}, {"a..b", empty}, {".", empty}}) {
        QTest::newRow(qPrintable(QStringLiteral("dsd_id %1").arg(id)))
            << demoWith("dsd_id", id) << libraryJp(".dsd_id", message.arg(id)) << false;
    }
    // From here on the id is the demo's own, so the last column shows how far a load got: a
    // missing vendor or system list leaves no entry of kv.demo, while a bad format version,
    // missing filters or missing measurements leave an incomplete one.
    QTest::newRow("format version 4")
        << demoWith("format_version", 4)
        << Pxa::ConfigurationError("config", "Found format_version 4, supported is <= 3").message() << true;
    QTest::newRow("no filters") << demoWith("filters", QJsonValue()) << libraryJp(".filters", "Expected an array.")
                                << true;
    QTest::newRow("no measurements")
        << demoWith("measurements", QJsonValue()) << libraryJp(".measurements", "Expected an array.") << true;
    QTest::newRow("no speaker systems")
        << demoWith("speaker_systems", QJsonValue()) << libraryJp(".speaker_systems", "Expected an array.") << false;
    QTest::newRow("no vendor") << demoWith("vendor_id", QJsonValue()) << libraryJp(".vendor_id", "Expected an integer.")
                               << false;

    // Ids of another definition are checked from format version 3 on.
    QJsonObject foreign = demoDocument();
    // toArray() and toObject() give copies. The changed system has to go back into the array and
    // the array back into the document, or the row would test the unchanged demo.
    QJsonArray systems = foreign.value("speaker_systems").toArray();
    QJsonObject first = systems.at(0).toObject();
    first.insert("speaker_system_id", "kv.other.line");
    systems.replace(0, first);
    foreign.insert("speaker_systems", systems);
    QTest::newRow("foreign system id")
        << foreign << libraryJp(".speaker_systems[0].speaker_system_id", "Global id must start with dsd_id or ~") << true;
    // The next three rows show how the check is switched. Version 3 checks ids unless
    // dont_check_ids is true, version 2 does not check them unless the key is explicitly false. An
    // explicit value wins over the default of the version.
    QJsonObject unchecked = foreign;
    unchecked.insert("dont_check_ids", true);
    QTest::newRow("foreign system id unchecked") << unchecked << QString() << true;
    QJsonObject old = foreign;
    old.insert("format_version", 2);
    QTest::newRow("foreign system id, version 2") << old << QString() << true;
    QJsonObject oldChecked = old;
    oldChecked.insert("dont_check_ids", false);
    QTest::newRow("version 2 with checks")
        << oldChecked << libraryJp(".speaker_systems[0].speaker_system_id", "Global id must start with dsd_id or ~")
        << true;

    // Geometry no rigging part or cluster can have: the value is named. A
    // radiator's elements are read when it is built.
    for (const HalcyraTest::GeometryFault &fault : HalcyraTest::absurdGeometryFaults()) {
        if (!fault.whenBuilt)
            QTest::newRow(fault.name) << HalcyraTest::demoDefinitionWith(fault) << libraryJp(fault.path, fault.refusal)
                                      << true;
    }
    // A kilometre is still a length a definition may give, and a whole turn
    // either way a direction.
    HalcyraTest::GeometryFault farMove = HalcyraTest::absurdGeometryFaults().at(2);
    // Only the value of the copied fault is replaced, its path stays. The row depends on the order
    // of absurdGeometryFaults(): index 2 has to remain a move and, below, index 9 a direction.
    farMove.value = QJsonArray{1000, -1000, 0};
    QTest::newRow("move of 1 km") << HalcyraTest::demoDefinitionWith(farMove) << QString() << true;
    HalcyraTest::GeometryFault wholeTurn = HalcyraTest::absurdGeometryFaults().at(9);
    wholeTurn.value = QJsonArray{-360, 360, 0};
    QTest::newRow("direction of a whole turn") << HalcyraTest::demoDefinitionWith(wholeTurn) << QString() << true;
}

void TestSpeakerLibrary::documentFaults()
{
    QFETCH(QJsonObject, document);
    QFETCH(QString, error);
    QFETCH(bool, entryKept);
    const QString path = write(QStringLiteral("fault.hysd"), document);
    SpeakerLibrary library;
    QCOMPARE(libraryFailure([&] { library.loadDsd(path); }), error);
    // For a document that loads only completeness is checked, so the entryKept value of such a row
    // is not used.
    if (error.isEmpty()) {
        QVERIFY(library.entry("kv.demo").info.complete);
        return;
    }
    QCOMPARE(library.entries().contains("kv.demo"), entryKept);
    // Also run for rows that leave no entry: entry() must then give one that is not complete
    // instead of throwing.
    QVERIFY(!library.entry("kv.demo").info.complete);
    // Nothing of the definition stays but its entry.
    QVERIFY(library.components().isEmpty());
    QVERIFY(library.frames().isEmpty());
    QVERIFY(library.speakerSystems().isEmpty());
    QVERIFY(library.filtersets().isEmpty());
    QVERIFY(!library.filter("kv.demo", "air"));
    QVERIFY(!library.limiter("kv.demo", "lim"));
    // Filters and limiters that are not there come back as null, but measurement() throws.
    QVERIFY_EXCEPTION_THROWN(library.measurement("kv.demo", "hf", true), Pxa::ConfigurationError);
    // No file named by the id appeared anywhere near the library's folder,
    // which holds only the lock that marks it as this run's.
    QCOMPARE(folderEntries(library.temporaryFolder()), QStringList{Pxa::OwnedTemporaryDir::lockName()});
}

// Loads a second archive with the same dsd_id whose document is faulty, and checks that the
// definition loaded first survives unchanged. This needs the new content to be kept apart until
// the whole document has been accepted.
void TestSpeakerLibrary::failedLoadLeavesTheEarlierDefinition()
{
    SpeakerLibrary library;
    library.loadDsd(write("good.hysd", demoDocument()));
    QJsonObject broken = demoDocument();
    QJsonArray filtersets = broken.value("filtersets").toArray();
    // "~" stands for the definition's own id, so this is a second "kv.demo.std", now with the
    // alias "lf". Had any of the broken file been merged, the last check would find "lf" among the
    // aliases.
    filtersets.append(QJsonObject{{"filterset_id", "~.std"}, {"name", "More"}, {"filtermap", QJsonObject{{"lf", "hi"}}}});
    broken.insert("filtersets", filtersets);
    // An integer, but beyond the 0 to 255 an 8-bit vendor id can hold. It therefore fails with
    // another message than a missing vendor_id does, and it must not be cut down to 300 - 256 =
    // 44.
    broken.insert("vendor_id", 300);
    const QString error = libraryFailure([&] { library.loadDsd(write("broken.hysd", broken)); });
    QCOMPARE(error, libraryJp(".vendor_id", "Expected VendorId"));
    // The good file's entry and descriptions are all still there, unmerged.
    QCOMPARE(library.entry("kv.demo").archivePath, m_dir.filePath("good.hysd"));
    QVERIFY(library.entry("kv.demo").info.complete);
    QCOMPARE(library.components().size(), 1);
    QCOMPARE(library.speakerSystems().size(), 2);
    QCOMPARE(library.filtersets().value("kv.demo.std").aliases().keys(), QStringList{"hf"});
}

// The library's folder lies in the temporary folder (here a private one, so
// that tests running beside it cannot add entries) and goes with it.
void TestSpeakerLibrary::temporaryFolderGoesWithTheLibrary()
{
    const QString privateTemp = m_dir.filePath("tmp");
    QVERIFY(QDir().mkpath(privateTemp));
    // qgetenv() gives a null array for an unset variable and an empty one for a variable set to
    // nothing. The restore below uses this to unset TMPDIR again instead of leaving it empty.
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", privateTemp.toUtf8());
    QString folder;
    {
        // The block ends the library's life before the folder is looked for again. TMPDIR has to
        // be set by then, as the folder's place is chosen while the library lives.
        SpeakerLibrary library;
        // Asking for the path is enough to make the folder: nothing has been loaded yet and it
        // must already exist.
        folder = library.temporaryFolder();
        QVERIFY(QFileInfo(folder).isDir());
        // Canonical paths are compared because the temporary folder may be reached through a
        // symbolic link.
        QCOMPARE(QFileInfo(folder).dir().canonicalPath(), QDir(privateTemp).canonicalPath());
        QVERIFY(QFileInfo(folder).fileName().startsWith("speakerlib-"));
        library.loadDsd(write("temp.hysd", demoDocument()));
    }
    if (oldTemp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTemp);
    QVERIFY(!QFileInfo::exists(folder));
    QCOMPARE(folderEntries(privateTemp), QStringList());
}

// Only a definition's preset database needs the library's folder: loads of
// definitions without one make none.
void TestSpeakerLibrary::loadsWithoutPresetsMakeNoFolder()
{
    const QString privateTemp = m_dir.filePath("tmp-nopresets");
    QVERIFY(QDir().mkpath(privateTemp));
    // The demo definition without its crossover presets.
    const QString path = m_dir.filePath("nopresets.hysd");
    QVERIFY(HalcyraTest::writeDemoHysd(path, demoDocument(), {}, HalcyraTest::DemoPresets::None));
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", privateTemp.toUtf8());
    {
        SpeakerLibrary library;
        library.loadDsd(path);
        // A library without a registry leaves embedded presets alone in any case. The one with a
        // registry is the case that could make a folder, so both are tried.
        SpeakerLibrary withRegistry(m_registry.get(), nullptr);
        withRegistry.loadDsd(path);
        QVERIFY(withRegistry.entry("kv.demo").info.complete);
        // Looks into the parent folder, since calling temporaryFolder() would itself make what
        // must not be there. It runs while both libraries are alive: afterwards a folder made by
        // mistake would already be removed.
        QCOMPARE(folderEntries(privateTemp), QStringList());
    }
    if (oldTemp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTemp);
}

void TestSpeakerLibrary::embeddedPresetsAreCheckedAndIndexed()
{
    // Vendor 4 is the vendor of the demo definition; a database of another vendor would be
    // refused.
    const QString ddd = crossoverDdd("good", 176, 4, {"p1", "p2"});
    QFile file(ddd);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString path = write("presets.hysd", demoDocument(), {{"presets.ddd", file.readAll()}});

    SpeakerLibrary library(m_registry.get(), nullptr);
    library.loadDsd(path);
    const SpeakerLibrary::DsdEntry entry = library.entry("kv.demo");
    QVERIFY(entry.presetDb);
    QCOMPARE(library.xoverPresetInfoLists().keys(), QStringList{"kv.demo"});
    const XovPresetLibDescription index(Pxa::JsonPathObject(xovPresetLibJson(library), Pxa::JsonPath("gen")));
    QStringList keys;
    for (const auto &k : index.presetKeys())
        keys << k.productLineId + "/" + k.speakerComponentId + "/" + k.presetId;
    QCOMPARE(keys, (QStringList{"kv.line.a/top/p1", "kv.line.a/top/p2"}));
    QCOMPARE(index.dddSignatures().size(), size_t(1));
    QCOMPARE(index.dddSignatures().at(0).size(), 28);
    // The database lies in the library's own folder, named by the id.
    QCOMPARE(folderEntries(library.temporaryFolder()),
             (QStringList{Pxa::OwnedTemporaryDir::lockName(), "kv.demo"}));

    // Without a registry the same archive still loads, but its database is neither opened nor
    // indexed.
    SpeakerLibrary withoutRegistry;
    withoutRegistry.loadDsd(path);
    QVERIFY(!withoutRegistry.entry("kv.demo").presetDb);
    QVERIFY(withoutRegistry.xoverPresetInfoLists().isEmpty());
}

void TestSpeakerLibrary::embeddedPresetFaults_data()
{
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<int>("vendor");
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QByteArray>("replacement");
    QTest::addColumn<QString>("error");
    auto ce = [](const QString &detail) { return Pxa::ConfigurationError("presets.ddd", detail).message(); };
    QTest::newRow("other vendor") << 176 << 5 << QStringList() << QByteArray() << ce("VendorId mismatch");
    // Type and vendor are both wrong and the message names the type, so the type is checked before
    // the vendor. Rows with 141 and 5 further down use the same means to show that other checks
    // come earlier still.
    QTest::newRow("other type, other vendor") << 141 << 5 << QStringList() << QByteArray() << ce("Unsupported dti 141");
    // The file state comes before everything else.
    QTest::newRow("newer file version")
        << 141 << 5 << QStringList{"UPDATE project_settings SET file_version = 9"} << QByteArray() << ce("FileState 5");
    QTest::newRow("demo file version")
        << 176 << 4 << QStringList{"UPDATE project_settings SET file_version = -1"} << QByteArray() << ce("FileState 1");
    QTest::newRow("no preset table")
        << 176 << 4 << QStringList{"DROP TABLE presets"} << QByteArray() << ce("FileState 2");
    // The bytes replace the whole database. The result is the same state as for a database without
    // its presets table.
    QTest::newRow("not a database") << 176 << 4 << QStringList() << QByteArray(4096, 'x') << ce("FileState 2");
    // The signature, before the type and the vendor.
    QTest::newRow("preset changed after signing")
        << 141 << 5 << QStringList{"UPDATE presets SET name = 'p9'"} << QByteArray() << ce("Invalid signature");
    QTest::newRow("signature removed")
        << 176 << 4 << QStringList{"UPDATE project_settings SET ddd_signature = NULL"} << QByteArray()
        << ce("Invalid signature");
}

// The embedded file is changed after it was signed (statements run on it
// through its own connection, or its bytes replaced), then refused whole.
void TestSpeakerLibrary::embeddedPresetFaults()
{
    QFETCH(int, deviceType);
    QFETCH(int, vendor);
    QFETCH(QStringList, changes);
    QFETCH(QByteArray, replacement);
    QFETCH(QString, error);
    // The row's name goes into the file name, so each row changes a freshly signed database of its
    // own and not one an earlier row has altered.
    const QString ddd = crossoverDdd(QStringLiteral("fault%1").arg(QTest::currentDataTag()).remove(' '), deviceType,
                                     vendor, {"p1"});
    if (!changes.isEmpty()) {
        const QString connection = QStringLiteral("tamper-%1").arg(QTest::currentDataTag());
        {
            // The database handle and the query live in an inner block because removeDatabase()
            // requires that nothing uses the connection any more. Closing first also makes sure
            // that the changes are in the file before its bytes are read below.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(ddd);
            QVERIFY(db.open());
            QSqlQuery query(db);
            for (const QString &statement : changes)
                QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));
            query.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
    }
    QFile file(ddd);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = replacement.isEmpty() ? file.readAll() : replacement;
    const QString path = write("faultpresets.hysd", demoDocument(), {{"presets.ddd", bytes}});
    SpeakerLibrary library(m_registry.get(), nullptr);
    QCOMPARE(libraryFailure([&] { library.loadDsd(path); }), error);
    // One refused database fails the whole definition: its components and systems, though valid
    // themselves, must not stay either.
    QVERIFY(!library.entry("kv.demo").presetDb);
    QVERIFY(library.xoverPresetInfoLists().isEmpty());
    QVERIFY(library.components().isEmpty());
    QVERIFY(library.speakerSystems().isEmpty());
}

void TestSpeakerLibrary::systemsAreFoundByVendorAndType_data()
{
    QTest::addColumn<int>("vendor");
    QTest::addColumn<int>("dspType");
    QTest::addColumn<bool>("found");
    // Vendor 4 has the demo's systems, both of type 273. Vendor 5 has one system each of types 141
    // and 178, so a lookup that looked only at the first system, or at the type without the
    // vendor, would fail a row.
    QTest::newRow("first vendor, its type") << 4 << 273 << true;
    QTest::newRow("first vendor, the other's type") << 4 << 141 << false;
    QTest::newRow("second vendor, its first type") << 5 << 141 << true;
    QTest::newRow("second vendor, its second type") << 5 << 178 << true;
    QTest::newRow("second vendor, the first's type") << 5 << 273 << false;
    QTest::newRow("vendor of a failed load") << 6 << 273 << false;
    QTest::newRow("vendor without definitions") << 7 << 273 << false;
}

// Two definitions of two vendors, the second with systems of two types, and a
// third whose load fails after its systems were read.
void TestSpeakerLibrary::systemsAreFoundByVendorAndType()
{
    QFETCH(int, vendor);
    QFETCH(int, dspType);
    QFETCH(bool, found);
    // Gives the demo a new id and vendor and sets the type of its systems one by one. types needs
    // a value for each of the demo's two systems. Only dsd_id changes, which works because the ids
    // inside the document are relative to it; ids naming kv.demo would be refused.
    const auto otherDefinition = [](const QString &id, int vendorId, const QVector<int> &types) {
        QJsonObject document = demoWith("dsd_id", id);
        document.insert("vendor_id", vendorId);
        QJsonArray systems = document.value("speaker_systems").toArray();
        for (int i = 0; i < systems.size(); ++i) {
            QJsonObject system = systems.at(i).toObject();
            system.insert("dsp_type_id", types.at(i));
            systems.replace(i, system);
        }
        document.insert("speaker_systems", systems);
        return document;
    };
    SpeakerLibrary library;
    library.loadDsd(write("vendor4.hysd", demoDocument()));
    library.loadDsd(write("vendor5.hysd", otherDefinition("kv.other", 5, {141, 178})));
    QJsonObject broken = otherDefinition("kv.broken", 6, {273, 273});
    // A number where an object is expected makes the load fail late, when the systems of vendor 6
    // are already known. They must not be left in the lookup.
    broken.insert("xov_preset_lib", 3);
    QVERIFY(!libraryFailure([&] { library.loadDsd(write("vendor6.hysd", broken)); }).isEmpty());
    QCOMPARE(library.hasSystemFor(Pxa::VendorId(quint8(vendor)), dspType), found);
}

void TestSpeakerLibrary::extraPresetLibrariesAreFoundAndVerified()
{
    QFile xml(":/resources/presets/default-xover.xml");
    QVERIFY(xml.open(QIODevice::ReadOnly));
    const QByteArray preset = xml.readAll();
    const QString md5 = QString::fromLatin1(QCryptographicHash::hash(preset, QCryptographicHash::Md5).toHex());
    // Builds the index of an extra library with one preset whose checksum is taken from the real
    // bytes. The version is a parameter, since it has to equal the definition's own version, which
    // is 3 for the demo.
    const auto indexFor = [&](int version) {
        return QStringLiteral(R"({"changelog": [{"lib_version": %1, "presets": [
            {"fnam": "x.xml", "change": "add", "checksum": "%2", "id": "x"}]}]})").arg(version).arg(md5).toUtf8();
    };
    QJsonObject document = demoDocument();
    document.insert("extra_preset_libs", QJsonArray{QJsonObject{{"dsp_type_id", 176}, {"model_ids", QJsonArray{3, 9}},
                                                                {"index_file", "lib/index.json"}}});
    // Even with both lists empty the key makes xovPresetLib() non-null; the plain demo has no such
    // key and gives null.
    document.insert("xov_preset_lib", QJsonObject{{"ddd_signatures", QJsonArray()}, {"manufacturers", QJsonArray()}});

    SpeakerLibrary library(m_registry.get(), nullptr);
    library.loadDsd(write("extra.hysd", document, {{"lib/index.json", indexFor(3)}, {"lib/x.xml", preset}}));
    QVERIFY(library.verifyExtraPresetLibs());
    QVERIFY(library.xovPresetLib("kv.demo"));
    QVERIFY(!library.xovPresetLib("kv.none"));
    ExtraPresetLib *lib = library.extraPresetLibFor("kv.demo", Pxa::DeviceIdentity(4, 176, {9}));
    QVERIFY(lib);
    QCOMPARE(lib->presets().size(), size_t(1));
    // Models 9 and 3 are both listed, yet a device identity holding the two is not matched, while
    // 9 alone is. The three lines below each change one thing from the match: the vendor, the type
    // or the model.
    QVERIFY(!library.extraPresetLibFor("kv.demo", Pxa::DeviceIdentity(4, 176, {9, 3})));
    QVERIFY(!library.extraPresetLibFor("kv.demo", Pxa::DeviceIdentity(5, 176, {9})));
    QVERIFY(!library.extraPresetLibFor("kv.demo", Pxa::DeviceIdentity(4, 177, {9})));
    QVERIFY(!library.extraPresetLibFor("kv.demo", Pxa::DeviceIdentity(4, 176, {4})));

    // A library of another version than its definition fails the check.
    SpeakerLibrary older(m_registry.get(), nullptr);
    older.loadDsd(write("older.hysd", document, {{"lib/index.json", indexFor(2)}, {"lib/x.xml", preset}}));
    // 0xb0 is 176, the type the library was declared for. The older library still loads; the
    // version is compared only by verifyExtraPresetLibs(), which logs this message and returns
    // false.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^DSD Version mismatch for lib for 0xb0 "));
    QVERIFY(!older.verifyExtraPresetLibs());
    // With nothing loaded there is nothing to fail, so the answer is true.
    QVERIFY(SpeakerLibrary().verifyExtraPresetLibs());
}

void TestSpeakerLibrary::measuredFiltersComeFromSpkFilesOnce()
{
    arma::cx_fvec values(8193);
    // Each value differs in its imaginary part: number 100 is 1 + 0.01i. Comparing that one later
    // shows that both order and imaginary parts come through the file.
    for (arma::uword i = 0; i < values.n_elem; ++i)
        values[i] = std::complex<float>(1.0f, float(i) * 1e-4f);
    const std::string spk = HalcyraTest::measurementSpkBytes(values, 48000.0);
    QJsonObject document = demoDocument();
    QJsonArray filters = document.value("filters").toArray();
    filters.append(QJsonObject{{"filter_id", "meas"}, {"strategy", "measured"},
                               {"spk", QJsonObject{{"file", "m.spk"}, {"channel", 0}}}});
    document.insert("filters", filters);
    // The bytes are binary and may contain zeros, so the length is passed along; a plain C string
    // would end at the first zero.
    const QString path = write("measured.hysd", document, {{"m.spk", QByteArray(spk.data(), int(spk.size()))}});

    SpeakerLibrary library;
    library.loadDsd(path);
    // filter() gives the general filter type, and the cast proves that the measured strategy was
    // used. Holding the pointer also keeps the filter alive for the comparison below.
    const auto stored = std::dynamic_pointer_cast<Pxa::MeasuredFilter>(library.filter("kv.demo", "meas"));
    QVERIFY(stored);
    QCOMPARE(stored->spectrum()[100], values[100]);
    // The same filter while somebody holds it.
    QCOMPARE(library.measuredFilter("kv.demo", "m.spk", 0).get(), stored.get());
    // The file is found here but has no second channel. The error then names the archive and the
    // file in it, whereas a file missing from the archive gives the plain error of the zip reader.
    QCOMPARE(libraryFailure([&] { library.measuredFilter("kv.demo", "m.spk", 1); }),
             Pxa::ConfigurationError("channel", QStringLiteral("Channel 1 not available in spk \"%1::m.spk\"").arg(path))
                 .message());
    QCOMPARE(libraryFailure([&] { library.measuredFilter("kv.demo", "none.spk", 0); }),
             Pxa::ConfigurationError("none.spk", "cannot be opened").message());
}

// Supplies the main function. The moc output is included after the class because Q_OBJECT is used
// in a source file and not in a header.
HALCYRA_TEST_MAIN(TestSpeakerLibrary)
#include "tst_speakerlibrary.moc"
