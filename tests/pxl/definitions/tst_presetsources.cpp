/*
 * Checks how crossover presets are reached from a single definition file, from a device database
 * and from the definitions loaded in a speaker library. Qt Test runs initTestCase first; it builds
 * the registry and a definition without presets that later tests need. The tests then write their
 * own files into one shared folder, so their ids and file names must not repeat. A name prefix
 * such as "a:" shows which file a preset came from. Object identity and lifetime are checked along
 * with values, because the sources differ in what they own.
 */
#include <QtTest>

#include <QTemporaryDir>

#include <memory>

#include "pxa/preset/dpreset.h"
#include "pxa/presetlist/presetlisterrors.h"
#include "pxl/db/dbmanager.h"
#include "pxl/db/presetlistsqlmodel.h"
#include "pxl/definitions/dsdddfacadedddfile.h"
#include "pxl/definitions/dsdddfacadedsdfile.h"
#include "pxl/definitions/librarypresetsource.h"
#include "pxl/definitions/speakerlibasdbmanager.h"
#include "pxl/definitions/speakerlibrary.h"
#include "pxl/libraries/xoverpresetlistmodel.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/rules/presetaddresses.h"
#include "support/presetlibfiles.h"
#include "support/testmain.h"

using namespace Pxl;
using Key = Pxa::XoverPresetInfoList::Key;

namespace {

// A null preset gives "(none)", so a failed lookup shows up as a readable mismatch in QCOMPARE and
// not as a crash.
QString presetSourcesRowName(const Pxa::DPreset *preset)
{
    return preset ? preset->value(Pxa::TIAddr{QStringLiteral("device"), QStringLiteral("name")}).toString()
                  : QStringLiteral("(none)");
}

QStringList presetSourcesFolderEntries(const QString &path)
{
    // Hidden entries are listed too, so a leftover whose name starts with a dot still counts.
    return QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// Runs f with the temporary folder redirected to a private one and tells
// what f left in it.
template <typename F>
QStringList presetSourcesLeftInTemp(F &&f)
{
    QTemporaryDir privateTemp;
    // qgetenv returns a null array for an unset variable and an empty one for a variable set to
    // nothing. The isNull test below keeps the two apart when the old state is restored.
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", privateTemp.path().toLocal8Bit());
    f();
    if (oldTemp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTemp);
    // The list is built before privateTemp is destroyed; its destructor deletes the folder
    // together with what f left there.
    return presetSourcesFolderEntries(privateTemp.path());
}

} // namespace

class TestPresetSources : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void definitionFileFacadeOwnsItsLibrary();
    void fileWithoutEmbeddedPresetsGivesNoSource();
    void deviceDefinitionFacadeTakesAmplifierDatabasesOnly();
    void duplicatePresetsReachTheCaller();
    void libraryPresetSourceResolvesFromTheFirstDefinition();
    void definitionFileAsPresetStore();

private:
    QString installed(const QString &id, const QStringList &presets, const QString &prefix,
                      const QString &speaker = QStringLiteral("top"));

    // Shared by all tests and deleted with the test object, so files written by one test are still
    // there for the next.
    QTemporaryDir m_dir;
    std::unique_ptr<DCRUniversal> m_registry;
    // Path of the definition without embedded presets, written once in initTestCase.
    QString m_plain;
};

void TestPresetSources::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    QVERIFY(m_dir.isValid());
    m_registry = std::make_unique<DCRUniversal>(DCRUniversal::ConfigFiles(), QDir(":/fax"));
    m_plain = m_dir.filePath(QStringLiteral("plain.hysd"));
    QVERIFY(HalcyraTest::writeDemoHysd(m_plain, HalcyraTest::demoDefinitionAs(QStringLiteral("kv.plain"), 1)));
}

QString TestPresetSources::installed(const QString &id, const QStringList &presets, const QString &prefix,
                                     const QString &speaker)
{
    const QString path = HalcyraTest::writeInstalledDefinition(*m_registry, m_dir.path(), id, presets, prefix, speaker);
    // QVERIFY cannot be used here: on failure it executes a plain return, which does not compile
    // in a method that returns a value. qFatal ends the whole run instead.
    if (path.isEmpty())
        qFatal("cannot write %s", qPrintable(id));
    return path;
}

void TestPresetSources::definitionFileFacadeOwnsItsLibrary()
{
    const QString path = installed(QStringLiteral("kv.file"), {"p1", "p2"}, QStringLiteral("f:"),
                                   QStringLiteral("kv.file.box"));
    // QPointer becomes null when its object is destroyed, so it can be tested after the facade is
    // gone without touching freed memory.
    QPointer<SpeakerLibrary> library;
    QString folder;
    {
        const auto facade = makeDsdFileFacade(m_registry.get(), path);
        QVERIFY(facade);
        QCOMPARE(facade->kind(), DsdDddFacade::DsdFile);
        QCOMPARE(int(facade->vendorId()), 4);
        QCOMPARE(facade->fileName(), QStringLiteral("Demo line"));
        library = facade->presetLibrary();
        QVERIFY(library);
        folder = library->temporaryFolder();
        QVERIFY(QFileInfo::exists(folder));

        const XoverPresetListModel *model = facade->xoverPresetListModel();
        QCOMPARE(model->presetInfoLists().keys(), QStringList{"kv.file"});
        const QModelIndex p2 = model->indexForKey(Key{"p2", "kv.file.box", "kv.line.a"});
        QVERIFY(p2.isValid());
        // Checked before the comparison because two null pointers would compare equal.
        QVERIFY(facade->presetOf(p2));
        // Pointers are compared, not contents: the facade hands out the preset held by the
        // library's store. p2 was written second, hence index 1.
        QCOMPARE(facade->presetOf(p2), library->presetStore(QStringLiteral("kv.file"))->presetAt(1));
        // The speaker of a preset or speaker row is the definition's component.
        const auto box = facade->componentDescriptionAt(p2);
        QVERIFY(box);
        QCOMPARE(box->componentId(), QStringLiteral("kv.file.box"));
        QCOMPARE(facade->componentDescriptionAt(p2.parent()), box);
        // One level above the speaker row there is no single speaker to describe, so the result is
        // null.
        QVERIFY(!facade->componentDescriptionAt(p2.parent().parent()));
    }
    // The library and its folder go with the facade.
    QVERIFY(!library);
    QVERIFY(!QFileInfo::exists(folder));
}

void TestPresetSources::fileWithoutEmbeddedPresetsGivesNoSource()
{
    QSharedPointer<DsdDddFacadeDsdFile> facade;
    std::unique_ptr<SpeakerLibAsDbManager> store;
    // Both factories run while the temporary folder is redirected. A file they turn down must give
    // null and leave no unpacked files or folders behind.
    const QStringList left = presetSourcesLeftInTemp([&] {
        facade = makeDsdFileFacade(m_registry.get(), m_plain);
        store = SpeakerLibAsDbManager::fromFile(m_registry.get(), m_plain);
    });
    QVERIFY(!facade);
    QVERIFY(!store);
    QCOMPARE(left, QStringList());
}

void TestPresetSources::deviceDefinitionFacadeTakesAmplifierDatabasesOnly()
{
    SpeakerLibrary library(m_registry.get(), nullptr);
    const QString amp = HalcyraTest::writeCrossoverDdd(*m_registry, m_dir.path(), "amp", 176, 4, {"p1", "p2", "p3"},
                                                       QStringLiteral("d:"));
    QVERIFY(!amp.isEmpty());
    auto database = DbManager::openReadOnly(m_registry.get(), amp);
    QVERIFY(database && database->fileState() == 0);
    // Read now, because the next statement moves the database away and the local pointer can no
    // longer be used.
    const QString modelName = database->modelName();
    const auto facade = makeDddFileFacade(std::move(database), &library);
    QVERIFY(facade);
    QCOMPARE(facade->kind(), DsdDddFacade::DddFile);
    QCOMPARE(int(facade->vendorId()), 4);
    QCOMPARE(facade->fileName(), modelName);
    // Unlike the definition file facade, this one uses the library passed in and creates none of
    // its own.
    QCOMPARE(facade->presetLibrary(), &library);
    const XoverPresetListModel *model = facade->xoverPresetListModel();
    QCOMPARE(model->xoverPresetInfoList().presetCount(), 3);
    // The presets of a device database are in the model's single list; the lists keyed by
    // definition id stay empty.
    QVERIFY(model->presetInfoLists().isEmpty());
    const QModelIndex p3 = model->indexForKey(Key{"p3", "top", "kv.line.a"});
    QVERIFY(facade->presetOf(p3));
    QCOMPARE(facade->presetOf(p3), facade->database()->presetAt(2));
    // The installed library does not know the speaker.
    QVERIFY(!facade->componentDescriptionAt(p3));

    // Differs from the accepted database in having 177 where that one has 176, which is enough for
    // the factory to return null.
    const QString other = HalcyraTest::writeCrossoverDdd(*m_registry, m_dir.path(), "other", 177, 4, {"p1"});
    QVERIFY(!other.isEmpty());
    QPointer<DbManager> released;
    {
        auto otherDb = DbManager::openReadOnly(m_registry.get(), other);
        // Taken before the move, to see afterwards that a refused database is destroyed and not
        // kept alive somewhere.
        released = otherDb.get();
        QVERIFY(!makeDddFileFacade(std::move(otherDb), &library));
    }
    QVERIFY(!released);
    QVERIFY(!makeDddFileFacade(nullptr, &library));
}

void TestPresetSources::duplicatePresetsReachTheCaller()
{
    const QString ddd = HalcyraTest::writeCrossoverDdd(*m_registry, m_dir.path(), "twice", 176, 4, {"p1", "p1"});
    QVERIFY(!ddd.isEmpty());
    // Two presets with the same id and speaker give equal keys. The exception has to leave the
    // factory; a null result would look like a source that is merely unsuitable.
    QVERIFY_EXCEPTION_THROWN(makeDddFileFacade(DbManager::openReadOnly(m_registry.get(), ddd), nullptr),
                             Pxa::DuplicateInfoException);
    const QString dsd = installed(QStringLiteral("kv.twice"), {"p1", "p1"}, QString());
    QVERIFY_EXCEPTION_THROWN(makeDsdFileFacade(m_registry.get(), dsd), Pxa::DuplicateInfoException);
}

void TestPresetSources::libraryPresetSourceResolvesFromTheFirstDefinition()
{
    SpeakerLibrary library(m_registry.get(), nullptr);
    // An empty request is contained in every source, even one without a single preset list. The
    // same must hold once a definition without presets is loaded.
    QVERIFY(LibraryPresetSource(library).containsAll({}));
    library.loadDsd(m_plain);
    QVERIFY(LibraryPresetSource(library).containsAll({}));
    QVERIFY(!LibraryPresetSource(library).containsAll({Key{"p1", "top", "kv.line.a"}}));

    // Loaded in reverse id order: the lists are taken by id.
    library.loadDsd(installed(QStringLiteral("kv.b"), {"p2", "p3"}, QStringLiteral("b:")));
    library.loadDsd(installed(QStringLiteral("kv.a"), {"p1", "p2"}, QStringLiteral("a:")));
    const LibraryPresetSource source(library);
    const Key p1{"p1", "top", "kv.line.a"};
    const Key p2{"p2", "top", "kv.line.a"};
    const Key p3{"p3", "top", "kv.line.a"};
    const Key unknown{"p9", "top", "kv.line.a"};
    // p2 exists in both definitions. kv.a sorts before kv.b, so "a:p2" wins although kv.b was
    // loaded first; p3 is only in kv.b and is found there.
    QCOMPARE(presetSourcesRowName(source.presetFor(p2).get()), QStringLiteral("a:p2"));
    QCOMPARE(presetSourcesRowName(source.presetFor(p3).get()), QStringLiteral("b:p3"));
    QVERIFY(!source.presetFor(unknown));
    // The result follows the order of the request and skips unknown keys: {p3, unknown, p1} gives
    // two presets, p3 then p1, with no null in between.
    const auto presets = source.presetsFor({p3, unknown, p1});
    QCOMPARE(presets.size(), size_t(2));
    QCOMPARE(presetSourcesRowName(presets.at(0).get()), QStringLiteral("b:p3"));
    QCOMPARE(presetSourcesRowName(presets.at(1).get()), QStringLiteral("a:p1"));
    // Copies: the store keeps its own.
    QVERIFY(presets.at(1).get() != library.presetStore(QStringLiteral("kv.a"))->presetAt(0));
    QVERIFY(source.containsAll({p1, p2, p3}));
    QVERIFY(!source.containsAll({p1, unknown}));

    // The source keeps the lists it was made with.
    library.clear();
    // Only the key lookup is repeated after the clear; no preset is fetched from the emptied
    // library.
    QVERIFY(source.containsAll({p1}));
}

void TestPresetSources::definitionFileAsPresetStore()
{
    const QString path = installed(QStringLiteral("kv.store"), {"p1", "p2"}, QStringLiteral("s:"));
    QString folder;
    {
        const auto store = SpeakerLibAsDbManager::fromFile(m_registry.get(), path);
        QVERIFY(store);
        QCOMPARE(store->definitionId(), QStringLiteral("kv.store"));
        QVERIFY(store->hasProjectSettings());
        QVERIFY(store->projectSettings());
        QCOMPARE(store->deviceTypeId(), 176);
        // With no binary presets the binary model is null, so callers have to ask or test before
        // using it.
        QVERIFY(!store->hasBinaryPresets());
        QVERIFY(!store->binaryPresetModel());
        QVERIFY(store->presetModel());
        QCOMPARE(store->presetModel()->rowCount(), 2);
        QCOMPARE(store->presetModel()->presetName(1), QStringLiteral("s:p2"));
        // Both ways lead to the same object; the store adds no copy of its own.
        QCOMPARE(store->presetAt(1), store->presetModel()->presetAt(1));
        // The preset model works on a database file in a temporary folder, and the folder is found
        // through that file's path. It is remembered as a string because the model is gone when
        // its removal is checked.
        folder = QFileInfo(store->presetModel()->database().databaseName()).absolutePath();
        QVERIFY(QFileInfo::exists(folder));
    }
    QVERIFY(!QFileInfo::exists(folder));
}

HALCYRA_TEST_MAIN(TestPresetSources)
#include "tst_presetsources.moc"
