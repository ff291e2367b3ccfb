/*
 * Drives the crossover preset browser, with its levels product line, speaker and preset, through
 * clicks on its lists, and compares the labels, stacked pages, actions and signals that result.
 * libraryDefinition() supplies three library presets to most cases. FinderRig adds a demo
 * amplifier with two stored presets and a facade over both sources, while one case answers the
 * list read from an emulated amplifier instead. The cases share the registry, which initTestCase()
 * must build before any rig or library definition is made, and the clipboard, which cleanup()
 * empties after each case.
 */
#include <QAction>
#include <QClipboard>
#include <QLabel>
#include <QLayout>
#include <QListView>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest/QtTest>

#include <atomic>
#include <memory>

#include "common/style/applicationstyle.h"
#include "controller/finder/xoverpresetfinderdevice.h"
#include "controller/finder/xoverpresetfinderfile.h"
#include "controller/finder/xoverpresetfinderlib.h"
#include "pxa/devices/presetlistsyncer.h"
#include "pxa/devices/presetlistsynceramp2.h"
#include "pxa/request/submitpresetrequest.h"
#include "pxl/core/metatypes.h"
#include "pxl/definitions/dsdddfacadebuiltinlib.h"
#include "pxl/definitions/dsdddfacadesma2.h"
#include "pxl/definitions/speakerlibrary.h"
#include "pxl/deviceinfo/devicetexts.h"
#include "pxl/libraries/xoverpresetindex.h"
#include "pxl/libraries/xoverpresetlistmodel.h"
#include "pxl/libraries/xoverpresetmimedata.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/routing/xoverpresetinfofrompreset.h"
#include "support/amp2rigs.h"
#include "support/requestoutcome.h"
#include "support/screenshots.h"
#include "support/xoverpresetfixture.h"
#include "support/widgettestmain.h"

using namespace TarnixCon;
using Info = Pxa::XoverPresetInfoList::Info;
using Key = Pxa::XoverPresetInfoList::Key;
using Index = Pxa::PresetInfoList::Index;

// QSignalSpy keeps signal arguments as QVariant, and the Key column of the data table is stored as
// one too, so these types must be known to the meta-type system. The macro specialises a template
// in the global namespace and therefore has to stand outside the test's own namespace.
Q_DECLARE_METATYPE(QVector<Info>)
Q_DECLARE_METATYPE(Key)
Q_DECLARE_METATYPE(const Pxl::XoverPresetMimeData *)

namespace XoverPresetFinderTest {

namespace {

template<typename T>
T *child(QWidget *parent, const char *name)
{
    T *widget = parent->findChild<T *>(QString::fromLatin1(name));
    if (!widget)
        qWarning("no child %s", name);
    return widget;
}

// The row of the list whose label is the text; -1 when none.
int rowOf(QListView *list, const QString &label)
{
    const QAbstractItemModel *model = list->model();
    // Rows are counted below the view's root index, not at the top of the model, because a list
    // may show only one branch of the tree. A row number therefore means something only together
    // with the current root of the same list.
    for (int r = 0; r < model->rowCount(list->rootIndex()); ++r) {
        if (model->index(r, 0, list->rootIndex()).data(Pxl::XoverPresetListModel::LabelRole).toString() == label)
            return r;
    }
    return -1;
}

// Collects the labels in row order, so a comparison with the result checks the sorting as well as
// the content. A list without rows gives an empty result.
QStringList labelsOf(QListView *list)
{
    QStringList labels;
    const QAbstractItemModel *model = list->model();
    for (int r = 0; r < model->rowCount(list->rootIndex()); ++r)
        labels << model->index(r, 0, list->rootIndex()).data(Pxl::XoverPresetListModel::LabelRole).toString();
    return labels;
}

// Clicks the entry with the label, as a user would.
bool clickEntry(QListView *list, const QString &label, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const int row = rowOf(list, label);
    // A missing label is reported to the caller, whose QVERIFY then fails at the click itself
    // rather than at some later comparison.
    if (row < 0)
        return false;
    const QModelIndex index = list->model()->index(row, 0, list->rootIndex());
    // The entry has to be scrolled into view first: the rectangle of a row outside the viewport
    // would put the click where no entry receives it. The click goes to the viewport because
    // visualRect() is in viewport coordinates.
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, list->visualRect(index).center());
    return true;
}

// Lets pending layout requests run, so that a screenshot shows the texts in
// the space they get.
void settle(QWidget *widget)
{
    // A null receiver means the events of all objects, but only layout requests are delivered;
    // other posted events stay queued. The widget's own layout is then activated at once instead
    // of on a later pass of the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (widget->layout())
        widget->layout()->activate();
}

QString headOf(XoverPresetFinder &finder)
{
    return finder.ui().detailsLabelHead->text();
}

// Returns the text as it was set, markup included, so expected values have to contain the tags and
// the escaped characters.
QString bodyOf(XoverPresetFinder &finder)
{
    return finder.ui().detailsLabelBody->text();
}

// The library's presets: "m.L"/"S"/"P1" (the one the device holds too) and
// "m.K"/"T"/"Q" and "R", stored at rows 0 to 2.
Pxl::SpeakerLibrary::Definition libraryDefinition(const Pxl::DCRUniversal &registry, int sampleRateOfR = 1)
{
    auto store = QSharedPointer<MemoryPresetDb>::create(QStringLiteral("Library model"));
    auto q = crossoverPreset(registry, QStringLiteral("m.K"), QStringLiteral("T"), QStringLiteral("Q"), {3, 7});
    const Pxa::TIAddr meta{"device", "speaker-meta"};
    // The description must be written before the preset is moved into the store below, since q no
    // longer holds it afterwards. The angle brackets are there for the escaping check in
    // libraryPresetShowsItsStoredDetails().
    q->item(meta.child("description"))->setValue(QStringLiteral("Two-way <top> box"));
    // Row 1 matches storeRow(1) of Q in the list below. P1 and R are list entries without a stored
    // preset, so Q is the one whose details can be read from the store.
    store->put(1, std::move(q));
    Pxl::SpeakerLibrary::Definition d;
    d.id = QStringLiteral("generic.preset_lib");
    // Each entry names its store row, and these numbers reappear when presets are copied: R and Q
    // give "2, 1". The sample rate code of R is the one a caller can vary; Q stays at 1.
    d.xoverPresetInfoList = xoverList({xoverInfo("m.L", "S", "P1", storeRow(0)),
                                       xoverInfo("m.K", "T", "Q", storeRow(1), 1, {3, 7}),
                                       xoverInfo("m.K", "T", "R", storeRow(2), sampleRateOfR, {2})});
    d.xoverPresetIndex = QSharedPointer<Pxl::XoverPresetIndex>::create();
    d.presetStore = store;
    return d;
}

// A demo amplifier holding the crossover presets "m.L"/"S"/"P1" and "P2"
// in slots 1 and 2, its facade with the library, and the device finder.
struct FinderRig
{
    // The order of the members matters: they are destroyed in reverse, so the finder and the
    // facade go before the library and the amplifier, to which the facade was given plain
    // pointers.
    DemoAmp2 amp;
    Pxl::SpeakerLibrary library;
    QSharedPointer<Pxl::DsdDddFacadeSma2> facade;
    std::unique_ptr<XoverPresetFinderDevice> finder;

    explicit FinderRig(Pxl::DCRUniversal *registry) : amp(registry, nullptr)
    {
        // If the amplifier did not get in step, the finder stays null and showsDevicePresets()
        // returns false, which ends the test before anything dereferences it.
        if (!amp.inStep())
            return;
        // store() waits for each submission, so both have ended or timed out before the crossover
        // list is demanded from the manager below.
        store(*registry, QStringLiteral("P1"), Index(1, false, 0));
        store(*registry, QStringLiteral("P2"), Index(2, false, 0));
        library.installDefinition(libraryDefinition(*registry));
        facade = Pxl::makeSma2Facade(amp.manager.get(), &library);
        amp.manager->addCategoryDemand({Pxl::AbstractSyncManager::XoverPresetList});
        finder = std::make_unique<XoverPresetFinderDevice>(facade);
        finder->resize(900, 420);
        finder->show();
    }

    // Submits one preset for the slot and runs the event loop until the request has finished or
    // failed, for at most five seconds. A failure only warns here; the test stops later because
    // showsDevicePresets() does not find two presets on the device.
    void store(const Pxl::DCRUniversal &registry, const QString &presetId, const Index &slot)
    {
        const auto preset = crossoverPreset(registry, QStringLiteral("m.L"), QStringLiteral("S"), presetId);
        Outcome o;
        watch(amp.device->presetListSyncer->submitPresetAt(preset.get(), slot, false), o);
        if (!QTest::qWaitFor([&o] { return o.finished + o.failed > 0; }, 5000) || o.failed)
            qWarning("storing %s failed", qPrintable(presetId));
    }

    bool showsDevicePresets() const
    {
        // Both counts are 2 for different reasons: the model has the product lines m.L and m.K,
        // the device has the presets P1 and P2. The library alone already supplies both lines, so
        // the second condition is needed to know that the device's list has arrived.
        return finder && QTest::qWaitFor([this] { return facade->xoverPresetListModel()->rowCount() == 2
                                                       && amp.manager->syncer()->xoverPresetInfoList().presetCount() == 2; },
                                         5000);
    }
};

} // namespace

// QtTest runs the private slots as test functions, so a new case must be declared there to be
// executed. A slot with the suffix _data supplies the rows for the function of the same name.
class TestXoverPresetFinder : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void browsesProductLineSpeakerAndPreset();
    void libraryPresetShowsItsStoredDetails();
    void removesPresetsFromTheDevice();
    void removesFromAnEmulatedDevice();
    void pasteFollowsTheClipboard();
    void multipleSelectionsCountTheirPresets();
    void selectPresetKey_data();
    void selectPresetKey();
    void unsupportedSampleRateIsNamed();
    void worksWithoutASource();

private:
    // Built once and lent to the rigs and library definitions, which are locals of the test
    // functions and so are gone before the registry is destroyed.
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
};

void TestXoverPresetFinder::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    // Signal arguments of these types can be recorded by a QSignalSpy only if they are registered
    // at run time, so this comes before any test function creates a spy.
    qRegisterMetaType<QVector<Info>>();
    qRegisterMetaType<const Pxl::XoverPresetMimeData *>();
    Pxl::registerMetaTypes();
    initApplicationStyle(QString());
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax"));
}

void TestXoverPresetFinder::cleanup()
{
    // The clipboard outlives a test function. pasteFollowsTheClipboard() starts by expecting a
    // disabled paste action, which presets left there by another case would upset.
    QGuiApplication::clipboard()->clear();
}

void TestXoverPresetFinder::browsesProductLineSpeakerAndPreset()
{
    FinderRig rig(m_registry.get());
    QVERIFY(rig.showsDevicePresets());
    XoverPresetFinder &finder = *rig.finder;
    const XoverPresetFinder::Ui &ui = finder.ui();
    // What the device holds comes first.
    QCOMPARE(labelsOf(ui.listProdLine), (QStringList{"Line m.L", "Line m.K"}));
    // Without a selected product line there is no speaker list to show, so the stack is on its
    // empty page. The preset stack follows the same rule one level below.
    QCOMPARE(ui.speakerStack->currentWidget(), ui.ssPageEmpty);
    QCOMPARE(headOf(finder), QStringLiteral("No preset selected"));
    settle(&finder);
    SAVE_SCREENSHOT(&finder, QStringLiteral("xoverpresetfinder_device_empty"));

    QVERIFY(clickEntry(ui.listProdLine, QStringLiteral("Line m.L")));
    QCOMPARE(ui.speakerStack->currentWidget(), ui.ssPageList);
    QCOMPARE(ui.presetStack->currentWidget(), ui.psPageEmpty);
    QCOMPARE(headOf(finder), QStringLiteral("Line m.L"));
    QCOMPARE(bodyOf(finder), QStringLiteral("Product line with 1 speaker(s)"));
    QCOMPARE(labelsOf(ui.listSpeaker), QStringList{"Speaker S"});

    QVERIFY(clickEntry(ui.listSpeaker, QStringLiteral("Speaker S")));
    QCOMPARE(ui.presetStack->currentWidget(), ui.psPageList);
    // P1 is held by the device and by the library but counts once: P1 and P2 from the device plus
    // P1 from the library make 2 presets, not 3.
    QCOMPARE(bodyOf(finder), QStringLiteral("2 preset(s) available for this speaker"));
    QCOMPARE(labelsOf(ui.listPreset), (QStringList{"Preset P1", "Preset P2"}));

    // Created after the first two clicks, so the count below covers the click on the preset alone.
    QSignalSpy selections(&finder, &XoverPresetFinder::selectionChanged);
    QVERIFY(clickEntry(ui.listPreset, QStringLiteral("Preset P1")));
    QCOMPARE(selections.count(), 1);
    QCOMPARE(headOf(finder), QStringLiteral("Speaker S (Preset P1)"));
    // A key is written from the inside out, as preset, speaker, product line, which is the reverse
    // of the order of browsing.
    QCOMPARE(finder.selectedPresetKey(), (Key{"P1", "S", "m.L"}));
    // P1 is on the device and in the library; the device's own copy has no store.
    QVERIFY(ui.devStatusLabel->isVisible());
    QCOMPARE(ui.devStatusLabel->text(), QStringLiteral("installed on device"));
    QCOMPARE(ui.libStatusLabel->text(), QStringLiteral("found in local library"));
    const int code = Pxl::xoverPresetSampleRateCode(finder.currentPresetIndex());
    QCOMPARE(code, 1);
    // The default preset has the output categories 1 and 2, which become the two list items, and
    // sample rate code 1 is shown as 48 kHz. The closing paragraph is empty because there is no
    // description; a preset read from a store has its description there.
    QCOMPARE(bodyOf(finder), QStringLiteral("<b>Samplerate: 48 kHz</b><br/><br/><b>2 way(s):</b>")
                                 + QStringLiteral("<ol><li>%1</li><li>%2</li></ol><p></p>")
                                       .arg(Pxl::outputCategoryName(1), Pxl::outputCategoryName(2)));
    // Only the list with the innermost selection counts as active. Once a preset is selected, the
    // product line list keeps its selection but is marked inactive.
    QVERIFY(!ui.listPreset->property("inactive").toBool());
    QVERIFY(ui.listProdLine->property("inactive").toBool());
    settle(&finder);
    SAVE_SCREENSHOT(&finder, QStringLiteral("xoverpresetfinder_device_preset"));

    // P2 is on the device only.
    QVERIFY(clickEntry(ui.listPreset, QStringLiteral("Preset P2")));
    QCOMPARE(ui.libStatusLabel->text(), QStringLiteral("not found in local library"));
}

void TestXoverPresetFinder::libraryPresetShowsItsStoredDetails()
{
    FinderRig rig(m_registry.get());
    QVERIFY(rig.showsDevicePresets());
    XoverPresetFinder &finder = *rig.finder;
    const XoverPresetFinder::Ui &ui = finder.ui();
    QVERIFY(clickEntry(ui.listProdLine, QStringLiteral("Line m.K")));
    QVERIFY(clickEntry(ui.listSpeaker, QStringLiteral("Speaker T")));
    QVERIFY(clickEntry(ui.listPreset, QStringLiteral("Preset Q")));
    QCOMPARE(ui.devStatusLabel->text(), QStringLiteral("not installed on device"));
    QCOMPARE(ui.libStatusLabel->text(), QStringLiteral("found in local library"));
    // Only presets on the device can be removed from it.
    QVERIFY(!rig.finder->removeAction()->isEnabled());
    // Q has data in the store, so its body begins with bandwidth and latency, where the device's
    // P1 shows a sample rate. The two ways come from its output categories 3 and 7.
    const QString body = bodyOf(finder);
    QVERIFY2(body.startsWith(QStringLiteral("<b>Nominal Bandwidth: ")), qPrintable(body));
    QVERIFY2(body.contains(QStringLiteral("<b>Nominal Latency: ")), qPrintable(body));
    QVERIFY2(body.contains(QStringLiteral("<b>2 way(s):</b>")), qPrintable(body));
    // The description comes from a file: it is escaped.
    QVERIFY2(body.endsWith(QStringLiteral("<p>Two-way &lt;top&gt; box</p>")), qPrintable(body));
    settle(&finder);
    SAVE_SCREENSHOT(&finder, QStringLiteral("xoverpresetfinder_device_librarypreset"));
}

void TestXoverPresetFinder::removesPresetsFromTheDevice()
{
    FinderRig rig(m_registry.get());
    QVERIFY(rig.showsDevicePresets());
    XoverPresetFinderDevice &finder = *rig.finder;
    const XoverPresetFinder::Ui &ui = finder.ui();
    // The device removes what the finder asks for.
    connect(&finder, &XoverPresetFinderDevice::deleteRequested, rig.amp.manager.get(), [&rig](const QVector<Info> &infos) {
        // The finder itself only emits the request; this handler turns each entry into its slot
        // for the manager. It relies on the signal carrying device entries, because
        // std::get<Index> throws if a variant holds another kind of location.
        QList<Index> deviceSlots;
        for (const Info &info : infos)
            deviceSlots << std::get<Index>(info.location);
        rig.amp.manager->eraseXoverPresets(deviceSlots, {}, {});
    });
    QSignalSpy requests(&finder, &XoverPresetFinderDevice::deleteRequested);

    QVERIFY(clickEntry(ui.listProdLine, QStringLiteral("Line m.L")));
    // A product line that contains device presets is enough to enable removal. The selection is
    // narrowed to P2 below so that the request holds exactly one preset.
    QVERIFY(finder.removeAction()->isEnabled());
    QVERIFY(clickEntry(ui.listSpeaker, QStringLiteral("Speaker S")));
    QVERIFY(clickEntry(ui.listPreset, QStringLiteral("Preset P2")));
    QVERIFY(finder.removeAction()->isEnabled());
    finder.removeAction()->trigger();
    QCOMPARE(requests.count(), 1);
    const auto infos = requests.first().first().value<QVector<Info>>();
    QCOMPARE(infos.size(), 1);
    QCOMPARE(infos.first().key(), (Key{"P2", "S", "m.L"}));

    // The device's new list resets the lists: nothing is selected any more.
    QTRY_COMPARE_WITH_TIMEOUT(rig.amp.manager->syncer()->xoverPresetInfoList().presetCount(), 1, 5000);
    // The views follow the device's list through the event loop, so this check has to wait. Once
    // the speaker page is empty, the reset has happened and the next two checks can be immediate.
    QTRY_COMPARE(ui.speakerStack->currentWidget(), ui.ssPageEmpty);
    QCOMPARE(ui.presetStack->currentWidget(), ui.psPageEmpty);
    QVERIFY(!ui.listProdLine->selectionModel()->hasSelection());
    // The line and the speaker are still listed because P1 remains, so browsing down again shows
    // that only P2 has gone.
    QVERIFY(clickEntry(ui.listProdLine, QStringLiteral("Line m.L")));
    QVERIFY(clickEntry(ui.listSpeaker, QStringLiteral("Speaker S")));
    QCOMPARE(labelsOf(ui.listPreset), QStringList{"Preset P1"});
}

void TestXoverPresetFinder::removesFromAnEmulatedDevice()
{
    // Switches the emulated device's answer from one preset to none. It is declared before the rig
    // because the read callback refers to it, and it is atomic so that the callback may run on
    // another thread.
    std::atomic<bool> erased{false};
    const auto p1 = crossoverPreset(*m_registry, QStringLiteral("m.L"), QStringLiteral("S"), QStringLiteral("P1"));
    // The answer consists of four zero bytes followed by one record, here P1 in slot 3. The four
    // bytes alone stand for an empty list, which is what the device returns after the removal.
    const QByteArray held = QByteArray(4, '\0') + Pxl::xoverPresetInfoRecord(*p1, Index(3, false, 0));
    EmulatedAmp2 rig(m_registry.get(), nullptr, [&erased, held](Emu::EmulatedDevice &device) {
        // The crossover list read: type 3 with selector bytes 0x20 and 0x01.
        device.setReadDataSource(0x03, [&erased, held](const QByteArray &command) -> std::optional<QByteArray> {
            // The length test must come first: bytes 12 and 13 exist only in a command of at least
            // 14 bytes. Other reads of this type get no value from here.
            if (command.size() < 14 || quint8(command.at(12)) != 0x20 || quint8(command.at(13)) != 0x01)
                return std::nullopt;
            return erased ? QByteArray(4, '\0') : held;
        });
    });
    QVERIFY(rig.inStep());
    // The library is left empty so that the lists show device presets only. Otherwise the product
    // line could stay after the removal, and the row count would not reach 0.
    Pxl::SpeakerLibrary library;
    const auto facade = Pxl::makeSma2Facade(rig.manager.get(), &library);
    rig.manager->addCategoryDemand({Pxl::AbstractSyncManager::XoverPresetList});
    XoverPresetFinderDevice finder(facade);
    finder.resize(900, 420);
    finder.show();
    QTRY_COMPARE_WITH_TIMEOUT(labelsOf(finder.ui().listProdLine), QStringList{"Line m.L"}, 10000);

    QVERIFY(clickEntry(finder.ui().listProdLine, QStringLiteral("Line m.L")));
    QVERIFY(clickEntry(finder.ui().listSpeaker, QStringLiteral("Speaker S")));
    QVERIFY(clickEntry(finder.ui().listPreset, QStringLiteral("Preset P1")));
    QCOMPARE(finder.ui().devStatusLabel->text(), QStringLiteral("installed on device"));
    QCOMPARE(finder.ui().libStatusLabel->text(), QStringLiteral("not found in local library"));
    settle(&finder);
    SAVE_SCREENSHOT(&finder, QStringLiteral("xoverpresetfinder_emulated"));

    bool done = false;
    connect(&finder, &XoverPresetFinderDevice::deleteRequested, &finder, [&](const QVector<Info> &infos) {
        // On a mismatch QCOMPARE returns from this lambda only, not from the test. Nothing is then
        // erased, done stays false, and the wait below fails.
        QCOMPARE(std::get<Index>(infos.first().location), Index(3, false, 0));
        // Set before the erase is requested, so that a list read triggered by it already gets the
        // empty answer. The other way round, the finder could be given P1 again.
        erased = true;
        rig.manager->eraseXoverPresets({std::get<Index>(infos.first().location)}, [&done] { done = true; }, {});
    });
    finder.removeAction()->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(finder.ui().listProdLine->model()->rowCount(), 0, 10000);
    QCOMPARE(headOf(finder), QStringLiteral("No speaker presets available"));
}

void TestXoverPresetFinder::pasteFollowsTheClipboard()
{
    FinderRig rig(m_registry.get());
    QVERIFY(rig.showsDevicePresets());
    XoverPresetFinderDevice &device = *rig.finder;
    QVERIFY(!device.pasteAction()->isEnabled());
    QCOMPARE(device.actions().size(), 3);
    QCOMPARE(device.actions().at(0)->text(), QStringLiteral("Paste Presets"));
    QVERIFY(device.actions().at(1)->isSeparator());
    QCOMPARE(device.actions().at(2)->text(), QStringLiteral("Remove from Device"));

    // The local library, where presets are copied from.
    const auto libraryFacade = Pxl::makeBuiltInLibFacade(&rig.library);
    // The store has to be set on the model for copying to work;
    // multipleSelectionsCountTheirPresets() shows that without it the copy action leaves the
    // clipboard as it is.
    libraryFacade->xoverPresetListModel()->setPresetStore(rig.library.presetStore(QStringLiteral("generic.preset_lib")));
    XoverPresetFinderFile file(libraryFacade);
    file.resize(900, 420);
    file.show();
    QVERIFY(!file.copyAction()->isEnabled());
    QVERIFY(clickEntry(file.ui().listProdLine, QStringLiteral("Line m.K")));
    QVERIFY(clickEntry(file.ui().listSpeaker, QStringLiteral("Speaker T")));
    // R is clicked before Q on purpose. R is in store row 2 and Q in row 1, so selection order
    // gives "2, 1" in the payload's text, while list order would give "1, 2".
    QVERIFY(clickEntry(file.ui().listPreset, QStringLiteral("Preset R")));
    QVERIFY(clickEntry(file.ui().listPreset, QStringLiteral("Preset Q"), Qt::ControlModifier));
    QVERIFY(file.copyAction()->isEnabled());
    QCOMPARE(headOf(file), QStringLiteral("2 preset(s) selected"));
    settle(&file);
    SAVE_SCREENSHOT(&file, QStringLiteral("xoverpresetfinder_file_twopresets"));
    // The rows travel in selection order.
    file.copyAction()->trigger();

    // The clipboard's change may reach the finder only through the event loop, so the test waits
    // instead of checking at once. The same holds for the plain text below.
    QTRY_VERIFY(device.pasteAction()->isEnabled());
    QSignalSpy uploads(&device, &XoverPresetFinderDevice::uploadRequested);
    device.pasteAction()->trigger();
    QCOMPARE(uploads.count(), 1);
    const auto *payload = uploads.first().first().value<const Pxl::XoverPresetMimeData *>();
    // value() gives a null pointer if the argument is of another type, so this check has to come
    // before the payload is used.
    QVERIFY(payload);
    QCOMPARE(payload->text(), QStringLiteral("<Xover-Presets \"Library model\": 2, 1>"));
    QVERIFY(payload->acceptsDevice(rig.amp.device.get()));

    // Plain text carries no presets, so replacing the clipboard's content has to disable the paste
    // action again.
    QGuiApplication::clipboard()->setText(QStringLiteral("plain"));
    QTRY_VERIFY(!device.pasteAction()->isEnabled());
}

void TestXoverPresetFinder::multipleSelectionsCountTheirPresets()
{
    Pxl::SpeakerLibrary library;
    library.installDefinition(libraryDefinition(*m_registry));
    const auto facade = Pxl::makeBuiltInLibFacade(&library);
    XoverPresetFinderFile finder(facade);
    finder.resize(900, 420);
    finder.show();
    const XoverPresetFinder::Ui &ui = finder.ui();
    QVERIFY(clickEntry(ui.listProdLine, QStringLiteral("Line m.L")));
    QVERIFY(clickEntry(ui.listProdLine, QStringLiteral("Line m.K"), Qt::ControlModifier));
    // Two product lines: no speaker list, and the presets below both counted.
    QCOMPARE(ui.speakerStack->currentWidget(), ui.ssPageEmpty);
    // The total covers all presets below the selected lines: P1 in m.L plus Q and R in m.K make 3.
    QCOMPARE(headOf(finder), QStringLiteral("2 product line(s) selected<br/>(containing 3 preset(s))"));
    QVERIFY(!ui.devStatusLabel->isVisible());
    settle(&finder);
    SAVE_SCREENSHOT(&finder, QStringLiteral("xoverpresetfinder_file_twolines"));
    // Without a store nothing can be copied.
    QVERIFY(finder.copyAction()->isEnabled());
    // A known text serves as a marker: if it is still there after the copy action, nothing was
    // written to the clipboard. The action is enabled by the selection alone, whether or not a
    // store is set.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    finder.copyAction()->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));

    // A click without a modifier replaces the selection of two lines by one, which brings the
    // speaker list back.
    QVERIFY(clickEntry(ui.listProdLine, QStringLiteral("Line m.K")));
    QVERIFY(clickEntry(ui.listSpeaker, QStringLiteral("Speaker T")));
    QCOMPARE(headOf(finder), QStringLiteral("Speaker T"));
}

void TestXoverPresetFinder::selectPresetKey_data()
{
    QTest::addColumn<Key>("key");
    QTest::addColumn<QStringList>("selected"); // labels in product line, speaker and preset list
    QTest::addColumn<QString>("head");
    QTest::newRow("preset") << Key{"R", "T", "m.K"} << QStringList{"Line m.K", "Speaker T", "Preset R"}
                            << QStringLiteral("Speaker T (Preset R)");
    // The key is followed from the product line downwards and the selection stops where it no
    // longer matches. For X, the line m.K and the speaker T are found, so two lists have a
    // selection and the head names the speaker.
    QTest::newRow("unknown preset of a known speaker")
        << Key{"X", "T", "m.K"} << QStringList{"Line m.K", "Speaker T"} << QStringLiteral("Speaker T");
    // Nothing matches even at the first level, so the result is an empty selection and not the one
    // made before.
    QTest::newRow("unknown product line") << Key{"R", "T", "m.X"} << QStringList{} << QStringLiteral("No preset selected");
}

void TestXoverPresetFinder::selectPresetKey()
{
    QFETCH(Key, key);
    QFETCH(QStringList, selected);
    QFETCH(QString, head);
    Pxl::SpeakerLibrary library;
    library.installDefinition(libraryDefinition(*m_registry));
    XoverPresetFinderLib finder(Pxl::makeBuiltInLibFacade(&library));
    finder.resize(900, 420);
    finder.show();
    // Something else was selected before.
    QVERIFY(clickEntry(finder.ui().listProdLine, QStringLiteral("Line m.L")));
    // The spy starts after the preparing click. selectPresetKey() may change up to three lists but
    // must announce this with a single signal.
    QSignalSpy selections(&finder, &XoverPresetFinder::selectionChanged);
    finder.selectPresetKey(key);
    QCOMPARE(selections.count(), 1);
    QStringList labels;
    // Going through the lists from the outside in gives the labels in the order used by the data
    // rows; a list without a selection adds nothing.
    for (QListView *list : {finder.ui().listProdLine, finder.ui().listSpeaker, finder.ui().listPreset}) {
        for (const QModelIndex &index : list->selectionModel()->selectedIndexes())
            labels << index.data(Pxl::XoverPresetListModel::LabelRole).toString();
    }
    QCOMPARE(labels, selected);
    QCOMPARE(headOf(finder), head);
    // Three selected labels mean that the key was followed down to a preset. With fewer, there is
    // no current preset and the index must be invalid.
    QCOMPARE(finder.currentPresetIndex().isValid(), selected.size() == 3);
}

void TestXoverPresetFinder::unsupportedSampleRateIsNamed()
{
    Pxl::SpeakerLibrary library;
    // Gives R the sample rate code 7, which has no supported rate, so the body shows the number
    // itself. The other presets keep theirs.
    library.installDefinition(libraryDefinition(*m_registry, 7));
    XoverPresetFinderLib finder(Pxl::makeBuiltInLibFacade(&library));
    finder.show();
    finder.selectPresetKey(Key{"R", "T", "m.K"});
    QVERIFY2(bodyOf(finder).startsWith(QStringLiteral("<b>Samplerate: Unsupported (7)</b><br/>")),
             qPrintable(bodyOf(finder)));
    // Filtering by a sample rate keeps only what has it.
    finder.setSampleRateFilter(7);
    QCOMPARE(labelsOf(finder.ui().listProdLine), QStringList{"Line m.K"});
}

void TestXoverPresetFinder::worksWithoutASource()
{
    // A controller whose facade could not be built hands in none.
    XoverPresetFinderDevice finder(QSharedPointer<Pxl::DsdDddFacade>{});
    finder.show();
    // The list must have a model even without a facade, since its row count is read here directly.
    QCOMPARE(finder.ui().listProdLine->model()->rowCount(), 0);
    // Selecting a key with no source has to be harmless. The head keeps the text for a finder
    // without presets, which differs from "No preset selected", the text used when there are
    // presets to choose from.
    finder.selectPresetKey(Key{"P", "S", "m.L"});
    QCOMPARE(headOf(finder), QStringLiteral("No speaker presets available"));
    QVERIFY(!finder.removeAction()->isEnabled());
}

} // namespace XoverPresetFinderTest

using XoverPresetFinderTest::TestXoverPresetFinder;

// The test class is declared in a .cpp file, so the output of moc has to be included here for its
// Q_OBJECT code to be compiled.
HALCYRA_WIDGET_TEST_MAIN(TestXoverPresetFinder)
#include "tst_xoverpresetfinder.moc"
