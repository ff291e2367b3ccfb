/*
 * Runs project, preset and preset-library uploads against in-process devices and checks which
 * commands arrive, which boxes appear and how the run ends. A definition test writes a small
 * database file, opens it read-only, starts an emulated amplifier, starts the upload with scripted
 * dialog answers and then decodes the recorded commands. Crossover tests use a mock amplifier and
 * look at its preset list instead, while the plan and failure-text tests call static functions
 * without a device. The answers have to be scripted before the upload starts, because the
 * questions are asked inside the call that starts it. The registry, converter and temporary
 * directory are shared by the test functions and set up once.
 */
#include <QtTest>
#include <QPointer>
#include <QSharedPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>

#include "pxa/converter/binaryconverter.h"
#include "pxa/devices/directlyconnecteddevice.h"
#include "pxa/devices/presetlistsynceruserbase.h"
#include "pxa/identity/modelrecords.h"
#include "pxl/core/metatypes.h"
#include "pxl/db/dbmanager.h"
#include "pxl/db/presetlistsqlmodel.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/demodevices/mockdevicebuilder.h"
#include "pxa/devices/mockdevice.h"
#include "pxa/devices/presetlistsynceramp2.h"
#include "support/crossoverddd.h"
#include "pxl/demodevices/amp2mockdevice.h"
#include "pxl/upload/genericreset.h"
#include "pxl/upload/projectdeviceuploader.h"
#include "support/developerpresets.h"
#include "support/dspdefinitionfiles.h"
#include "support/emulateddevice.h"
#include "support/emulateddevicelink.h"
#include "support/inconsistentdevicefixture.h"
#include "support/recordinguploaddialogs.h"
#include "support/testmain.h"

using namespace Pxl;
using Entry = Pxa::PresetInfoList::Entry;
using Index = Pxa::PresetInfoList::Index;

namespace {

// Upper limit for reading the preset list and for a whole upload. Both waits return as soon as
// their condition holds, so a passing test doesn't spend this time.
constexpr int uploaderTestWaitMs = 10000;

// Model name the emulated amplifier carries before an upload. definitionChecks gives the same name
// to the project as well, so that there the identities can differ only in type and model id.
const char *const OldModel = "Old Model";

// A factory (up clear) or user preset of the device list.
Entry uploaderTestPreset(quint8 slot, const QString &name, bool user = false)
{
    Entry e;
    // The third index argument is the bank. These presets live in bank 0, in contrast to the
    // pre-installed crossover presets further down, which are placed in bank 16.
    e.index = Index(slot, user, 0);
    e.name = name;
    return e;
}

// The eight factory presets "F0" to "F7".
QVector<Entry> eightFactoryPresets()
{
    // Projects here have two or three presets, so a list of eight leaves slots over that the
    // upload must erase. The names also matter: designerChecks expects "F0, F1, ... F7" in the
    // text about removed factory presets.
    QVector<Entry> list;
    for (quint8 i = 0; i < 8; ++i)
        list.append(uploaderTestPreset(i, QStringLiteral("F%1").arg(i)));
    return list;
}

// What the emulated device took, decoded from its commands.
struct SentCommands
{
    // Holds the slot number alone, without the user flag or the bank, so a 0 may mean factory slot
    // 0 or user slot 0. Tests that care have to tell them apart by order.
    QList<int> erasedSlots;
    QList<int> storedSlots;
    // Whole payloads behind the 12-byte header. They begin with the device's own data, so tests
    // compare the tail, where the identity block sits.
    QList<QByteArray> deviceDataWrites;
    int recalls = 0;
};

} // namespace

// Qt Test calls the private slots in the order they are declared, initTestCase first. A slot
// ending in _data is not a test itself: it fills the table whose rows the slot of the same name
// then runs through one by one.
class TestProjectDeviceUploader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void definitionReplacesFactoryPresetsAndIdentity();
    void vendorNotSetSendsNoIdentityBlock();
    void longModelNameFillsItsField();
    void rejectedPresetShowsOneBoxAndStopsTheRun();
    void damagedStoredImageShowsOneBoxAndSendsNothing_data();
    void damagedStoredImageShowsOneBoxAndSendsNothing();
    void definitionChecks_data();
    void definitionChecks();
    void designerChecks_data();
    void designerChecks();
    void closingTheWindowEndsTheRun();
    void closingTheWindowDuringAQuestion();
    void crossoverPresetsOntoDemoAmplifier();
    void crossoverUploadsRefused();
    void preinstalledCopyForbidsTheUpload();
    void crossoverPlan_data();
    void crossoverPlan();
    void preinstalledDuplicateForbidsThePlan();
    void failureTexts_data();
    void failureTexts();

private:
    // A device definition of 2 (or 3) presets with the settings changed by
    // the statements; opened read-only.
    QSharedPointer<AbstractPresetDb> definition(const HalcyraTest::DspDefinitionSpec &fixture,
                                                const QStringList &statements = {});

    // An emulated amplifier of the type, vendor and model with the preset
    // list, ready with its list read.
    struct Amp
    {
        // The link owns the emulated device and its connection. The syncer below is a plain
        // pointer that this struct never deletes, so it must not be used once the link is gone.
        std::unique_ptr<Emu::EmulatedDeviceLink> link;
        Pxa::PresetListSyncerUserBase *syncer = nullptr;
    };
    // The default options 0x100 set bit 8 and nothing else. designerChecks passes its own value
    // per row, mostly 0x105, which adds bits 0 and 2, because there the feature bits and the
    // firmware decide whether a project is accepted.
    bool startAmp(Amp &amp, quint32 uid, int type, quint8 vendor, quint16 modelId, const QString &modelName,
                  const QVector<Entry> &presets, const char *firmware = "1.0.4.0", quint32 hardwareOptions = 0x100);
    SentCommands sent(const Amp &amp) const;
    // Runs the upload and waits until it has ended.
    bool runUpload(ProjectDeviceUploader *uploader);

    // Must stay declared before the converter, which is given a pointer to this object's registry.
    // Members are destroyed in reverse order, so the converter goes first and its pointer never
    // outlives the registry.
    std::unique_ptr<DeveloperPresets> m_presets;
    std::unique_ptr<Pxa::BinaryConverter> m_converter;
    QTemporaryDir m_dir;
    // Counts the definition files written so far and gives the next one its own name, so no test
    // opens a database that another one has changed.
    int m_files = 0;
};

// Runs once before the tests. The registry has to exist before the converter is built from it, and
// a temporary directory that could not be created stops the test program here instead of failing
// later at the first file.
void TestProjectDeviceUploader::initTestCase()
{
    Pxl::registerMetaTypes();
    QVERIFY(m_dir.isValid());
    m_presets = std::make_unique<DeveloperPresets>();
    m_converter = std::make_unique<Pxa::BinaryConverter>(&m_presets->registry());
}

QSharedPointer<AbstractPresetDb> TestProjectDeviceUploader::definition(const HalcyraTest::DspDefinitionSpec &fixture,
                                                                       const QStringList &statements)
{
    // The counter goes up before it is used, so the files are def1.ddd, def2.ddd and so on. Rows
    // of a data-driven test therefore get a fresh file too.
    const QString path = m_dir.filePath(QStringLiteral("def%1.ddd").arg(++m_files));
    QString error;
    // A failure is logged and gives a null pointer rather than a failed check, since QVERIFY can't
    // be used in a function that returns a value. The callers test the result with
    // QVERIFY(project).
    if (!HalcyraTest::writeDspDefinition(m_presets->registry(), path, fixture, &error)) {
        qWarning() << "definition fixture:" << error;
        return {};
    }
    // The statements must run between writing and opening: the database handed to the tests is
    // read-only and could not be changed afterwards.
    if (!statements.isEmpty() && !HalcyraTest::runOnFile(path, statements, &error)) {
        qWarning() << "definition fixture:" << error;
        return {};
    }
    // Ownership moves from the unique pointer to the shared one, which then deletes the database.
    // If opening gave null, release() returns null as well and the caller sees a null project.
    std::unique_ptr<DbManager> db = DbManager::openReadOnly(&m_presets->registry(), path);
    return QSharedPointer<AbstractPresetDb>(db.release());
}

// Builds one set of device data and gives it to both sides, the emulated device and the client's
// device object, so that they agree from the start. Returns true only when the link has started
// and the preset list has been read with the expected number of entries; uploads compare against
// that list.
bool TestProjectDeviceUploader::startAmp(Amp &amp, quint32 uid, int type, quint8 vendor, quint16 modelId,
                                         const QString &modelName, const QVector<Entry> &presets,
                                         const char *firmware, quint32 hardwareOptions)
{
    amp.link = std::make_unique<Emu::EmulatedDeviceLink>(uid);
    Pxa::DeviceData data = device(quint16(type), firmware, vendor);
    // Writes the options into bytes 22 to 25 of the entry, low byte first. For 0x105 the bytes
    // become 05 01 00 00.
    char *entry = data.mutableFirstEntry();
    for (int i = 0; i < 4; ++i)
        entry[22 + i] = char((hardwareOptions >> (8 * i)) & 0xFF);
    // The angle brackets are deliberate test data. Rich-text boxes must show them escaped, as in
    // "Stage &lt;Left&gt;", while plain-text boxes and log lines must contain them unchanged.
    data.setName(QStringLiteral("Stage <Left>"));
    // A device without a model gets an empty element instead of a block with a special id. The
    // same element goes into the emulated store and into init() below.
    const QByteArray element = modelId == Pxa::DeviceIdentity::NoModel
        ? QByteArray()
        : vendorBlockBytes(modelName, modelId, std::nullopt, QString());
    amp.link->emulated->setDeviceDataStore({QByteArray(data.firstEntry(), Pxa::DeviceData::EntrySize)}, {element});
    // Sets the answer to the list read before the link starts, so that retrievePresetList() below
    // finds the given presets.
    amp.link->emulated->setReadData(0x03, InconsistentDevice::listBlock(presets));
    if (!amp.link->start())
        return false;
    // The syncer must exist before init(), which takes it as an argument. The client would
    // otherwise have nothing to read the preset list with.
    amp.syncer = new Pxa::PresetListSyncerUserBase(amp.link->device);
    amp.link->device->init(data, m_converter.get(), m_presets->registry().presetPreprocessorForDeviceType(type), 1,
                           {element}, amp.syncer);
    // The spy has to be connected before the request goes out, or the signal could be missed and
    // the wait would run into its limit.
    QSignalSpy read(amp.syncer, &Pxa::PresetListSyncer::retrievedPresetList);
    amp.syncer->retrievePresetList();
    // The size is looked at only after the signal has come, because && stops at a failed wait. A
    // list that arrives with entries missing counts as a failed start.
    return read.wait(uploaderTestWaitMs) && amp.syncer->presetList().entries().size() == presets.size();
}

// Rebuilds from the raw messages what an upload changed. Reads are left out, so the preset list
// read in startAmp doesn't show up, and the lists keep the order in which the device received the
// commands.
SentCommands TestProjectDeviceUploader::sent(const Amp &amp) const
{
    SentCommands s;
    for (const QByteArray &m : amp.link->emulated->commands()) {
        // Byte 0 the message type, byte 2 the flags (0x04: a read), the
        // payload behind the 12-byte header.
        const int type = quint8(m.at(0));
        const bool read = quint8(m.at(2)) & 0x04;
        if (read)
            continue;
        // The slot sits at a different place in the two commands: byte 14 when erasing, which is
        // payload byte 2, and byte 18 when storing, payload byte 6. A message too short to hold it
        // matches no branch and is skipped, so at() is not called beyond its end.
        if (type == 0x05 && m.size() >= 16)
            s.erasedSlots.append(quint8(m.at(14)));
        else if (type == 0x06 && m.size() >= 20)
            s.storedSlots.append(quint8(m.at(18)));
        else if (type == 0x02)
            s.deviceDataWrites.append(m.mid(12));
        else if (type == 0x04)
            ++s.recalls;
    }
    return s;
}

// The uploader deletes itself when its run is over, and the guarded pointer turning null is the
// sign of that. The caller must not touch the uploader afterwards. A null argument counts as ended
// at once, so the tests also check what was sent or shown. qWaitFor keeps processing events,
// without which the link could make no progress.
bool TestProjectDeviceUploader::runUpload(ProjectDeviceUploader *uploader)
{
    QPointer<ProjectDeviceUploader> guard(uploader);
    return QTest::qWaitFor([&guard] { return guard.isNull(); }, uploaderTestWaitMs);
}

// Three project presets meet eight factory slots: slots 0 to 2 are stored over without being
// erased, and the other five, 3 to 7, are erased. The project has model id 7 and the device 3,
// hence the question about the identity.
void TestProjectDeviceUploader::definitionReplacesFactoryPresetsAndIdentity()
{
    HalcyraTest::DspDefinitionSpec fixture;
    fixture.appendPreset = true;
    const QSharedPointer<AbstractPresetDb> project = definition(fixture);
    QVERIFY(project);
    QCOMPARE(project->presetModel()->rowCount(), 3);
    Amp amp;
    QVERIFY(startAmp(amp, 0x51A0001u, 141, 4, 3, OldModel, eightFactoryPresets()));
    auto dialogs = std::make_shared<RecordingUploadDialogs>();
    // Text of the button the recorded dialogs press. It has to be set before uploadProject(),
    // which asks its question before it returns.
    dialogs->acceptTexts = {QStringLiteral("Do it!")};
    // Stands for the window the upload was started from. It has to live until the run has ended,
    // because destroying it aborts the upload, as the two closing tests show.
    QObject window;

    // The third argument, false here, selects the questions for a device definition.
    // designerChecks passes true and gets the other set of questions for the same kind of project
    // file.
    QVERIFY(runUpload(ProjectDeviceUploader::uploadProject(project, amp.link->device, false, nullptr, dialogs,
                                                           &window)));

    QCOMPARE(dialogs->titles(), QStringList{"Assigning Model Identity"});
    QVERIFY(dialogs->boxes.first().text.contains(QStringLiteral("<li>Fixture Model (0x4)</li>")));
    const SentCommands s = sent(amp);
    QCOMPARE(s.erasedSlots, (QList<int>{3, 4, 5, 6, 7}));
    QCOMPARE(s.storedSlots, (QList<int>{0, 1, 2}));
    // Vendor and type are the device's own: only the model identity is written.
    QCOMPARE(s.deviceDataWrites.size(), 1);
    // The expected block is built with the same helper that made the amplifier's old one, now with
    // the project's name and id 7. endsWith() is enough, since the payload starts with the
    // device's unchanged data.
    const QByteArray block = vendorBlockBytes(QStringLiteral("Fixture Model"), 7, std::nullopt, QString());
    QVERIFY(s.deviceDataWrites.first().endsWith(block));
    QCOMPARE(s.recalls, 1);
}

// With vendor 255 in the project, nothing of the identity may be written. The type 150 differs
// from the amplifier's 141 on purpose: if the vendor were ignored, a write would show up here. The
// presets are still stored and the first one is still recalled.
void TestProjectDeviceUploader::vendorNotSetSendsNoIdentityBlock()
{
    HalcyraTest::DspDefinitionSpec fixture;
    fixture.vendor = 255;
    fixture.deviceType = 150;
    const QSharedPointer<AbstractPresetDb> project = definition(fixture);
    QVERIFY(project);
    Amp amp;
    QVERIFY(startAmp(amp, 0x51A0002u, 141, 4, 3, OldModel, eightFactoryPresets()));
    auto dialogs = std::make_shared<RecordingUploadDialogs>();
    dialogs->acceptTexts = {QStringLiteral("Do it!")};
    QObject window;
    QVERIFY(runUpload(ProjectDeviceUploader::uploadProject(project, amp.link->device, false, nullptr, dialogs,
                                                           &window)));
    const SentCommands s = sent(amp);
    QCOMPARE(s.storedSlots, (QList<int>{0, 1}));
    QCOMPARE(s.deviceDataWrites.size(), 0);
    QCOMPARE(s.recalls, 1);
}

void TestProjectDeviceUploader::longModelNameFillsItsField()
{
    HalcyraTest::DspDefinitionSpec fixture;
    fixture.deviceType = 150;
    // 26 letters for a field of 24 bytes: the device must receive A to X, with Y and Z dropped and
    // no terminating zero between the name and the model id.
    fixture.modelName = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    const QSharedPointer<AbstractPresetDb> project = definition(fixture);
    QVERIFY(project);
    Amp amp;
    QVERIFY(startAmp(amp, 0x51A0003u, 141, 4, 3, OldModel, eightFactoryPresets()));
    auto dialogs = std::make_shared<RecordingUploadDialogs>();
    dialogs->acceptTexts = {QStringLiteral("Do it!")};
    QObject window;
    QVERIFY(runUpload(ProjectDeviceUploader::uploadProject(project, amp.link->device, false, nullptr, dialogs,
                                                           &window)));
    const SentCommands s = sent(amp);
    // The device type first, then the model identity, each behind the device's data.
    QCOMPARE(s.deviceDataWrites.size(), 2);
    // The last 18 bytes are the type block, whose second byte 0x12 is that same size. The
    // project's type 150 is 0x96 and appears as 9600, low byte first. The amplifier's vendor 4
    // follows two bytes later.
    const QByteArray extension = s.deviceDataWrites.at(0).right(18);
    QCOMPARE(extension.toHex(), QByteArray("0212" "00010000" "9600" "0000" "04" "00000000000000"));
    // The identity block is 50 bytes, 0x32 in its second byte: 2 bytes of head, 24 of name, 2 for
    // the model id (7, low byte first) and 22 that must be zero. The offsets 2, 26 and 28 below
    // follow from this.
    const QByteArray block = s.deviceDataWrites.at(1).right(50);
    QCOMPARE(block.mid(0, 2), QByteArray::fromHex("0432"));
    QCOMPARE(block.mid(2, 24), QByteArray("ABCDEFGHIJKLMNOPQRSTUVWX"));
    QCOMPARE(block.mid(26, 2), QByteArray::fromHex("0700"));
    QCOMPARE(block.mid(28), QByteArray(22, '\0'));
}

// A definition's stored image that is not one whole image the device reads
// ends the run before anything is sent, with the preset and the reason named.
void TestProjectDeviceUploader::damagedStoredImageShowsOneBoxAndSendsNothing_data()
{
    // The three sizes lie around the 60 bytes of the header. 59 is too short for it, 61 is one
    // more than the image's own header accounts for, and 60 passes both size checks and fails at
    // the type id.
    QTest::addColumn<int>("size"); // of a stored image of zero bytes
    QTest::addColumn<QString>("reason");
    QTest::newRow("cut inside the header") << 59 << "Filesize too small (59, expected >60)";
    QTest::newRow("longer than its header says") << 61 << "Image size 61 differs from the 60 bytes its header gives";
    QTest::newRow("of no known type") << 60 << "Preset has unsupported type id: 0";
}

void TestProjectDeviceUploader::damagedStoredImageShowsOneBoxAndSendsNothing()
{
    QFETCH(int, size);
    QFETCH(QString, reason);
    HalcyraTest::DspDefinitionSpec fixture;
    fixture.deviceType = 150;
    // The table of stored images is added to an ordinary definition, and zeroblob(size) fills the
    // image with that many zero bytes. Quoting is no concern here, because the only inserted value
    // is a number.
    const QSharedPointer<AbstractPresetDb> project = definition(
        fixture, {QStringLiteral("CREATE TABLE binary_presets (id INTEGER PRIMARY KEY, name TEXT NOT NULL, "
                                 "data BLOB NOT NULL)"),
                  QStringLiteral("INSERT INTO binary_presets (name, data) VALUES ('Damaged', zeroblob(%1))").arg(size)});
    QVERIFY(project);
    // Makes sure that the added table is recognised. Without this, a failure further down could
    // come from the definition's ordinary presets and not from the damaged image.
    QVERIFY(project->hasBinaryPresets());
    Amp amp;
    QVERIFY(startAmp(amp, 0x51A0005u, 141, 4, 3, OldModel, eightFactoryPresets()));
    auto dialogs = std::make_shared<RecordingUploadDialogs>();
    dialogs->acceptTexts = {QStringLiteral("Do it!")};
    QObject window;
    const QString text = QStringLiteral("Uploading the preset \"Damaged\" to \"Stage <Left>\" failed: ") + reason;
    // Has to be announced before the upload, as the warning is logged during the call. Qt Test
    // also fails the function if the announced message never comes, so this checks the log text as
    // well.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(text));
    // The damage is found before a run begins, so the call returns null and there is nothing to
    // wait for. Afterwards only the last box is compared, since a question may have come before
    // it.
    QVERIFY(!ProjectDeviceUploader::uploadProject(project, amp.link->device, false, nullptr, dialogs, &window));
    QCOMPARE(dialogs->titles().last(), QStringLiteral("Failed Uploading Project"));
    QCOMPARE(dialogs->boxes.last().icon, UploadDialogs::Critical);
    QCOMPARE(dialogs->boxes.last().text, text);
    const SentCommands s = sent(amp);
    QVERIFY(s.storedSlots.isEmpty());
    QVERIFY(s.erasedSlots.isEmpty());
    QCOMPARE(s.deviceDataWrites.size(), 0);
}

// Shows that a refusal by the device ends the run with a single box, even when two stores were
// under way. The titles are therefore compared as a whole: the identity question and one failure.
void TestProjectDeviceUploader::rejectedPresetShowsOneBoxAndStopsTheRun()
{
    HalcyraTest::DspDefinitionSpec fixture;
    fixture.deviceType = 150;
    const QSharedPointer<AbstractPresetDb> project = definition(fixture);
    QVERIFY(project);
    Amp amp;
    QVERIFY(startAmp(amp, 0x51A0004u, 141, 4, 3, OldModel, eightFactoryPresets()));
    // From here on the emulated device answers each store command (0x06) with refusal code 5, the
    // number that must reappear in the message. The preset list has already been read by startAmp.
    amp.link->emulated->setRefusedTypes({0x06}, 5);
    auto dialogs = std::make_shared<RecordingUploadDialogs>();
    dialogs->acceptTexts = {QStringLiteral("Do it!")};
    QObject window;
    QTest::ignoreMessage(QtWarningMsg,
                         "Uploading the preset \"First\" to \"Stage <Left>\" failed: The request was rejected by "
                         "device (Code 5).");
    QVERIFY(runUpload(ProjectDeviceUploader::uploadProject(project, amp.link->device, false, nullptr, dialogs,
                                                           &window)));
    QCOMPARE(dialogs->titles(), (QStringList{"Assigning Model Identity", "Failed Uploading Project"}));
    const RecordingUploadDialogs::Box &box = dialogs->boxes.last();
    QCOMPARE(box.icon, UploadDialogs::Critical);
    // The text holds the device name with its angle brackets unescaped. Shown as rich text,
    // "<Left>" would be taken for a tag and vanish from the message.
    QVERIFY(!box.richText);
    QCOMPARE(box.text, QStringLiteral("Uploading the preset \"First\" to \"Stage <Left>\" failed: The request was "
                                      "rejected by device (Code 5)."));
    // Nothing after the first refused preset reached the device: no second
    // preset, no identity over presets that failed, no recall.
    const SentCommands s = sent(amp);
    // (The link may have sent the second preset before the refusal came.)
    QVERIFY(!s.storedSlots.isEmpty());
    QCOMPARE(s.storedSlots.first(), 0);
    QCOMPARE(s.deviceDataWrites.size(), 0);
    QCOMPARE(s.recalls, 0);
}

// The amplifier is always type 141, model 3. An empty accept value means that no question is
// answered with yes, titles is the exact list of boxes in order, and sends tells whether an
// uploader is returned.
void TestProjectDeviceUploader::definitionChecks_data()
{
    QTest::addColumn<int>("projectType");
    QTest::addColumn<int>("projectModel");
    QTest::addColumn<bool>("userPreset");
    QTest::addColumn<QString>("accept");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<bool>("sends");

    const QString breaks = QStringLiteral("Update Breaks User Preset Compatibility");
    const QString assigning = QStringLiteral("Assigning Model Identity");
    QTest::newRow("same identity asks nothing") << 141 << 3 << false << QString() << QStringList{} << true;
    QTest::newRow("new identity, declined") << 141 << 7 << false << QString() << QStringList{assigning} << false;
    QTest::newRow("new identity, accepted") << 141 << 7 << false << "Do it!" << QStringList{assigning} << true;
    // The project's identity is new here too, yet just the box about user presets appears.
    // Declining it ends the upload before the identity question is reached.
    QTest::newRow("user presets, declined") << 141 << 7 << true << QString() << QStringList{breaks} << false;
    // Deleting the user presets skips the identity question.
    QTest::newRow("user presets, deleted")
        << 141 << 7 << true << "Delete All User Presets and Update" << QStringList{breaks} << true;
}

void TestProjectDeviceUploader::definitionChecks()
{
    QFETCH(int, projectType);
    QFETCH(int, projectModel);
    QFETCH(bool, userPreset);
    QFETCH(QString, accept);
    QFETCH(QStringList, titles);
    QFETCH(bool, sends);

    HalcyraTest::DspDefinitionSpec fixture;
    fixture.deviceType = projectType;
    fixture.modelId = projectModel;
    // Without this the project would bring its own model name, and the row with the same type and
    // id would no longer describe the same identity.
    fixture.modelName = QString::fromLatin1(OldModel);
    const QSharedPointer<AbstractPresetDb> project = definition(fixture);
    QVERIFY(project);
    QVector<Entry> presets = eightFactoryPresets();
    if (userPreset)
        presets.append(uploaderTestPreset(0, QStringLiteral("Mine"), true));
    Amp amp;
    // The first letter of the row name goes into the device's uid: "new identity" starts with n,
    // 0x6E, giving 0x51A007E. Rows with the same first letter share a uid, and each row builds its
    // own link.
    QVERIFY(startAmp(amp, 0x51A0010u + quint32(QTest::currentDataTag()[0]), 141, 4, 3, OldModel, presets));
    auto dialogs = std::make_shared<RecordingUploadDialogs>();
    if (!accept.isEmpty())
        dialogs->acceptTexts = {accept};
    QObject window;
    ProjectDeviceUploader *uploader =
        ProjectDeviceUploader::uploadProject(project, amp.link->device, false, nullptr, dialogs, &window);
    // Compared directly after the call, without waiting, since the questions have been asked and
    // answered by then.
    QCOMPARE(dialogs->titles(), titles);
    QCOMPARE(uploader != nullptr, sends);
    if (!sends) {
        // Gives the event loop time to deliver commands. Checked at once, the list could be empty
        // merely because a wrongly sent command had not arrived yet.
        QTest::qWait(50);
        const SentCommands s = sent(amp);
        QVERIFY(s.erasedSlots.isEmpty() && s.storedSlots.isEmpty() && s.deviceDataWrites.isEmpty());
        return;
    }
    QVERIFY(runUpload(uploader));
    const SentCommands s = sent(amp);
    QCOMPARE(s.storedSlots, (QList<int>{0, 1}));
    // The two project presets are stored over factory slots 0 and 1, so the erased factory slots
    // start at 2. A 0 at the front can then only be the user preset "Mine".
    if (userPreset)
        QCOMPARE(s.erasedSlots.first(), 0); // the user preset goes first
}

void TestProjectDeviceUploader::designerChecks_data()
{
    // Each entry is the part behind SET in an update of the project's settings, such as "model_id
    // = 9". An empty list leaves the fixture as it is: type 141, vendor 4, model 7.
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<quint16>("deviceModel");
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<quint32>("options");
    QTest::addColumn<bool>("userPreset");
    QTest::addColumn<QString>("accept");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QString>("lastText");
    // The icon of the last box as a number. Rows that expect no box use -1, which is never
    // compared.
    QTest::addColumn<int>("lastIcon");
    QTest::addColumn<bool>("sends");

    const QString change = QStringLiteral("Model ID Change");
    const QString incompatible = QStringLiteral("Project incompatible with \"Stage <Left>\"");
    QTest::newRow("same identity") << QStringList{} << 141 << quint16(7) << "1.0.4.0" << quint32(0x105) << false << QString() << QStringList{}
                                   << QString() << -1 << true;
    QTest::newRow("DSP v4 on an old amplifier")
        << QStringList{"required_hw_features = 256"} << 141 << quint16(7) << "1.0.3.12" << quint32(0x105) << false << QString()
        << QStringList{incompatible} << "Designer Project requires DSP v4" << int(UploadDialogs::Critical) << false;
    // Type 64 with options 0x005 really lacks bit 8. Here the box prints the feature as 32 binary
    // digits, and 256 puts the single 1 at the ninth place from the right.
    QTest::newRow("bit 8 missing elsewhere")
        << QStringList{"required_hw_features = 256", "device_type_id = 64"} << 64 << quint16(7) << "1.0.4.0" << quint32(0x005) << false
        << QString() << QStringList{incompatible}
        << "Device lacks required hardware features. (00000000000000000000000100000000)"
        << int(UploadDialogs::Critical) << false;
    // The model differs as well, 9 against 7, but the missing vendor is asked about first and
    // "Update Presets Only" settles both. No second box about the model may follow.
    QTest::newRow("vendor not set, presets only")
        << QStringList{"vendor_id = 255", "model_id = 9"} << 141 << quint16(7) << "1.0.4.0" << quint32(0x105) << false << "Update Presets Only"
        << QStringList{"Project Vendor Id NOT_SET"} << QString() << int(UploadDialogs::Information) << true;
    QTest::newRow("vendor not set, declined")
        << QStringList{"vendor_id = 255"} << 141 << quint16(7) << "1.0.4.0" << quint32(0x105) << false << QString()
        << QStringList{"Project Vendor Id NOT_SET"} << QString() << int(UploadDialogs::Information) << false;
    // Replacing a model the device already has is shown as a warning. The next rows, where the
    // device has no model yet, ask the same question with an information icon.
    QTest::newRow("other model, declined")
        << QStringList{"model_id = 9"} << 141 << quint16(7) << "1.0.4.0" << quint32(0x105) << false << QString() << QStringList{change}
        << QString() << int(UploadDialogs::Warning) << false;
    QTest::newRow("device without model, accepted")
        << QStringList{} << 141 << quint16(0xFFFF) << "1.0.4.0" << quint32(0x105) << false << "Change Device Model" << QStringList{change}
        << QString() << int(UploadDialogs::Information) << true;
    QTest::newRow("generic device gets a model")
        << QStringList{} << 135 << quint16(0xFFFF) << "1.0.4.0" << quint32(0x105) << false << "Change Device Model" << QStringList{change}
        << "The device is currently configured as <strong>" << int(UploadDialogs::Information) << true;
    QTest::newRow("generic project on a typed device")
        << QStringList{"device_type_id = 135"} << 141 << quint16(7) << "1.0.4.0" << quint32(0x105) << false << "Update Presets Only"
        << QStringList{"Uploading \"ZOR Generic Amplifier\" Project to Different Device Type"} << QString()
        << int(UploadDialogs::Information) << true;
    // The start of this row's name is a switch: designerChecks looks for it and then changes an
    // input in the preset "First". Renaming the row would leave the project fully compatible and
    // no box would come. The expected text also checks that the device name is escaped.
    QTest::newRow("input the device lacks")
        << QStringList{} << 141 << quint16(7) << "1.0.4.0" << quint32(0x105) << false << "Continue"
        << QStringList{"Project Not Fully Compatible"}
        << "<p>The presets you are trying to upload to \"Stage &lt;Left&gt;\" are not fully compatible to the "
           "device:</p> <ul><li>In preset \"First\": Reference to uninstalled input \"AES 1\"</li></ul>"
        << int(UploadDialogs::Warning) << true;
    QTest::newRow("input the device lacks, declined")
        << QStringList{} << 141 << quint16(7) << "1.0.4.0" << quint32(0x105) << false << QString()
        << QStringList{"Project Not Fully Compatible"} << QString() << int(UploadDialogs::Warning) << false;
    QTest::newRow("generic project on a typed device, declined")
        << QStringList{"device_type_id = 135"} << 141 << quint16(7) << "1.0.4.0" << quint32(0x105) << false
        << QString() << QStringList{"Uploading \"ZOR Generic Amplifier\" Project to Different Device Type"}
        << QString() << int(UploadDialogs::Information) << false;
    // The identity is printed in hexadecimal as vendor, type and model: 4 becomes 0x04, type 141
    // becomes 008d and model 9 becomes 0009.
    QTest::newRow("other model, accepted")
        << QStringList{"model_id = 9"} << 141 << quint16(7) << "1.0.4.0" << quint32(0x105) << false
        << "Change Device Model" << QStringList{change}
        << "<li><pre>Developer Project: 0x04:008d:0009 (Fixture Model)</pre></li>" << int(UploadDialogs::Warning)
        << true;
    // Deleting the user presets skips every other check, the missing features too.
    QTest::newRow("user presets deleted")
        << QStringList{"required_hw_features = 512"} << 141 << quint16(7) << "1.0.4.0" << quint32(0x105) << true
        << "Delete All User Preset and Update"
        << QStringList{"Uploading Designer Project Requires Deleting User Presets"}
        << "<p>The attempted project update removes the following factory presets: </p><p>F0, F1, F2, F3, F4, F5, F6, F7</p>"
        << int(UploadDialogs::Warning) << true;
    // Also picked out by its name in designerChecks, which then gives the amplifier factory
    // presets called "First" and "Second" like those of the project. No factory name disappears,
    // so the user preset may stay and nothing is asked.
    QTest::newRow("factory names kept with user presets")
        << QStringList{} << 141 << quint16(7) << "1.0.4.0" << quint32(0x105) << true << QString() << QStringList{}
        << QString() << -1 << true;
    // The same project and user preset as in the row above, but the amplifier holds F0 to F7,
    // whose names the project would remove. That alone brings up the question, and declining it
    // sends nothing.
    QTest::newRow("user presets kept")
        << QStringList{} << 141 << quint16(7) << "1.0.4.0" << quint32(0x105) << true << QString()
        << QStringList{"Uploading Designer Project Requires Deleting User Presets"} << QString()
        << int(UploadDialogs::Warning) << false;
}

void TestProjectDeviceUploader::designerChecks()
{
    QFETCH(QStringList, settings);
    QFETCH(int, deviceType);
    QFETCH(quint16, deviceModel);
    QFETCH(QString, firmware);
    QFETCH(quint32, options);
    QFETCH(bool, userPreset);
    QFETCH(QString, accept);
    QFETCH(QStringList, titles);
    QFETCH(QString, lastText);
    QFETCH(int, lastIcon);
    QFETCH(bool, sends);

    HalcyraTest::DspDefinitionSpec fixture;
    QStringList statements;
    // Each setting becomes a statement of its own. There is no WHERE, so it applies to every row
    // of the settings table.
    for (const QString &s : settings)
        statements.append(QStringLiteral("UPDATE project_settings SET ") + s);
    if (QByteArray(QTest::currentDataTag()).startsWith("input the device lacks")) {
        // An input of type 7 (AES 1) that a device without that option does not have.
        statements.append(QStringLiteral("UPDATE presets SET xml = replace(xml, 'User1', 'Aes1') WHERE name = 'First'"));
    }
    const QSharedPointer<AbstractPresetDb> project = definition(fixture, statements);
    QVERIFY(project);
    Amp amp;
    // The uid comes from a hash of the row name cut to 12 bits, so it lies between 0x51A0020 and
    // 0x51A101F. The model name is the project's own, unlike in the other tests, so that a
    // difference in identity comes only from the row. The user preset is added behind the factory
    // list.
    QVERIFY(startAmp(amp, 0x51A0020u + quint32(qHash(QByteArray(QTest::currentDataTag())) & 0xFFF), deviceType, 4,
                     deviceModel, QString::fromLatin1("Fixture Model"),
                     (QByteArray(QTest::currentDataTag()).startsWith("factory names kept")
                          ? QVector<Entry>{uploaderTestPreset(0, QStringLiteral("First")),
                                           uploaderTestPreset(1, QStringLiteral("Second"))}
                          : eightFactoryPresets())
                         + (userPreset ? QVector<Entry>{uploaderTestPreset(0, QStringLiteral("Mine"), true)}
                                       : QVector<Entry>{}),
                     qPrintable(firmware), options));
    auto dialogs = std::make_shared<RecordingUploadDialogs>();
    if (!accept.isEmpty())
        dialogs->acceptTexts = {accept};
    QObject window;
    ProjectDeviceUploader *uploader =
        ProjectDeviceUploader::uploadProject(project, amp.link->device, true, nullptr, dialogs, &window);
    // Joins the titles that really appeared into the failure message, which tells more than a
    // plain failed comparison of two lists.
    QVERIFY2(dialogs->titles() == titles, qPrintable(dialogs->titles().join(QLatin1Char('|'))));
    QCOMPARE(uploader != nullptr, sends);
    // Without a box last() would be called on an empty list, which is not allowed. That is why
    // rows without titles skip the icon and the text.
    if (!titles.isEmpty()) {
        QCOMPARE(int(dialogs->boxes.last().icon), lastIcon);
        QVERIFY2(dialogs->boxes.last().text.contains(lastText), qPrintable(dialogs->boxes.last().text));
    }
    if (sends)
        QVERIFY(runUpload(uploader));
}

// The project changes both type and model, so a run left alone would end with writes of device
// data. Their absence shows that the run stopped early.
void TestProjectDeviceUploader::closingTheWindowEndsTheRun()
{
    HalcyraTest::DspDefinitionSpec fixture;
    fixture.deviceType = 150;
    const QSharedPointer<AbstractPresetDb> project = definition(fixture);
    QVERIFY(project);
    Amp amp;
    QVERIFY(startAmp(amp, 0x51A0005u, 141, 4, 3, OldModel, eightFactoryPresets()));
    auto dialogs = std::make_shared<RecordingUploadDialogs>();
    dialogs->acceptTexts = {QStringLiteral("Do it!")};
    auto window = std::make_unique<QObject>();
    // Has to be a guarded pointer: the uploader deletes itself after the window is gone, and the
    // test keeps looking at it until then.
    QPointer<ProjectDeviceUploader> uploader =
        ProjectDeviceUploader::uploadProject(project, amp.link->device, false, nullptr, dialogs, window.get());
    QVERIFY(uploader);
    window.reset();
    QTRY_VERIFY(uploader.isNull());
    // The uploader is already gone at this point. The extra time would let a late command or a box
    // for an aborted request appear before the checks below.
    QTest::qWait(100);
    // Whatever was still queued was aborted: the identity never changed, and
    // no box was shown for the aborted requests.
    QCOMPARE(dialogs->titles(), QStringList{"Assigning Model Identity"});
    QCOMPARE(sent(amp).deviceDataWrites.size(), 0);
}

void TestProjectDeviceUploader::crossoverPresetsOntoDemoAmplifier()
{
    // The mock amplifier keeps its presets in memory and has no link, so nothing needs startAmp
    // here. Type 176 and vendor 4 must match the library written below. The syncer belongs to the
    // amplifier and is valid as long as it is.
    MockDeviceBuilder builder(&m_presets->registry());
    builder.setDeviceTypeId(176);
    builder.setFirmwareVersion(1, 0, 4, 0);
    builder.setVendorId(4);
    builder.setName(QStringLiteral("Amp"));
    const std::unique_ptr<Pxa::MockDevice> amp = builder.build();
    auto *syncer = qobject_cast<Pxa::PresetListSyncerAmp2 *>(amp->presetListSyncer);
    QVERIFY(syncer);
    const QString path = HalcyraTest::writeCrossoverDdd(m_presets->registry(), m_dir.path(), QStringLiteral("xo"), 176,
                                                        4, {QStringLiteral("p1"), QStringLiteral("p2"),
                                                            QStringLiteral("p3")});
    QVERIFY(!path.isEmpty());
    const QSharedPointer<AbstractPresetDb> store(DbManager::openReadOnly(&m_presets->registry(), path).release());
    auto dialogs = std::make_shared<RecordingUploadDialogs>();
    QObject window;

    // Only the selected row goes.
    QVERIFY(runUpload(ProjectDeviceUploader::uploadPresets(store, amp.get(), {1}, dialogs, &window)));
    QCOMPARE(syncer->xoverPresetInfoList().presetCount(), 1);
    // Presets are looked up by three ids together: preset, speaker component and product line.
    // Rows count from 0, so the selected row 1 has to be "p2".
    QVERIFY(syncer->xoverPresetInfoList().findInfo({QStringLiteral("p2"), QStringLiteral("top"),
                                                     QStringLiteral("kv.line.a")})
                .presetId == QStringLiteral("p2"));
    // The amplifier was empty, so there was no duplicate to ask about and the chooser must not
    // have been called.
    QVERIFY(dialogs->duplicatesAsked.isEmpty());

    // The one on the device is skipped, the others are sent.
    dialogs->chooser = [](const QVector<XoverDuplicatePair> &duplicates) {
        // The choice is given in positions of the project list, so d.project is used and not the
        // position on the device. Without accepted the upload would count as cancelled.
        XoverDuplicatesChoice choice;
        choice.accepted = true;
        for (const XoverDuplicatePair &d : duplicates)
            choice.skipPositions.append(d.project);
        return choice;
    };
    QVERIFY(runUpload(ProjectDeviceUploader::uploadPresets(store, amp.get(), {0, 1, 2}, dialogs, &window)));
    QCOMPARE(dialogs->duplicatesAsked.size(), 1);
    QCOMPARE(dialogs->duplicatesAsked.first().size(), 1);
    // "p2" was there already and is skipped, "p1" and "p3" are added: 1 + 2 = 3. Storing the
    // duplicate again would give a higher count or overwrite it.
    QCOMPARE(syncer->xoverPresetInfoList().presetCount(), 3);
    QCOMPARE(dialogs->boxes.size(), 0);
}

void TestProjectDeviceUploader::crossoverUploadsRefused()
{
    MockDeviceBuilder builder(&m_presets->registry());
    builder.setDeviceTypeId(176);
    builder.setFirmwareVersion(1, 0, 4, 0);
    builder.setVendorId(4);
    builder.setName(QStringLiteral("Amp"));
    const std::unique_ptr<Pxa::MockDevice> amp = builder.build();
    auto *syncer = qobject_cast<Pxa::PresetListSyncerAmp2 *>(amp->presetListSyncer);
    QVERIFY(syncer);
    auto dialogs = std::make_shared<RecordingUploadDialogs>();
    QObject window;

    // A library with two presets of one key.
    const QString twice = HalcyraTest::writeCrossoverDdd(m_presets->registry(), m_dir.path(), QStringLiteral("twice"),
                                                         176, 4, {QStringLiteral("p1"), QStringLiteral("p1")});
    QVERIFY(!twice.isEmpty());
    const QSharedPointer<AbstractPresetDb> invalid(DbManager::openReadOnly(&m_presets->registry(), twice).release());
    // The test accepts both ways of refusing: a null result, or an uploader that finds the problem
    // during its run. In either case the box and the empty preset list are checked once everything
    // has ended.
    ProjectDeviceUploader *uploader = ProjectDeviceUploader::uploadPresetLibrary(invalid, amp.get(), dialogs, &window);
    if (uploader)
        QVERIFY(runUpload(uploader));
    QCOMPARE(dialogs->titles(), QStringList{"Invalid DDD"});
    QCOMPARE(dialogs->boxes.first().text,
             QStringLiteral("The preset library \"Fixture Model\" is invalid, as it contains duplicate presets."));
    QVERIFY(dialogs->boxes.first().closeButton);
    QCOMPARE(syncer->xoverPresetInfoList().presetCount(), 0);

    // A device without a crossover library.
    dialogs->boxes.clear();
    Amp first;
    // startAmp attaches a syncer for user presets and not the one for crossover presets, so the
    // upload can't look at the device's library. That must end in a message and a null result, not
    // in a run.
    QVERIFY(startAmp(first, 0x51A0006u, 141, 4, 3, OldModel, eightFactoryPresets()));
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^Can't get Pxa::PresetListSyncerAmp2 for")));
    QTest::ignoreMessage(QtWarningMsg, "Failed to check device state before upload on Stage <Left>: Application Error.");
    QVERIFY(!ProjectDeviceUploader::uploadPresets(invalid, first.link->device, {0}, dialogs, &window));
    QCOMPARE(dialogs->titles(), QStringList{"Failed Uploading Project"});
    QCOMPARE(dialogs->boxes.first().text,
             QStringLiteral("Failed to check device state before upload on Stage <Left>: Application Error."));
}

// A selected crossover preset that the amplifier holds in a pre-installed
// slot forbids the upload before anything is sent: the presets' and the
// library's box, each once, and the device's list unchanged.
void TestProjectDeviceUploader::preinstalledCopyForbidsTheUpload()
{
    MockDeviceBuilder builder(&m_presets->registry());
    builder.setDeviceTypeId(176);
    builder.setFirmwareVersion(1, 0, 4, 0);
    builder.setVendorId(4);
    builder.setName(QStringLiteral("Amp"));
    const std::unique_ptr<Pxa::MockDevice> amp = builder.build();
    // The casts give the mock's own interface, needed to store a preset directly, and the syncer,
    // needed to count them. Both point into the amplifier and own nothing.
    auto *demoDevice = qobject_cast<Pxl::Amp2MockDevice *>(amp.get());
    auto *syncer = qobject_cast<Pxa::PresetListSyncerAmp2 *>(amp->presetListSyncer);
    QVERIFY(demoDevice && syncer);
    const QString path = HalcyraTest::writeCrossoverDdd(m_presets->registry(), m_dir.path(), QStringLiteral("pre"), 176,
                                                        4, {QStringLiteral("p1"), QStringLiteral("p2")});
    QVERIFY(!path.isEmpty());
    const QSharedPointer<AbstractPresetDb> store(DbManager::openReadOnly(&m_presets->registry(), path).release());
    // The amplifier came with "p2" in bank 16, which no upload may touch.
    const std::unique_ptr<Pxa::DPreset> p2 = store->presetModel()->presetCopyAt(1, true);
    QVERIFY(p2);
    // Stored past the uploader, straight into slot 2 of bank 16, to create the state of an
    // amplifier with a pre-installed preset. The count on the device is 1 from now on.
    demoDevice->storePreset(Index(2, false, 16), *p2);
    auto dialogs = std::make_shared<RecordingUploadDialogs>();
    QObject window;

    ProjectDeviceUploader *presets = ProjectDeviceUploader::uploadPresets(store, amp.get(), {0, 1}, dialogs, &window);
    if (presets)
        QVERIFY(runUpload(presets));
    QCOMPARE(dialogs->titles(), QStringList{"Preset Upload Forbidden"});
    QCOMPARE(dialogs->boxes.first().text,
             QStringLiteral("The selected presets conflicts with pre-installed presets on \"Amp\"."));
    QCOMPARE(syncer->xoverPresetInfoList().presetCount(), 1);
    QVERIFY(dialogs->duplicatesAsked.isEmpty());

    dialogs->boxes.clear();
    // A library upload takes all rows, so "p2" is always among them and the conflict can't be
    // avoided by a selection. The boxes were cleared before, so that the title list holds this
    // call's box alone.
    ProjectDeviceUploader *library = ProjectDeviceUploader::uploadPresetLibrary(store, amp.get(), dialogs, &window);
    if (library)
        QVERIFY(runUpload(library));
    QCOMPARE(dialogs->titles(), QStringList{"Preset Library Upload Forbidden"});
    QCOMPARE(dialogs->boxes.first().text,
             QStringLiteral("The preset library \"Fixture Model\" conflicts with pre-installed presets on \"Amp\"."));
    QCOMPARE(syncer->xoverPresetInfoList().presetCount(), 1);

    // Without "p2" selected the copy in bank 16 is no conflict.
    dialogs->boxes.clear();
    // Row 0 is "p1", which the amplifier doesn't have. It is added beside the copy in bank 16, so
    // the count goes from 1 to 2.
    QVERIFY(runUpload(ProjectDeviceUploader::uploadPresets(store, amp.get(), {0}, dialogs, &window)));
    QVERIFY(dialogs->boxes.isEmpty());
    QCOMPARE(syncer->xoverPresetInfoList().presetCount(), 2);
}

void TestProjectDeviceUploader::closingTheWindowDuringAQuestion()
{
    HalcyraTest::DspDefinitionSpec fixture;
    fixture.deviceType = 150;
    const QSharedPointer<AbstractPresetDb> project = definition(fixture);
    QVERIFY(project);
    Amp amp;
    QVERIFY(startAmp(amp, 0x51A0007u, 141, 4, 3, OldModel, eightFactoryPresets()));
    auto dialogs = std::make_shared<RecordingUploadDialogs>();
    dialogs->acceptTexts = {QStringLiteral("Do it!")};
    // A plain pointer, because the window is deleted by the callback in the middle of the upload
    // call. The callback sets it to null through the reference, and the check behind the call
    // proves that the question was really shown.
    auto *window = new QObject;
    dialogs->whileShown = [&window]() {
        delete window;
        window = nullptr;
    };
    // The scripted answer is yes, but the window dies while the box is open. The call has to
    // notice this when the box returns, give null and send nothing.
    QVERIFY(!ProjectDeviceUploader::uploadProject(project, amp.link->device, false, nullptr, dialogs, window));
    QVERIFY(!window);
    QTest::qWait(50);
    const SentCommands s = sent(amp);
    QVERIFY(s.erasedSlots.isEmpty() && s.storedSlots.isEmpty() && s.deviceDataWrites.isEmpty());
}

namespace {

// All entries share one product line and one component, so two of them are duplicates exactly when
// their ids are equal. The location is a row number for the project's list and a preset index for
// the device's.
Pxa::XoverPresetInfoList::Info uploaderTestXover(const QString &id, Pxa::XoverPresetInfoList::Location location)
{
    Pxa::XoverPresetInfoList::Info info;
    info.productLineId = QStringLiteral("line");
    info.productLineName = QStringLiteral("Line");
    info.speakerComponentId = QStringLiteral("top");
    info.speakerComponentName = QStringLiteral("Top");
    info.presetId = id;
    info.presetName = id;
    info.location = location;
    return info;
}

} // namespace

void TestProjectDeviceUploader::crossoverPlan_data()
{
    QTest::addColumn<QVector<int>>("selected");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QList<int>>("skip");
    QTest::addColumn<QList<int>>("overwrite");
    QTest::addColumn<bool>("goOn");
    QTest::addColumn<int>("asked");

    // Project rows 0 "a", 1 "b", 2 "c"; the device holds "b" in slot 5 and "c" in slot 6.
    QTest::newRow("no duplicate selected") << QVector<int>{0} << "cancel" << QList<int>{1, 2} << QList<int>{} << true
                                           << 0;
    QTest::newRow("skip duplicates") << QVector<int>{0, 1, 2} << "skip" << QList<int>{1, 2} << QList<int>{} << true
                                     << 2;
    QTest::newRow("re-upload duplicates")
        << QVector<int>{0, 1, 2} << "reupload" << QList<int>{} << QList<int>{1, 2} << true << 2;
    // Both rules in one plan: row 1 is not selected and is skipped unasked, while row 2 is
    // offered, chosen for upload again and therefore overwritten. One duplicate is asked about,
    // not two.
    QTest::newRow("only selected duplicates")
        << QVector<int>{0, 2} << "reupload" << QList<int>{1} << QList<int>{2} << true << 1;
    QTest::newRow("cancelled") << QVector<int>{0, 1, 2} << "cancel" << QList<int>{} << QList<int>{} << false << 2;
}

void TestProjectDeviceUploader::crossoverPlan()
{
    QFETCH(QVector<int>, selected);
    QFETCH(QString, answer);
    QFETCH(QList<int>, skip);
    QFETCH(QList<int>, overwrite);
    QFETCH(bool, goOn);
    QFETCH(int, asked);

    Pxa::XoverPresetInfoList project;
    project.add(uploaderTestXover(QStringLiteral("a"), 0));
    project.add(uploaderTestXover(QStringLiteral("b"), 1));
    project.add(uploaderTestXover(QStringLiteral("c"), 2));
    Pxa::XoverPresetInfoList device;
    // Added in the opposite order to the project's list, "c" before "b". A plan that paired
    // entries by their place in the list and not by their key would give the wrong slots.
    device.add(uploaderTestXover(QStringLiteral("c"), Index(6, false, 0)));
    device.add(uploaderTestXover(QStringLiteral("b"), Index(5, false, 0)));
    // Stays -1 if the callback isn't called, which the comparison below turns into 0. The column
    // thus counts the duplicates offered, not the calls.
    int askedCount = -1;
    const XoverUploadPlan plan = ProjectDeviceUploader::planXoverUpload(
        project, device, selected, [&](const QVector<XoverDuplicatePair> &duplicates) {
            askedCount = duplicates.size();
            XoverDuplicatesChoice choice;
            QVector<Pxa::XoverPresetInfoList::Position> positions;
            for (const XoverDuplicatePair &d : duplicates)
                positions.append(d.project);
            choice.accepted = answer != QLatin1String("cancel");
            if (answer == QLatin1String("skip"))
                choice.skipPositions = positions;
            if (answer == QLatin1String("reupload"))
                choice.reuploadPositions = positions;
            return choice;
        });
    QCOMPARE(qMax(askedCount, 0), asked);
    QList<int> skipped = plan.skip.values();
    // The values may come in any order, so they are sorted before they are compared with the row's
    // ascending list.
    std::sort(skipped.begin(), skipped.end());
    QCOMPARE(skipped, skip);
    QCOMPARE(plan.overwrite.keys(), overwrite);
    // The overwritten slot must be the device's own: row 1, "b", goes to slot 5 and row 2, "c", to
    // slot 6, which is the row plus 4 in both cases.
    for (int row : overwrite)
        QCOMPARE(plan.overwrite.value(row), Index(quint8(row + 4), false, 0));
    QCOMPARE(plan.goOn, goOn);
}

// Bank 16 marks the copy of "b" as pre-installed. The same duplicate in bank 0 would lead to a
// question, as in crossoverPlan, but here the plan is refused with an exception.
void TestProjectDeviceUploader::preinstalledDuplicateForbidsThePlan()
{
    Pxa::XoverPresetInfoList project;
    project.add(uploaderTestXover(QStringLiteral("a"), 0));
    project.add(uploaderTestXover(QStringLiteral("b"), 1));
    Pxa::XoverPresetInfoList device;
    device.add(uploaderTestXover(QStringLiteral("b"), Index(2, false, 16)));
    bool asked = false;
    auto choose = [&asked](const QVector<XoverDuplicatePair> &) {
        asked = true;
        return XoverDuplicatesChoice();
    };
    QVERIFY_EXCEPTION_THROWN(ProjectDeviceUploader::planXoverUpload(project, device, {0, 1}, choose),
                             ConflictsPreinstalledException);
    // The conflict has to be found before the user is asked, because no answer could make the
    // upload possible.
    QVERIFY(!asked);
    // Not selected, the pre-installed copy is no conflict.
    QVERIFY(ProjectDeviceUploader::planXoverUpload(project, device, {0}, choose).goOn);
}

void TestProjectDeviceUploader::failureTexts_data()
{
    // Step and reason are plain numbers that failureText() takes as they are. There is no row for
    // step 2, and the preset name "P" handed over by the test appears in none of the expected
    // texts.
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("reason");
    QTest::addColumn<QString>("text");

    QTest::newRow("check, application")
        << 0 << 3 << "Failed to check device state before upload on Amp: Application Error.";
    QTest::newRow("delete, aborted") << 1 << 0 << "Deleting old presets on \"Amp\" failed: The request was aborted.";
    QTest::newRow("identity, timed out")
        << 3 << 2
        << "Presets were uploaded, but updating model identification on \"Amp\" failed: No answer was received "
           "from the device.";
    // The reason 9 has no text of its own. The message then ends after the colon and its space,
    // and the function must not fail on such a value.
    QTest::newRow("refresh, unknown reason")
        << 4 << 9 << "Refreshing preset list failed after uploading the project to \"Amp\": ";
    QTest::newRow("recall") << 5 << 3
                            << "After uploading the project to \"Amp\", I could not recall the first preset: "
                               "Application Error.";
}

void TestProjectDeviceUploader::failureTexts()
{
    QFETCH(int, step);
    QFETCH(int, reason);
    QFETCH(QString, text);
    // No request is passed, so the end of the message has to come from the reason alone. The
    // messages that the device causes, such as a refusal with its code, are covered by
    // rejectedPresetShowsOneBoxAndStopsTheRun.
    QCOMPARE(ProjectDeviceUploader::failureText(step, QStringLiteral("Amp"), QStringLiteral("P"), nullptr,
                                                Pxa::AbstractRequest::FailureReason(reason)),
             text);
}

// The class with Q_OBJECT is defined in this source file and not in a header, so the generated moc
// code has to be included below, after the class is complete. Without that include the program
// would not link.
HALCYRA_TEST_MAIN(TestProjectDeviceUploader)

#include "tst_projectdeviceuploader.moc"
