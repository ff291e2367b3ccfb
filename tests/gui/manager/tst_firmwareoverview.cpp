// The firmware overview of the found devices and the batch firmware dialogs
// over it, against emulated devices found by a real device manager.
#include <QAbstractItemModelTester>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QHeaderView>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>
#include <memory>

#include "common/styleparams/globalstyleparams.h"
#include "manager/firmware/batchfwupdatedialog.h"
#include "manager/firmware/batchfwuploaddialog.h"
#include "manager/firmware/devicefirmwareoverviewmodel.h"
#include "manager/overview/deviceoverviewmodel.h"
#include "pxa/devices/directlyconnecteddevice.h"
#include "pxa/update/firmwareuploader.h"
#include "pxl/core/metatypes.h"
#include "pxl/firmware/firmwarerepositoryuniversal.h"
#include "pxl/registry/dcruniversal.h"
#include "support/devicedatafixture.h"
#include "support/emulatedmanagerrig.h"
#include "support/firmwarefiles.h"
#include "support/recordingprompter.h"
#include "support/screenshots.h"
#include "support/testsettings.h"
#include "support/widgettestmain.h"

using Model = DeviceFirmwareOverviewModel;

namespace {

// Upper bound in milliseconds for finding devices and for whole updates; the waits end as soon as
// their condition holds.
constexpr int fwOverviewWait = 60000;
// Two contents of different size and pattern, so a comparison of bytes tells which of them has
// reached a device.
const QByteArray FirmwareA = FirmwareFiles::pattern(24000, 11);
const QByteArray FirmwareB = FirmwareFiles::pattern(20000, 12);

// A firmware file with product tag 5 around the given content. The result differs from the bare
// content, which lets a test see whether a device got the whole file or just what is in it.
QByteArray qoj(const QByteArray &firmware)
{
    return FirmwareFiles::fwu(FirmwareFiles::productTag(5), firmware);
}

// The same wrapping with product tag 4. The tag decides which devices the upload dialog offers for
// a file.
QByteArray yel(const QByteArray &firmware)
{
    return FirmwareFiles::fwu(FirmwareFiles::productTag(4), firmware);
}

// The rig's amplifier n with the type, firmware and vendor.
Pxa::DeviceData deviceData(quint16 type, const char *firmware, quint8 vendor, int n)
{
    const Pxa::DeviceData amplifier = EmulatedManagerRig::amplifierData(n);
    // A copy of the entry's bytes, so the changes below stay out of the rig's own data.
    QByteArray entry(amplifier.firstEntry(), Pxa::DeviceData::EntrySize);
    const QByteArray fields(device(type, firmware, vendor).firstEntry(), Pxa::DeviceData::EntrySize);
    // The first 8 bytes come from an entry built for the wanted type and firmware. The rest stays
    // that of amplifier n, so the device keeps its own identity in the rig.
    entry.replace(0, 8, fields.left(8));
    // The vendor has a place of its own at byte 65, outside the 8 bytes copied above, and has to
    // be set separately.
    entry[65] = char(vendor);
    Pxa::DeviceData data;
    data.append(entry);
    return data;
}

// The link's quick timing with room for a loaded machine: longer attempts,
// a start timer for version-1 transfers that such a machine meets, and a
// connection supervision that does not lose a device which answers late.
Pxa::LinkTiming lenientTiming()
{
    Pxa::LinkTiming timing = Emu::EmulatedDeviceLink::quickTiming();
    timing.v2AttemptTimeoutMs = 250;
    timing.commandTimeoutMs = 250;
    timing.blockTimeoutMs = 250;
    // Must stay well below the 5000 ms for which goesOfflineLongEnough() keeps a device silent.
    // With 2000 ms the loss is noticed while the device is still away; with more than 5000 ms it
    // could be back unnoticed.
    timing.connectionTimeoutMs = 2000;
    timing.tftpStartTimeoutMs = 10000;
    return timing;
}

// Offline after an update until the device manager has noticed: its
// connection supervision sees a silent device gone only when its time-out
// ends. returnOnceSeenGone() ends the spell then; 5 s bound it otherwise.
void goesOfflineLongEnough(Emu::EmulatedDevice *d)
{
    // The device goes silent 200 ms after its update. With the 2000 ms time-out of lenientTiming()
    // it is seen gone long before the 5000 ms are over, and returnOnceSeenGone() then cuts the
    // spell short.
    d->updateBehaviour().offlineDelayMs = 200;
    d->updateBehaviour().offlineMs = 5000;
}

// The rig's amplifier n comes back as soon as the program sees it gone, for
// as long as context lives.
void returnOnceSeenGone(EmulatedManagerRig &rig, int n, QObject *context)
{
    // The connection ends with the context object. The callback holds a reference to the rig, so
    // the context has to die first; the tests see to that by declaring it after the rig.
    QObject::connect(rig.device(n), &Pxa::Device::onlineStateChanged, context, [&rig, n](Pxa::Device *d) {
        // The signal also comes when the device returns. Acting on the offline change alone wakes
        // the device once per spell.
        if (!d->isOnline())
            rig.onEmulated(n, [](Emu::EmulatedDevice *e) { e->comeBackNow(); });
    });
}

// Every row's status and message, for the failure text of a test.
QString statuses(const QAbstractItemModel *model)
{
    QStringList lines;
    // Gives lines such as "Amp 3: Failed" followed by the status tooltip, which explains the state
    // in words.
    for (int r = 0; r < model->rowCount(); ++r)
        lines << model->index(r, 0).data().toString() + QStringLiteral(": ")
                + model->index(r, Model::StatusColumn).data().toString() + QStringLiteral(" ")
                + model->index(r, Model::StatusColumn).data(Qt::ToolTipRole).toString();
    return lines.join(QLatin1Char('\n'));
}

// Rows of the table that show whole in its viewport.
int wholeRowsShown(const QTableView *table)
{
    // With rows of 30 pixels and a viewport of 100, rows 0 to 2 end at 90 and count, while row 3
    // would end at 120 and doesn't: the result is 3. A row scrolled off the top has a negative
    // position and is left out too.
    int rows = 0;
    for (int r = 0; r < table->model()->rowCount(); ++r) {
        const int top = table->rowViewportPosition(r);
        if (top >= 0 && top + table->rowHeight(r) <= table->viewport()->height())
            ++rows;
    }
    return rows;
}

// Every shown column lies whole inside the viewport, as wide as each of its
// values and the longest word of its title; an empty text when so.
QString columnsCutOff(const QTableView *table)
{
    QStringList faults;
    // A maximum above 0 means that the columns are wider than the viewport, even if the bar itself
    // is not visible.
    if (table->horizontalScrollBar()->isVisible() || table->horizontalScrollBar()->maximum() > 0)
        faults << QStringLiteral("horizontal scrolling");
    // Header and cells may use different fonts, so titles and values are measured separately.
    const QFontMetrics metrics(table->horizontalHeader()->font());
    const QFontMetrics values(table->font());
    for (int c = 0; c < table->model()->columnCount(); ++c) {
        // A hidden column is passed over without a fault. A test that needs a column to be visible
        // has to check that by itself, as the last test does for the status.
        if (table->isColumnHidden(c))
            continue;
        const QString title = table->model()->headerData(c, Qt::Horizontal).toString();
        // The position is relative to the viewport, so position plus width is the column's right
        // edge: 500 + 120 = 620 is too far in a viewport 600 wide.
        const int right = table->columnViewportPosition(c) + table->columnWidth(c);
        if (table->columnViewportPosition(c) < 0 || right > table->viewport()->width())
            faults << title + QStringLiteral(" ends at %1 of %2").arg(right).arg(table->viewport()->width());
        for (int r = 0; r < table->model()->rowCount(); ++r)
            if (table->columnWidth(c) < values.horizontalAdvance(table->model()->index(r, c).data().toString()))
                faults << title + QStringLiteral(" narrower than its values");
        // The style gives the sort arrow half the header's height.
        const int arrow =
            table->horizontalHeader()->sortIndicatorSection() == c ? table->horizontalHeader()->height() / 2 : 0;
        // Measures word by word because a title may wrap between words: "Device Firmware" needs
        // room for "Firmware", not for both. In the sorted column the arrow's width is added, for
        // instance 12 pixels with a header 24 high.
        for (const QString &word : title.split(QLatin1Char(' ')))
            if (table->columnWidth(c) < metrics.horizontalAdvance(word) + arrow)
                faults << title + QStringLiteral(" narrower than its title");
    }
    return faults.join(QStringLiteral("; "));
}

} // namespace

// A test calls repository() first, then builds its own rig of emulated devices, the overview over
// it and the dialogs over that, as locals. Their reverse destruction takes the dialogs down before
// the overview and the overview before the rig. The members hold what has to outlive those locals.
class TestFirmwareOverview : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void overviewOfTheFoundDevices();
    void batchUpdateOfFiveDevices();
    void batchUploadListsDevicesThatTakeTheFile();
    void batchThatFailsAtOnceStillReports();
    void batchDialogsShowEveryColumnAndManyRows_data();
    void batchDialogsShowEveryColumnAndManyRows();

private:
    // A repository over a firmware folder of its own.
    Pxl::FirmwareRepositoryUniversal *repository(const QMap<QString, QByteArray> &files);
    // Needs repository() to have been called, as the uploader is given m_repository. The file is
    // identified before the uploader is returned, so a dialog can choose its devices at once.
    Pxa::FirmwareUploader *preparedUploader(const QString &name, const QByteArray &bytes);
    // The firmware that emulated device n of the rig holds now; it shows what really arrived,
    // whatever the dialogs report.
    QByteArray installed(EmulatedManagerRig &rig, int n);
    RecordingPrompter &prompter() { return m_prompter->prompter(); }

    // Holds the firmware folder of the repository and the files for uploads; renewed for each
    // test.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    // Replaced by each call of repository(), which leaves pointers to the former one dangling.
    // Overviews, models and dialogs are therefore made after the call.
    std::unique_ptr<Pxl::FirmwareRepositoryUniversal> m_repository;
    std::unique_ptr<RecordingPrompterGuard> m_prompter;
    // Parent for the overviews and dialogs. It is not shown itself.
    std::unique_ptr<QWidget> m_window;
};

void TestFirmwareOverview::initTestCase()
{
    // Turns off debug messages but leaves critical ones, which batchThatFailsAtOnceStillReports()
    // expects to see.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    // Comes before init(), which writes the port into these settings.
    useEmptyTestSettings(QStringLiteral("tst_firmwareoverview"));
    Pxl::registerMetaTypes();
    // Lets the device pointer travel as an argument of queued signals and be recorded by a signal
    // spy.
    qRegisterMetaType<Pxa::Device *>();
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax"));
}

void TestFirmwareOverview::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_prompter = std::make_unique<RecordingPrompterGuard>();
    m_window = std::make_unique<QWidget>();
    // A port the system picks now, free for the TFTP servers of version-1 updates.
    QUdpSocket probe;
    // Port 0 asks the system for a free one. The number is read before close(), since a closed
    // socket reports 0, and the socket is closed before the updates need the port.
    QVERIFY(probe.bind(QHostAddress(QHostAddress::LocalHost), 0));
    const quint16 port = probe.localPort();
    probe.close();
    QSettings().setValue(QStringLiteral("tftp/port"), port);
}

// The registry is left standing, since initTestCase() makes it once for the whole run. The folder
// goes last, after the repository that reads from it.
void TestFirmwareOverview::cleanup()
{
    m_window.reset();
    m_prompter.reset();
    m_repository.reset();
    m_dir.reset();
}

// The map goes from file name to content. Null is returned when a file can't be written, so
// callers wrap the call in QVERIFY; an empty map gives a repository that delivers nothing.
Pxl::FirmwareRepositoryUniversal *TestFirmwareOverview::repository(const QMap<QString, QByteArray> &files)
{
    const QString folder = m_dir->filePath(QStringLiteral("firmware"));
    QDir().mkpath(folder);
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        if (FirmwareFiles::write(folder, it.key(), it.value()).isEmpty())
            return nullptr;
    }
    // Made after the files are written, so they are there when the repository looks into its
    // folder.
    m_repository = std::make_unique<Pxl::FirmwareRepositoryUniversal>(folder, QString());
    return m_repository.get();
}

Pxa::FirmwareUploader *TestFirmwareOverview::preparedUploader(const QString &name, const QByteArray &bytes)
{
    auto *uploader = new Pxa::FirmwareUploader(QStringLiteral("tftp_tmp"), m_repository.get());
    uploader->identifyFile(FirmwareFiles::write(m_dir->path(), name, bytes));
    return uploader;
}

// The value is fetched through the rig's readEmulated() and not from the device directly, and
// comes back as a copy that stays valid when the device changes later.
QByteArray TestFirmwareOverview::installed(EmulatedManagerRig &rig, int n)
{
    return rig.readEmulated<QByteArray>(
        n, [](Emu::EmulatedDevice *d) { return d->firmwareComponent(0).installedFirmware; });
}

// Installed and delivered firmware side by side, with the tooltips, colours
// and sort keys that tell them apart; rows are selectable until an update starts.
void TestFirmwareOverview::overviewOfTheFoundDevices()
{
    // One file for vendor 1, and for vendor 2 one file each for the two kinds of device in the
    // rig. Vendor 3 gets none, which makes amplifier 5 the case without a delivered firmware.
    QVERIFY(repository({{QStringLiteral("fw-01-200-v1.3.0.0.sfwu"), qoj(FirmwareA)},
                        {QStringLiteral("fw-02-200-v1.4.0.0.sfwu"), qoj(FirmwareB)},
                        {QStringLiteral("fw-02-1-v1.0.3.0.sfwu"), FirmwareFiles::fwu(FirmwareFiles::productTag(2), FirmwareA)}}));
    // 2: older than delivered, 3: the same, 4: newer, 5: nothing delivered,
    // 6 and 7: ZOR kind below and at 1.0.2.0.
    EmulatedManagerRig rig(m_registry.get(), 6, [](int n, Pxa::DeviceData &data, Emu::EmulatedDevice *d) {
        const char *firmware[] = {"1.2.0.0", "1.4.0.0", "1.5.0.0", "1.2.0.0", "1.0.1.9", "1.0.2.0"};
        const quint8 vendor[] = {1, 2, 2, 3, 2, 2};
        data = deviceData(n < 6 ? 176 : 31, firmware[n - 2], vendor[n - 2], n);
        goesOfflineLongEnough(d);
    });
    LinkTimingGuard lenient(lenientTiming());
    DeviceOverviewModel overview(rig.manager.get(), m_registry.get(), m_repository.get(), m_window.get());
    // Two models over the same overview. The flag chooses the wording of the tooltips: what an
    // update would do to the device, or just how the device compares with the delivered firmware.
    Model model(&overview, m_repository.get(), true, nullptr);
    Model uploadModel(&overview, m_repository.get(), false, nullptr);
    // Stays attached for the whole test and reports a failure when the model's signals, indexes or
    // row counts contradict each other, also while the update runs.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The ZOR-kind amps have no sync manager here: found is enough.
    QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 6, fwOverviewWait);
    // Just amplifier 2 is updated in this test, so it is the single one that needs waking.
    QObject seenGone;
    returnOnceSeenGone(rig, 2, &seenGone);

    QCOMPARE(model.columnCount(), 5);
    const QStringList headers{"Name", "Type", "Device Firmware", "Latest Firmware", "Status"};
    const QStringList tips{"Name of device", "Type or model of device", "Firmware currently installed on device",
                           "Latest firmware delivered with this software package", "Current update status"};
    for (int c = 0; c < 5; ++c) {
        QCOMPARE(model.headerData(c, Qt::Horizontal).toString(), headers.at(c));
        QCOMPARE(model.headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString(), tips.at(c));
        // The vertical header and roles such as the font are left to the view, so the model has to
        // answer with an invalid value.
        QVERIFY(!model.headerData(c, Qt::Vertical).isValid());
        QVERIFY(!model.headerData(c, Qt::Horizontal, Qt::FontRole).isValid());
    }

    // What is expected for one amplifier, for both models. An invalid colour means that the model
    // names none and the view's normal text colour applies.
    struct Row
    {
        const char *latest;
        const char *updateTip;
        const char *uploadTip;
        QColor colour;
    };
    const GlobalStyleParams *style = GlobalStyleParams::instance();
    const QMap<int, Row> rows{
        {2, {"1.3.0.0", "The device can be upgraded to firmware version 1.3.0.0", "Firmware on device is out-of-date",
             QColor()}},
        {3, {"1.4.0.0",
             "The device has already installed the same firmware as delivered with this software. Select to reinstall it.",
             "Firmware on device is up-to-date", style->tableFontColourWeak()}},
        {4, {"1.4.0.0",
             "The firmware provided by this software package is older than the one found on the device. Select to "
             "downgrade.",
             "Firmware on device is newer than the one provided with this software", style->alertFontColor()}},
        {5, {"-1.-1.-1.-1", "Firmware unknown", "Firmware unknown", style->alertFontColor()}},
        {6, {"-1.-1.-1.-1", "Firmware unknown", "Firmware unknown", style->alertFontColor()}},
        {7, {"1.0.3.0", "The device can be upgraded to firmware version 1.0.3.0", "Firmware on device is out-of-date",
             QColor()}},
    };
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        // The order in which devices are found is not fixed, so the row is asked for instead of
        // derived from the number.
        const int row = overview.rowOf(rig.device(it.key()));
        QVERIFY(row >= 0);
        const QString name = QStringLiteral("Amp %1").arg(it.key());
        QCOMPARE(model.index(row, Model::NameColumn).data().toString(), name);
        QCOMPARE(model.index(row, Model::NameColumn).data(Model::SortRole).toString(), name);
        QCOMPARE(model.index(row, Model::TypeColumn).data(), overview.index(row, 1).data());
        QCOMPARE(model.index(row, Model::LatestFirmwareColumn).data().toString(), QString::fromLatin1(it->latest));
        QCOMPARE(model.index(row, Model::DeviceFirmwareColumn).data().toString(),
                 rig.device(it.key())->firmwareVersion().toDisplayString());
        for (int c : {Model::DeviceFirmwareColumn, Model::LatestFirmwareColumn}) {
            QCOMPARE(model.index(row, c).data(Qt::ToolTipRole).toString(), QString::fromLatin1(it->updateTip));
            QCOMPARE(uploadModel.index(row, c).data(Qt::ToolTipRole).toString(), QString::fromLatin1(it->uploadTip));
            const QVariant foreground = model.index(row, c).data(Qt::ForegroundRole);
            // Validity is compared first: a row without a colour of its own must return nothing,
            // not some default colour.
            QCOMPARE(foreground.isValid(), it->colour.isValid());
            if (it->colour.isValid())
                QCOMPARE(foreground.value<QBrush>().color(), it->colour);
            // Versions sort by number, not by their text, in which 1.10 would come before 1.9.
            QCOMPARE(model.index(row, c).data(Model::SortRole).toUInt(),
                     model.index(row, c).data(Model::FirmwareVersionRole).value<Pxa::FirmwareVersionNumber>().toUInt32());
        }
        QCOMPARE(model.index(row, Model::StatusColumn).data().toString(), QStringLiteral("Ready"));
        // -1 says that there is no progress to show. During the update the value is 0 or more, and
        // afterwards it is -1 again.
        QCOMPARE(model.index(row, Model::StatusColumn).data(Model::ProgressRole).toInt(), -1);
        QVERIFY(!model.index(row, Model::StatusColumn).data(Qt::ToolTipRole).isValid());
        QCOMPARE(model.index(row, 3).data(Model::FwuStateRole).toInt(), int(Model::NoUpdate));
        QCOMPARE(model.index(row, 4).data(Model::DeviceRole).value<Pxa::DirectlyConnectedDevice *>(),
                 rig.device(it.key()));
        QCOMPARE(model.flags(model.index(row, 2)), Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // Name and type come from the overview and map in both directions. The firmware and status
        // columns are added by this model, so an index there has no source.
        QVERIFY(model.mapToSource(model.index(row, 1)) == overview.index(row, 1));
        QVERIFY(!model.mapToSource(model.index(row, 2)).isValid());
        QVERIFY(model.mapFromSource(overview.index(row, 0)) == model.index(row, 0));
    }
    QVERIFY(!model.isBusy());

    // An update makes every row unselectable at once.
    const int row = overview.rowOf(rig.device(2));
    QSignalSpy finished(&model, &Model::fwUpdateFinished);
    // An update is started by writing to the row under this role; the value carries nothing. The
    // checks that follow run before the event loop turns, so the state must change within this
    // call.
    QVERIFY(model.setData(model.index(row, 0), QVariant(), Model::StartFwuRole));
    QCOMPARE(model.index(row, 0).data(Model::FwuStateRole).toInt(), int(Model::Running));
    QVERIFY(model.isBusy());
    // The lock covers the rows that are not being updated as well, since a selection can't be
    // changed once a batch has begun.
    for (int r = 0; r < model.rowCount(); ++r)
        QCOMPARE(model.flags(model.index(r, 0)), Qt::ItemIsEnabled);
    QVERIFY(model.index(row, Model::StatusColumn).data(Model::ProgressRole).toDouble() >= 0.0);
    // Runs the event loop through the transfer, the device's offline spell and its return, because
    // the update counts as finished when the device is up again.
    QVERIFY(finished.wait(fwOverviewWait));
    QCOMPARE(model.index(row, 0).data(Model::FwuStateRole).toInt(), int(Model::Succeeded));
    QCOMPARE(model.index(row, Model::StatusColumn).data().toString(), QStringLiteral("Done"));
    QCOMPARE(model.index(row, Model::StatusColumn).data(Qt::ToolTipRole).toString(),
             QStringLiteral("Amp 2 is now up and running with the new firmware."));
    QCOMPARE(model.index(row, Model::StatusColumn).data(Model::ProgressRole).toInt(), -1);
    // Looks into the emulated device: it holds the complete file, wrapping included.
    QVERIFY(installed(rig, 2) == qoj(FirmwareA));
}

// Five devices of both protocol versions at once; the one that refuses its
// firmware fails alone and the report counts it.
void TestFirmwareOverview::batchUpdateOfFiveDevices()
{
    QVERIFY(repository({{QStringLiteral("fw-01-200-v1.3.0.0.sfwu"), qoj(FirmwareA)},
                        {QStringLiteral("fw-02-200-v1.4.0.0.sfwu"), qoj(FirmwareB)}}));
    // Amps 2 to 4 speak version 2 and are found by the device manager; amps
    // 5 and 6 are version-1 devices, which the device manager leaves alone:
    // their links hand them to the overview. Amp 3 refuses its firmware.
    EmulatedManagerRig rig(m_registry.get(), 3, [](int n, Pxa::DeviceData &data, Emu::EmulatedDevice *d) {
        // Amplifier 4 has vendor 2 and is due FirmwareB; amplifiers 2 and 3 have vendor 1 and are
        // due FirmwareA.
        data = deviceData(176, "1.2.0.0", n == 4 ? 2 : 1, n);
        goesOfflineLongEnough(d);
        d->updateBehaviour().refuseFirmware = n == 3;
        // A recognisable content, so that the refusing device can be shown to have kept what it
        // had.
        d->firmwareComponent(0).installedFirmware = "old";
    });
    LinkTimingGuard lenient(lenientTiming());
    DeviceOverviewModel overview(rig.manager.get(), m_registry.get(), m_repository.get(), m_window.get());
    QVERIFY(rig.waitForDevices(3, fwOverviewWait));
    QObject seenGone;
    for (int n : {2, 3, 4})
        returnOnceSeenGone(rig, n, &seenGone);
    // Held by pointer, so a link stays at its address when the vector grows; the overview and the
    // maps keep pointers to what belongs to it.
    std::vector<std::unique_ptr<Emu::EmulatedDeviceLink>> links;
    QMap<int, Pxa::Device *> devices;
    QMap<int, Emu::EmulatedDevice *> version1;
    for (int n : {5, 6}) {
        // The number n goes into the address and the set-up, which keeps the two links apart from
        // each other.
        links.push_back(std::make_unique<Emu::EmulatedDeviceLink>(
            0xF0A00000u + quint32(n), Emu::EmulatedDeviceLink::Setup{0, 20 + n}, lenientTiming()));
        Emu::EmulatedDeviceLink &link = *links.back();
        // The link takes its device offline as the device goes: no wait to notice.
        QVERIFY(link.emulated);
        link.emulated->firmwareComponent(0).installedFirmware = "old";
        QVERIFY(link.start());
        // The same data as for the rig's devices, with vendor 2 for amplifier 6, so this one is
        // due FirmwareB and amplifier 5 FirmwareA.
        QVERIFY(link.initDevice(deviceData(176, "1.2.0.0", n == 6 ? 2 : 1, n), 1));
        devices.insert(n, link.device);
        version1.insert(n, link.emulated);
        // Takes the place of the device manager's report. From here on the overview treats these
        // devices like the found ones.
        overview.onDeviceFound(link.device);
    }
    for (int n : {2, 3, 4})
        devices.insert(n, rig.device(n));
    QTRY_COMPARE(overview.rowCount(), 5);
    // The rig's devices are read through the rig, the devices of the two links directly.
    auto installedOn = [&](int n) {
        return version1.contains(n) ? version1.value(n)->firmwareComponent(0).installedFirmware : installed(rig, n);
    };

    BatchFwUpdateDialog dialog(&overview, m_repository.get(), m_window.get());
    QVERIFY(dialog.windowFlags() & Qt::Dialog);
    // The title bar offers no close button, so the ways out are the dialog's own buttons and
    // Escape, which the dialog can refuse.
    QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Update Firmware on Multiple Devices..."));
    dialog.show();
    auto *table = dialog.findChild<QTableView *>(QStringLiteral("devicesTable"));
    auto *count = dialog.findChild<QLabel *>(QStringLiteral("nDevicesLabel"));
    auto *okay = dialog.findChild<QPushButton *>(QStringLiteral("okayButton"));
    auto *report = dialog.findChild<QLabel *>(QStringLiteral("reportLabel"));
    QCOMPARE(table->model()->rowCount(), 5);
    QCOMPARE(count->text(), QStringLiteral("0 device(s) selected"));
    // Nothing is selected yet, and the start button stays off until something is.
    QVERIFY(!okay->isEnabled());
    SAVE_SCREENSHOT(&dialog, QStringLiteral("batchfwupdatedialog_selecting"));

    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("selectAllButton")), Qt::LeftButton);
    QCOMPARE(table->selectionModel()->selectedRows().size(), 5);
    QCOMPARE(count->text(), QStringLiteral("5 device(s) selected"));
    QVERIFY(okay->isEnabled());
    SAVE_SCREENSHOT(&dialog, QStringLiteral("batchfwupdatedialog_selected"));

    QTest::mouseClick(okay, Qt::LeftButton);
    QCOMPARE(report->text(), QStringLiteral("Updating firmware on 5 device(s). This may take a few minutes..."));
    // The running batch shows every device at once.
    QTRY_COMPARE(wholeRowsShown(table), 5);
    QVERIFY(report->isVisible());
    QVERIFY(!okay->isEnabled());
    QVERIFY(!dialog.findChild<QPushButton *>(QStringLiteral("cancelButton"))->isEnabled());
    QVERIFY(!count->isVisible());
    SAVE_SCREENSHOT(&dialog, QStringLiteral("batchfwupdatedialog_running"));
    // Escape while the updates run is refused; the updates go on.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(dialog.isVisible());
    // The prompter answers the message at once, so the dialog is free again and the batch can go
    // on.
    QCOMPARE(prompter().boxes.size(), 1);
    QCOMPARE(prompter().boxes.at(0).title, QStringLiteral("Firmware Update Running"));
    QCOMPARE(prompter().boxes.at(0).text, QStringLiteral("Firmware updates are still running and cannot be "
                                                         "interrupted. Please wait until they have finished."));

    auto *close = dialog.findChild<QPushButton *>(QStringLiteral("closeButton"));
    // The close button shows up when the last update has ended, successful or not, which makes it
    // the sign that the report is complete.
    QTRY_VERIFY_WITH_TIMEOUT(close->isVisible(), fwOverviewWait);
    // On a failure, the status and tooltip of the rows are printed, which tell the device and the
    // reason.
    QVERIFY2(report->text() == QStringLiteral("<b>Update failed on 1 of 5 devices:</b>"),
             qPrintable(statuses(dialog.overviewModel())));
    QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("errorIcon"))->isVisible());
    QCOMPARE(table->model()->rowCount(), 5);
    for (int n = 2; n <= 6; ++n) {
        // The same row number serves for the dialog's model, which lists the overview's devices in
        // the overview's order.
        const int row = overview.rowOf(devices.value(n));
        const QModelIndex status = dialog.overviewModel()->index(row, Model::StatusColumn);
        QCOMPARE(status.data().toString(), QString::fromLatin1(n == 3 ? "Failed" : "Done"));
        const QByteArray firmware = (n == 4 || n == 6) ? FirmwareB : FirmwareA;
        // A version-1 bootloader fetches the firmware proper, a version-2 device gets the file.
        const QByteArray expected = n == 3 ? QByteArray("old") : version1.contains(n) ? firmware : qoj(firmware);
        QVERIFY2(installedOn(n) == expected, qPrintable(QString::number(n)));
    }
    QCOMPARE(dialog.overviewModel()->index(overview.rowOf(devices.value(3)), Model::StatusColumn)
                 .data(Qt::ForegroundRole).value<QBrush>().color(),
             GlobalStyleParams::instance()->alertFontColor());
    SAVE_SCREENSHOT(&dialog, QStringLiteral("batchfwupdatedialog_report"));
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
}

// The upload dialog lists the devices that take the file's kind: a QOJ
// device takes a YEL file, a YEL device no QOJ file, a ZOR device neither.
void TestFirmwareOverview::batchUploadListsDevicesThatTakeTheFile()
{
    // An empty repository is enough, because the firmware comes from the uploader's file.
    QVERIFY(repository({}));
    EmulatedManagerRig rig(m_registry.get(), 3, [](int n, Pxa::DeviceData &data, Emu::EmulatedDevice *d) {
        // Amplifiers 2 and 3 have the same type and vendor; the installed firmware alone makes one
        // a QOJ and the other a YEL device. Amplifier 4 differs by its type.
        const char *firmware[] = {"1.2.0.0", "0.102.0.0", "1.2.0.0"};
        data = deviceData(n == 4 ? 31 : 176, firmware[n - 2], 1, n);
        goesOfflineLongEnough(d);
    });
    LinkTimingGuard lenient(lenientTiming());
    DeviceOverviewModel overview(rig.manager.get(), m_registry.get(), m_repository.get(), m_window.get());
    QTRY_COMPARE_WITH_TIMEOUT(overview.rowCount(), 3, fwOverviewWait);
    QObject seenGone;
    // Amplifier 4 is left out: it is offered neither file and so doesn't go offline.
    for (int n : {2, 3})
        returnOnceSeenGone(rig, n, &seenGone);

    auto names = [](const QAbstractItemModel *m) {
        QStringList list;
        for (int r = 0; r < m->rowCount(); ++r)
            list << m->index(r, 0).data().toString();
        // Sorted, because the devices may have been found in a different order.
        list.sort();
        return list;
    };
    {
        // In a block of its own, so this dialog is gone before the second one is built over the
        // same overview. It is not shown, as its list is filled on construction.
        BatchFwUploadDialog qojDialog(&overview, m_repository.get(),
                                      preparedUploader(QStringLiteral("qoj.sfwu"), qoj(FirmwareA)), m_window.get());
        QCOMPARE(names(qojDialog.findChild<QTableView *>(QStringLiteral("devicesTable"))->model()),
                 QStringList{"Amp 2"});
    }

    // The angle brackets in the name would be taken for markup in the rich text labels; the texts
    // expected below have them as &lt; and &gt;.
    BatchFwUploadDialog dialog(&overview, m_repository.get(),
                               preparedUploader(QStringLiteral("custom <1>.sfwu"), yel(FirmwareB)), m_window.get());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Upload Custom Firmware on Multiple Devices..."));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("instructionLabel"))->text(),
             QStringLiteral("\n<p>Before starting the update, please make sure that ...</p>\n<ul>\n<li>... your "
                            "computer is attached to a reliable power supply.</li>\n<li>... your computer is connected "
                            "to the devices via a reliable (wired)\n\tnetwork.</li>\n</ul>\n<p>The chosen firmware "
                            "<b>custom &lt;1&gt;.sfwu</b> can be uploaded to:</p>\n"));
    dialog.show();
    auto *table = dialog.findChild<QTableView *>(QStringLiteral("devicesTable"));
    QCOMPARE(names(table->model()), (QStringList{"Amp 2", "Amp 3"}));
    // The delivered firmware plays no part when a file of one's own is uploaded.
    QVERIFY(table->isColumnHidden(Model::LatestFirmwareColumn));
    QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("selectAllButton"))->text(), QStringLiteral("Select All"));
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("selectAllButton")), Qt::LeftButton);
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("nDevicesLabel"))->text(),
             QStringLiteral("2 device(s) selected"));
    SAVE_SCREENSHOT(&dialog, QStringLiteral("batchfwuploaddialog_selected"));
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("okayButton")), Qt::LeftButton);
    auto *report = dialog.findChild<QLabel *>(QStringLiteral("reportLabel"));
    QCOMPARE(report->text(),
             QStringLiteral("Uploading <b>custom &lt;1&gt;.sfwu</b> on 2 device(s). This may take a few minutes..."));
    auto *close = dialog.findChild<QPushButton *>(QStringLiteral("closeButton"));
    QTRY_VERIFY_WITH_TIMEOUT(close->isVisible(), fwOverviewWait);
    QVERIFY2(report->text() == QStringLiteral("Successfully uploaded <b>custom &lt;1&gt;.sfwu</b> on 2 device(s):"),
             qPrintable(statuses(dialog.overviewModel())));
    QVERIFY(!dialog.findChild<QLabel *>(QStringLiteral("errorIcon"))->isVisible());
    // Both devices hold the file with its wrapping. Amplifier 4 was not given a firmware at the
    // start, so an empty content shows that nothing was sent to it.
    QVERIFY(installed(rig, 2) == yel(FirmwareB));
    QVERIFY(installed(rig, 3) == yel(FirmwareB));
    QVERIFY(installed(rig, 4).isEmpty());
    SAVE_SCREENSHOT(&dialog, QStringLiteral("batchfwuploaddialog_report"));
}

// Updates that fail inside their start still end the batch with its report.
void TestFirmwareOverview::batchThatFailsAtOnceStillReports()
{
    QVERIFY(repository({}));
    // These devices need no offline spell, since no update gets as far as a transfer.
    EmulatedManagerRig rig(m_registry.get(), 2, [](int n, Pxa::DeviceData &data, Emu::EmulatedDevice *) {
        data = deviceData(176, "1.2.0.0", 1, n);
    });
    LinkTimingGuard lenient(lenientTiming());
    DeviceOverviewModel overview(rig.manager.get(), m_registry.get(), m_repository.get(), m_window.get());
    QVERIFY(rig.waitForDevices(2, fwOverviewWait));
    QTRY_COMPARE(overview.rowCount(), 2);
    // The file still exists here, so it is identified and both devices are listed; it disappears
    // after the selection has been made.
    Pxa::FirmwareUploader *uploader = preparedUploader(QStringLiteral("gone.sfwu"), qoj(FirmwareA));
    BatchFwUploadDialog dialog(&overview, m_repository.get(), uploader, m_window.get());
    dialog.show();
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("selectAllButton")), Qt::LeftButton);
    // The file goes before the start: each update fails as it starts.
    QVERIFY(QFile::remove(uploader->filePath()));
    // One announcement covers one message, so two are needed for two devices. An announced message
    // that doesn't come fails the test, which proves that both updates were tried.
    for (int i = 0; i < 2; ++i)
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^Firmware .*gone\\.sfwu could not be opened\\.$")));
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("okayButton")), Qt::LeftButton);
    // Checked without waiting: both failures are reported from within the start, so the batch is
    // over before the click returns. A dialog that began to wait after starting its updates would
    // hang in this case.
    QVERIFY(dialog.findChild<QPushButton *>(QStringLiteral("closeButton"))->isVisible());
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("reportLabel"))->text(),
             QStringLiteral("<b>Update failed on 2 of 2 devices:</b>"));
    // A failure at the start has a status of its own, different from the "Failed" of a device that
    // refuses its firmware.
    QCOMPARE(dialog.overviewModel()->index(0, Model::StatusColumn).data().toString(), QStringLiteral("Init Fail"));
    // With no update running, Escape closes the dialog and no message is shown, in contrast to the
    // running batch in batchUpdateOfFiveDevices().
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
    QVERIFY(prompter().boxes.isEmpty());
}

// Name, versions and status are visible at the dialog's default size, without
// horizontal scrolling, and the table shows many rows at once.
void TestFirmwareOverview::batchDialogsShowEveryColumnAndManyRows_data()
{
    // Both dialogs are tried with a list that may fit as a whole and with one that has to scroll
    // vertically.
    QTest::addColumn<bool>("upload");
    QTest::addColumn<int>("devices");
    QTest::newRow("update, 5 devices") << false << 5;
    QTest::newRow("update, 50 devices") << false << 50;
    QTest::newRow("upload, 5 devices") << true << 5;
    QTest::newRow("upload, 50 devices") << true << 50;
}

void TestFirmwareOverview::batchDialogsShowEveryColumnAndManyRows()
{
    QFETCH(bool, upload);
    QFETCH(int, devices);
    QVERIFY(repository({{QStringLiteral("fw-01-200-v1.3.0.0.sfwu"), qoj(FirmwareA)}}));
    EmulatedManagerRig rig(m_registry.get(), devices, [](int n, Pxa::DeviceData &data, Emu::EmulatedDevice *) {
        data = deviceData(176, "1.2.0.0", 1, n);
    });
    LinkTimingGuard lenient(lenientTiming());
    DeviceOverviewModel overview(rig.manager.get(), m_registry.get(), m_repository.get(), m_window.get());
    // With 50 devices the finding alone can take a while, hence the long bound.
    QTRY_COMPARE_WITH_TIMEOUT(overview.rowCount(), devices, fwOverviewWait);
    // Held by the common base class, so that the checks below are the same for both dialogs.
    std::unique_ptr<AbstractBatchFwDialog> dialog;
    if (upload)
        dialog = std::make_unique<BatchFwUploadDialog>(&overview, m_repository.get(),
                                                       preparedUploader(QStringLiteral("qoj.sfwu"), qoj(FirmwareA)),
                                                       m_window.get());
    else
        dialog = std::make_unique<BatchFwUpdateDialog>(&overview, m_repository.get(), m_window.get());
    dialog->show();
    // Column widths and row positions mean little before the window is laid out and on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    auto *table = dialog->findChild<QTableView *>(QStringLiteral("devicesTable"));
    QTRY_COMPARE(table->model()->rowCount(), devices);
    // Repeated until the columns have their final widths; if they don't get there, the text names
    // the columns at fault.
    QTRY_VERIFY2(columnsCutOff(table).isEmpty(), qPrintable(columnsCutOff(table)));
    // Even on the test's 800x600 screen, at least eight rows at once.
    QVERIFY2(wholeRowsShown(table) >= qMin(devices, 8), qPrintable(QString::number(wholeRowsShown(table))));
    // Needed in addition to columnsCutOff(), which skips hidden columns and would let a missing
    // status column pass.
    QVERIFY(!table->isColumnHidden(Model::StatusColumn));
    // The dialog and the number of devices go into the name, as in
    // "batchfwuploaddialog_50devices", so the four rows don't overwrite each other's picture.
    SAVE_SCREENSHOT(dialog.get(), QStringLiteral("%1_%2devices")
                                      .arg(upload ? QStringLiteral("batchfwuploaddialog")
                                                  : QStringLiteral("batchfwupdatedialog"))
                                      .arg(devices));
}

// Supplies main() for this test class; the generated code for its Q_OBJECT is included right
// after.
HALCYRA_WIDGET_TEST_MAIN(TestFirmwareOverview)
#include "tst_firmwareoverview.moc"
