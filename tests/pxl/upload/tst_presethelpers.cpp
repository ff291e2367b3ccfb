/*
 * Checks the helpers that turn rows of a project into uploads to a device: collecting row ids from
 * crossover lists, filtering duplicates by them, submitting binary and XML rows, and renaming
 * images. The upload tests fill an in-memory SQLite database, submit rows through an uploader to a
 * mock device, wait on outcome counters and read the slots back. Where a list of rows must be
 * refused as a whole, the slot of its valid first row is read to show that it stayed empty. Error
 * texts are compared word for word, so a changed message has to be changed here too.
 */
#include <QtTest>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <memory>

#include "pxa/converter/binaryconverter.h"
#include "pxa/core/exception.h"
#include "pxa/devices/mockdevice.h"
#include "pxa/devices/presetlistsyncer.h"
#include "pxa/image/presetvalues.h"
#include "pxa/preset/dpreset.h"
#include "pxa/request/retrievepresetrequest.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/xmlpreset/xmlpresetwriter.h"
#include "pxl/db/presetlistsqlmodel.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/demodevices/mockdevicebuilder.h"
#include "pxl/upload/presethelpers.h"
#include "pxl/upload/projectdeviceuploader.h"
#include "pxl/upload/uploaderrors.h"
#include "support/requestoutcome.h"
#include "support/testmain.h"

using namespace Pxa;
using namespace Pxl;
using Index = PresetInfoList::Index;
using Position = XoverPresetInfoList::Position;

// QTest::addColumn and QFETCH need these types registered, and the macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(XoverPresetInfoList)
Q_DECLARE_METATYPE(QVector<XoverDuplicatePair>)

namespace {

// Names simply repeat the ids. The location is either a project row number, as in projectList(),
// or a device slot given as an Index.
XoverPresetInfoList::Info entry(const QString &line, const QString &group, const QString &id,
                                XoverPresetInfoList::Location location)
{
    XoverPresetInfoList::Info info;
    info.productLineId = line;
    info.productLineName = line;
    info.speakerComponentId = group;
    info.speakerComponentName = group;
    info.presetId = id;
    info.presetName = id;
    info.location = location;
    return info;
}

// Two product lines: the first with groups of two and one entries, the
// second with one group of one entry. The rows are not in walking order.
XoverPresetInfoList projectList()
{
    XoverPresetInfoList list;
    list.add(entry("a", "g1", "p1", 7));
    list.add(entry("a", "g1", "p2", 3));
    list.add(entry("a", "g2", "p3", 9));
    list.add(entry("b", "g1", "p4", 1));
    return list;
}

XoverDuplicatePair pair(Position project, Position device)
{
    return XoverDuplicatePair{project, device};
}

// An in-memory project database with a presets table and a binary_presets table.
struct ProjectDb
{
    QSqlDatabase db;
    // Kept apart from the handle, because the destructor needs the name after the handle has been
    // reset.
    QString connection;

    // The name identifies the connection throughout the program, so each test passes its own. The
    // in-memory database exists only while this connection is open.
    explicit ProjectDb(const QString &name)
        : connection(name)
    {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        db.open();
        QSqlQuery q(db);
        q.exec(QStringLiteral("CREATE TABLE presets (id INTEGER PRIMARY KEY, name TEXT NOT NULL, xml TEXT NOT NULL, "
                              "pos INTEGER);"));
        q.exec(QStringLiteral("CREATE TABLE binary_presets (id INTEGER PRIMARY KEY, name TEXT, data BLOB);"));
    }
    ~ProjectDb()
    {
        db.close();
        // Qt warns that a connection is still in use if it is removed while a handle refers to it,
        // so the member is replaced by an empty one first. The tests declare their table models
        // after the ProjectDb, so the models are destroyed before this runs.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connection);
    }
    // Returns false when the database rejects the row; callers check it, as a missing row would
    // shift the meaning of the row numbers used later.
    bool addPreset(int pos, const QString &name, const QByteArray &xml)
    {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO presets (name, xml, pos) VALUES (?, ?, ?);"));
        q.addBindValue(name);
        q.addBindValue(xml);
        q.addBindValue(pos);
        return q.exec();
    }
    // The id is left to SQLite, which numbers the rows as they are inserted. The tests count on
    // this: the first image added is row 0, the second row 1.
    bool addBinary(const QString &name, const QByteArray &image)
    {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO binary_presets (name, data) VALUES (?, ?);"));
        q.addBindValue(name);
        q.addBindValue(image);
        return q.exec();
    }
};

// Succeeds once each outcome has ended exactly once, whether well or badly. A request that
// reported both finished and failed gives a sum of 2, so the wait runs into its 10 second limit
// and returns false. Success has to be checked separately by the caller.
bool waitForAll(const QVector<Outcome> &outcomes)
{
    return QTest::qWaitFor(
        [&] {
            for (const Outcome &o : outcomes) {
                if (o.finished + o.failed != 1)
                    return false;
            }
            return true;
        },
        10000);
}

// The same rule for a single request: true for one ending of either kind, false after 10 seconds
// without one.
bool ended(const Outcome &o)
{
    return QTest::qWaitFor([&] { return o.finished + o.failed == 1; }, 10000);
}

// The image stored on the device at the slot; empty when there is none.
QByteArray storedImage(Device *device, const Index &index)
{
    Outcome o;
    RetrievePresetRequest *read = device->presetListSyncer->retrievePreset(index);
    QByteArray image;
    // value(0) gives an empty array if the request brought no image, where at(0) would be out of
    // range.
    QObject::connect(read, &AbstractRequest::finished, [&]() { image = read->images().value(0); });
    watch(read, o);
    // The marker text differs from an empty array, so a read that never ends cannot pass for an
    // empty slot in the tests that expect nothing to be stored.
    return ended(o) ? image : QByteArray("<no answer>");
}

// Gives the name inside the stored image, not one from a list, so it shows what the device really
// received. An empty slot gives a null string.
QString storedName(Device *device, const Index &index)
{
    const QByteArray image = storedImage(device, index);
    if (image.isEmpty())
        return QString();
    std::unique_ptr<DPreset> preset(device->binaryConverter->presetFromBinary(image));
    return presetDeviceName(*preset);
}

} // namespace

class TestPresetHelpers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void idsFollowTheWalkingOrder_data();
    void idsFollowTheWalkingOrder();
    void duplicatesAreKeptByTheIdsOfTheirProjectEntry_data();
    void duplicatesAreKeptByTheIdsOfTheirProjectEntry();
    void entriesOfADeviceListAreRefusedWithTheProgramsException();
    void binaryRowsAreStoredAsTheyAreUnderTheirRowNumbers();
    void presetRowsAreStoredUnderTheirNames();
    void rowsBeyondTheSlotFieldAreRefusedBeforeAnythingIsSent();
    void storedImagesThatCannotBeReadAreRefusedBeforeAnythingIsSent_data();
    void storedImagesThatCannotBeReadAreRefusedBeforeAnythingIsSent();
    void aRowWithoutPresetFailsWithTheTextOfItsCause();
    void imagesAreRenamedWithoutTouchingTheOriginals();

private:
    std::unique_ptr<MockDevice> buildAmp2();

    // Made once and shared by the tests. Builders and table models are handed the raw pointer, so
    // it has to outlive them.
    std::unique_ptr<DCRUniversal> m_registry;
};

void TestPresetHelpers::initTestCase()
{
    m_registry = std::make_unique<DCRUniversal>(DCRUniversal::ConfigFiles(), QDir(":/fax"));
}

// The short response delay keeps the tests quick, but answers still arrive through the event loop,
// so callers have to wait for them. The device belongs to the caller and has to outlive the
// uploader that is given its raw pointer.
std::unique_ptr<MockDevice> TestPresetHelpers::buildAmp2()
{
    MockDeviceBuilder builder(m_registry.get());
    builder.setDeviceTypeId(176);
    std::unique_ptr<MockDevice> device = builder.build();
    device->setResponseDelay(1);
    return device;
}

void TestPresetHelpers::idsFollowTheWalkingOrder_data()
{
    QTest::addColumn<XoverPresetInfoList>("list");
    QTest::addColumn<QVector<int>>("ids");
    QTest::newRow("empty") << XoverPresetInfoList() << QVector<int>();
    // The walk goes through line a with group g1 (7, 3) and group g2 (9), then through line b (1).
    // Sorting by number would give 1, 3, 7, 9 and fail.
    QTest::newRow("two lines") << projectList() << QVector<int>{7, 3, 9, 1};
}

void TestPresetHelpers::idsFollowTheWalkingOrder()
{
    QFETCH(XoverPresetInfoList, list);
    QFETCH(QVector<int>, ids);
    QCOMPARE(presetIdsOf(list), ids);
}

void TestPresetHelpers::duplicatesAreKeptByTheIdsOfTheirProjectEntry_data()
{
    // Project positions of rows 7, 3, 9 and 1; the device positions are never read.
    const Position row7{0, 0, 0}, row3{1, 0, 0}, row9{0, 1, 0}, row1{0, 0, 1};
    // A position counts the entry, then the group, then the line: row 3 is the second entry of the
    // first group, row 9 the first of the second group. This one lies outside any list, so it
    // would show if a device position were looked up.
    const Position nowhere{-5, -5, -5};
    // The pairs stand in the order 9, 7, 1, 3, which is neither walking order nor sorted, so a
    // reordered result is noticed.
    const QVector<XoverDuplicatePair> pairs{pair(row9, {0, 0, 0}), pair(row7, nowhere), pair(row1, {2, 0, 0}),
                                            pair(row3, {1, 0, 0})};
    QTest::addColumn<QVector<XoverDuplicatePair>>("pairs");
    QTest::addColumn<QVector<int>>("ids");
    QTest::addColumn<QVector<XoverDuplicatePair>>("kept");
    QTest::newRow("no ids") << pairs << QVector<int>() << QVector<XoverDuplicatePair>();
    QTest::newRow("every id") << pairs << QVector<int>{1, 3, 7, 9} << pairs;
    // A repeated id selects its pair once, not twice.
    QTest::newRow("id twice") << pairs << QVector<int>{9, 9} << QVector<XoverDuplicatePair>{pairs.at(0)};
    // The ids name row 3 before row 9, yet the pair of row 9 comes first because the order of the
    // pairs counts. Id 42 belongs to no row and is passed over without an error.
    QTest::newRow("some ids, pair order") << pairs << QVector<int>{3, 9, 42}
                                         << QVector<XoverDuplicatePair>{pairs.at(0), pairs.at(3)};
}

void TestPresetHelpers::duplicatesAreKeptByTheIdsOfTheirProjectEntry()
{
    QFETCH(QVector<XoverDuplicatePair>, pairs);
    QFETCH(QVector<int>, ids);
    QFETCH(QVector<XoverDuplicatePair>, kept);
    QCOMPARE(filterDuplicatesByIds(pairs, projectList(), ids), kept);
}

void TestPresetHelpers::entriesOfADeviceListAreRefusedWithTheProgramsException()
{
    XoverPresetInfoList list = projectList();
    // This opens a second group in line b, so the entry is at (0, 1, 1), the position quoted in
    // the expected text.
    list.add(entry("b", "g2", "slot", Index(4, false, 0)));
    const QString text = QStringLiteral("Crossover preset entry (0, 1, 1) holds a device slot, not a project row");
    try {
        presetIdsOf(list);
        // QFAIL returns from the test, so a call that does not throw is reported here and the
        // second check is not reached.
        QFAIL("a device slot was taken for a row");
    } catch (const XoverEntryWithoutRow &e) {
        QCOMPARE(e.message(), text);
    }
    // The entry is tested before the ids: even with no ids the pair is refused.
    try {
        filterDuplicatesByIds({pair({0, 1, 1}, {0, 0, 0})}, list, {});
        QFAIL("a device slot was taken for a row");
    } catch (const XoverEntryWithoutRow &e) {
        QCOMPARE(e.message(), text);
    }
}

void TestPresetHelpers::binaryRowsAreStoredAsTheyAreUnderTheirRowNumbers()
{
    const auto device = buildAmp2();
    ProjectDb project(QStringLiteral("binary"));
    // Kept so that the bytes read back from the device can be compared with what went into the
    // table.
    QVector<QByteArray> images;
    for (const QString &name : {QStringLiteral("Alpha"), QStringLiteral("Beta")}) {
        std::unique_ptr<DPreset> preset(m_registry->createPreset(4000));
        preset->setValue(TIAddr{"device", "name"}, name);
        images << device->binaryConverter->binaryFromPreset(*preset);
        // The stored name differs from the image's: the table's name is reported, the image is not renamed.
        QVERIFY(project.addBinary(QStringLiteral("Stored ") + name, images.last()));
    }
    BinaryPresetListSqlModel table(project.db);
    // Binary rows come from the table passed to the submit call, so the uploader needs no preset
    // table of its own here.
    ProjectDeviceUploader uploader(nullptr, device.get());

    // The rows are given in reverse. Uploads come back in the order asked for, while the slot
    // follows the row number: the first upload is Beta and goes to slot 1.
    const QVector<PresetUpload> uploads = submitBinaryPresetRows({1, 0}, uploader, table);
    QCOMPARE(uploads.size(), 2);
    QCOMPARE(uploads.at(0).name, QStringLiteral("Stored Beta"));
    QCOMPARE(uploads.at(1).name, QStringLiteral("Stored Alpha"));
    // Sized in advance, because the watched requests go on writing to these elements and a growing
    // vector would move them.
    QVector<Outcome> outcomes(2);
    for (int i = 0; i < 2; ++i) {
        QVERIFY(uploads.at(i).request);
        watch(uploads.at(i).request, outcomes[i]);
    }
    QVERIFY(waitForAll(outcomes));
    // waitForAll() also accepts failures, so the finished counts are added up to show that both
    // uploads succeeded.
    QCOMPARE(outcomes.at(0).finished + outcomes.at(1).finished, 2);

    // The bytes on the device are the table's, at the slot of each row.
    for (int row = 0; row < 2; ++row)
        QCOMPARE(storedImage(device.get(), Index(quint8(row), false, 0)), images.at(row));
}

void TestPresetHelpers::presetRowsAreStoredUnderTheirNames()
{
    const auto device = buildAmp2();
    ProjectDb project(QStringLiteral("xml"));
    std::unique_ptr<DPreset> preset(m_registry->createPreset(4000));
    // Both rows carry this same inner name, so the different names read back at the end can only
    // come from the name column of the table.
    preset->setValue(TIAddr{"device", "name"}, QStringLiteral("Inner"));
    QVERIFY(project.addPreset(0, QStringLiteral("Low"), presetToXmlBytes(preset.get())));
    QVERIFY(project.addPreset(1, QStringLiteral("High"), presetToXmlBytes(preset.get())));
    PresetListSqlModel table(QStringLiteral("presets"), m_registry.get(), {}, nullptr, project.db);
    QVERIFY(table.select());
    ProjectDeviceUploader uploader(&table, device.get());

    const QVector<PresetUpload> uploads = submitPresetRows({0, 1}, uploader);
    QCOMPARE(uploads.at(0).name, QStringLiteral("Low"));
    QCOMPARE(uploads.at(1).name, QStringLiteral("High"));
    QVector<Outcome> outcomes(2);
    for (int i = 0; i < 2; ++i)
        watch(uploads.at(i).request, outcomes[i]);
    QVERIFY(waitForAll(outcomes));
    QCOMPARE(outcomes.at(0).finished + outcomes.at(1).finished, 2);

    // Unlike a binary row, an XML row is renamed on the way: the image on the device holds Low or
    // High and no longer Inner.
    QCOMPARE(storedName(device.get(), Index(0, false, 0)), QStringLiteral("Low"));
    QCOMPARE(storedName(device.get(), Index(1, false, 0)), QStringLiteral("High"));
}

void TestPresetHelpers::rowsBeyondTheSlotFieldAreRefusedBeforeAnythingIsSent()
{
    // Row 256 would land in slot 0 and overwrite row 0's preset.
    const auto device = buildAmp2();
    ProjectDb project(QStringLiteral("wide"));
    std::unique_ptr<DPreset> preset(m_registry->createPreset(4000));
    preset->setValue(TIAddr{"device", "name"}, QStringLiteral("Only"));
    QVERIFY(project.addBinary(QStringLiteral("Only"), device->binaryConverter->binaryFromPreset(*preset)));
    BinaryPresetListSqlModel binaries(project.db);
    PresetListSqlModel table(QStringLiteral("presets"), m_registry.get(), {}, nullptr, project.db);
    QVERIFY(table.select());
    ProjectDeviceUploader uploader(&table, device.get());

    try {
        // The valid row 0 comes first on purpose. The call has to check the whole list before it
        // submits anything, or row 0 would already be on its way when 256 is refused.
        submitBinaryPresetRows({0, 256}, uploader, binaries);
        QFAIL("row 256 was sent");
    } catch (const PresetRowOutOfRange &e) {
        QCOMPARE(e.message(), QStringLiteral("Preset row 256 does not fit a preset slot (0 to 255)"));
    }
    // The presets table is empty here, so row -1 has no preset either. That the range exception is
    // still the one thrown shows that the range is tested before the row is looked up.
    QVERIFY_EXCEPTION_THROWN(submitPresetRows({-1}, uploader), PresetRowOutOfRange);

    // Nothing reached the device: a read answers after anything sent before it.
    QCOMPARE(storedImage(device.get(), Index(0, false, 0)), QByteArray());
}

// A stored image is sent only when it is one whole image that the device's
// converter reads: a cut, padded or foreign blob is refused with its reason,
// and the good row before it is not sent either.
void TestPresetHelpers::storedImagesThatCannotBeReadAreRefusedBeforeAnythingIsSent_data()
{
    // The column holds only a keyword; the damaged bytes are made in the test, where a converter
    // can produce a good image first.
    QTest::addColumn<QString>("damage");
    QTest::newRow("empty") << "empty";
    QTest::newRow("cut inside the header") << "header";
    QTest::newRow("one byte short") << "short";
    QTest::newRow("one byte more") << "long";
    QTest::newRow("unknown preset type") << "type";
}

void TestPresetHelpers::storedImagesThatCannotBeReadAreRefusedBeforeAnythingIsSent()
{
    QFETCH(QString, damage);
    const auto device = buildAmp2();
    ProjectDb project(QStringLiteral("damaged"));
    std::unique_ptr<DPreset> preset(m_registry->createPreset(4000));
    const QByteArray good = device->binaryConverter->binaryFromPreset(*preset);
    QByteArray bad = good;
    QString reason;
    if (damage == QLatin1String("empty")) {
        bad.clear();
        reason = QStringLiteral("Filesize too small (0, expected >60)");
    } else if (damage == QLatin1String("header")) {
        bad.truncate(59);
        reason = QStringLiteral("Filesize too small (59, expected >60)");
    } else if (damage == QLatin1String("short")) {
        // The header is untouched and still gives the full length, so the message names the
        // shortened size first and the good size second.
        bad.chop(1);
        reason = QStringLiteral("Image size %1 differs from the %2 bytes its header gives").arg(bad.size()).arg(good.size());
    } else if (damage == QLatin1String("long")) {
        bad.append('\0');
        reason = QStringLiteral("Image size %1 differs from the %2 bytes its header gives").arg(bad.size()).arg(good.size());
    } else {
        // The type id is stored low byte first: 0x0F + 0x27 * 256 = 15 + 9984 = 9999. Four bytes
        // replace four, so the image keeps its length and the size checks pass before the type is
        // refused.
        const char pti9999[4] = {char(0x0F), char(0x27), 0, 0};
        bad.replace(28, 4, pti9999, 4);
        reason = QStringLiteral("Preset has unsupported type id: 9999");
    }
    // The good image is row 0 and the damaged one row 1, so checking each image just before
    // sending it would let row 0 through.
    QVERIFY(project.addBinary(QStringLiteral("Good"), good));
    QVERIFY(project.addBinary(QStringLiteral("Bad"), bad));
    BinaryPresetListSqlModel binaries(project.db);
    ProjectDeviceUploader uploader(nullptr, device.get());

    try {
        submitBinaryPresetRows({0, 1}, uploader, binaries);
        QFAIL("a damaged image was sent");
    } catch (const PresetRowFailed &e) {
        // The row number is put in front of the cause, so the message tells which row of the list
        // was at fault.
        QCOMPARE(e.message(), QStringLiteral("Preset row 1: ") + reason);
    }
    QCOMPARE(storedImage(device.get(), Index(0, false, 0)), QByteArray());
}

void TestPresetHelpers::aRowWithoutPresetFailsWithTheTextOfItsCause()
{
    const auto device = buildAmp2();
    ProjectDb project(QStringLiteral("short"));
    std::unique_ptr<DPreset> preset(m_registry->createPreset(4000));
    // The table has this one row, so row 3 below fits a slot but has no preset behind it.
    QVERIFY(project.addPreset(0, QStringLiteral("Low"), presetToXmlBytes(preset.get())));
    PresetListSqlModel table(QStringLiteral("presets"), m_registry.get(), {}, nullptr, project.db);
    QVERIFY(table.select());
    ProjectDeviceUploader uploader(&table, device.get());

    try {
        // For XML rows the failure comes up only when the row itself is reached, so row 0 has
        // already been submitted by then. This differs from binary rows, where one bad image holds
        // back the whole list.
        submitPresetRows({0, 3}, uploader);
        QFAIL("a missing row was uploaded");
    } catch (const PresetRowFailed &e) {
        QCOMPARE(e.message(), QStringLiteral("Preset row 3: preset row out of range"));
    } catch (const std::exception &e) {
        // Catches any other standard exception, so that a cause passed on unwrapped is reported
        // with its text.
        QFAIL(qPrintable(QStringLiteral("not the program's own exception: ") + QString::fromUtf8(e.what())));
    }
    // The upload of the row before keeps running and ends.
    QCOMPARE(storedName(device.get(), Index(0, false, 0)), QStringLiteral("Low"));
}

void TestPresetHelpers::imagesAreRenamedWithoutTouchingTheOriginals()
{
    const auto device = buildAmp2();
    std::unique_ptr<DPreset> preset(m_registry->createPreset(4000));
    preset->setValue(TIAddr{"device", "name"}, QStringLiteral("Bass"));
    const QByteArray image = device->binaryConverter->binaryFromPreset(*preset);
    const QVector<QByteArray> images{image, image};

    // The new name is longer than the old one, so the patch cannot rely on equal length.
    const QVector<QByteArray> patched = patchedPresetImages(images, *device->binaryConverter, QStringLiteral("Bass 2"));
    QCOMPARE(images, (QVector<QByteArray>{image, image}));
    QCOMPARE(patched.size(), 2);
    for (const QByteArray &bytes : patched) {
        // Reading each result back through the converter shows that a patched image is still a
        // complete one, besides giving its name.
        std::unique_ptr<DPreset> read(device->binaryConverter->presetFromBinary(bytes));
        QCOMPARE(presetDeviceName(*read), QStringLiteral("Bass 2"));
    }
    // No images in, no images out: an empty list is valid input.
    QVERIFY(patchedPresetImages({}, *device->binaryConverter, QStringLiteral("x")).isEmpty());
}

HALCYRA_TEST_MAIN(TestPresetHelpers)
#include "tst_presethelpers.moc"
