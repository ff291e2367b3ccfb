/*
 * Drives the add-channel wizards, the routing page, the preset browser and the deletion dialog
 * with simulated clicks, keys and drops, then checks the amplifier preset that results. Builder
 * functions shape a starting preset, and small readers turn a preset back into plain lists of
 * output references, mutes and names to compare. A test of a whole wizard first waits until its
 * rig is ready, then picks line, speaker and preset in that order, moves to the routing page and
 * finishes or cancels. The live preset is expected to stay as it was until Finish. All tests share
 * one registry, which initTestCase() has to create first.
 */
#include <QAbstractItemModel>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMessageBox>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QAction>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QWizard>
#include <QtTest/QtTest>

#include "common/editors/colourbutton.h"
#include "common/style/applicationstyle.h"
#include "common/styleparams/globalstyleparams.h"
#include "controller/inputmix/inputmixmodel.h"
#include "controller/inputmix/inputmixwidget.h"
#include "controller/outputs/outputconfigurationmodel.h"
#include "controller/outputs/outputconfigurationwidget.h"
#include "controller/routing/routingtableroles.h"
#include "controller/finder/xoverpresetfinderdevice.h"
#include "controller/finder/xoverpresetfinderfile.h"
#include "controller/finder/xoverpresetfinderlib.h"
#include "controller/wizard/addchannelwizarddirect.h"
#include "controller/wizard/addchannelwizardorv.h"
#include "controller/wizard/confirmdeletexoversdialog.h"
#include "controller/wizard/dddbrowser.h"
#include "controller/wizard/wizardpagepreset.h"
#include "controller/wizard/wizardpagerouting.h"
#include "pxa/preset/dpreset.h"
#include "pxl/db/dbmanager.h"
#include "pxl/libraries/xoverpresetindex.h"
#include "pxl/libraries/xoverpresetmimedata.h"
#include "pxl/sync/presetprovidersma2.h"
#include "pxl/upload/xoverpresethelpers.h"
#include "support/crossoverddd.h"
#include "support/demopresets.h"
#include "support/presetlibfiles.h"
#include "pxa/presetlist/xoverpresetinfoprovider.h"
#include "pxa/repo/presetfunctions.h"
#include "pxa/request/submitpresetrequest.h"
#include "pxl/core/metatypes.h"
#include "pxl/definitions/dsdddfacadebuiltinlib.h"
#include "pxl/definitions/dsdddfacadesma2.h"
#include "pxl/definitions/speakerlibrary.h"
#include "pxl/libraries/xoverpresetlistmodel.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/routing/xoverpresetinfofrompreset.h"
#include "pxl/rules/presetaddresses.h"
#include "support/amp2rigs.h"
#include "support/recordingprompter.h"
#include "support/screenfitrow.h"
#include "support/screenshots.h"
#include "support/xoverpresetfixture.h"
#include "support/widgettestmain.h"

namespace WizardTest {

using namespace TarnixCon;
using Pxa::TIAddr;
using Info = Pxa::XoverPresetInfoList::Info;
using Key = Pxa::XoverPresetInfoList::Key;

namespace {

// Ids are the lower-cased names, while the display names keep their spelling: "Vela" with "K2" and
// "Wide" gives the ids "vela", "k2" and "wide". The ways are channel category numbers, one for
// each output the speaker needs.
Info speakerEntry(const QString &line, const QString &speaker, const QString &preset, const QVector<int> &ways)
{
    // Fields not set here keep the defaults of Info.
    Info info;
    info.productLineId = line.toLower();
    info.productLineName = line;
    info.speakerComponentId = speaker.toLower();
    info.speakerComponentName = speaker;
    info.presetId = preset.toLower();
    info.presetDisplayName = preset;
    info.presetName = preset;
    info.channelCategories = ways;
    return info;
}

// Speaker presets of one product line "Vela": "K2" (LF, HF) and "S18" (SUB).
class Speakers : public Pxa::XoverPresetInfoProvider
{
public:
    // A linear search by key. An unknown key gives a default-constructed entry, so a caller
    // recognises a miss by its empty fields and not by an error.
    Info xoverPresetInfo(const Key &key) const override
    {
        for (const Info &info : entries())
            if (info.key() == key)
                return info;
        return Info();
    }
    // The order matters: mainAndNewChannel() takes entry 0 as the two-way K2 and entry 1 as the
    // one-way S18, and deleteConfirmationTexts() expects K2 in the first row.
    static QVector<Info> entries()
    {
        return {speakerEntry(QStringLiteral("Vela"), QStringLiteral("K2"), QStringLiteral("Wide"), {3, 7}),
                speakerEntry(QStringLiteral("Vela"), QStringLiteral("S18"), QStringLiteral("Cardioid"), {2})};
    }
};

// The output number counts from zero, so output 2 here is the one the user sees as output 3.
TIAddr outputItem(int output, const char *tag)
{
    return Pxl::outputAddr(output).child(QString::fromLatin1(tag));
}

// Gives, for each output in order, the index of the input channel it plays, with 255 for an output
// that has none. {0, 0, 1, 255} therefore means channel 0 on outputs 1 and 2, channel 1 on output
// 3 and output 4 free.
QList<int> refsOf(const Pxa::DPreset &p)
{
    QList<int> values;
    for (int o = 0; o < Pxl::outputCount(p); ++o)
        values << p.value(outputItem(o, "input-ref")).toInt();
    return values;
}

// One flag per output, in the same order as refsOf(), so the two lists can be read side by side.
QList<bool> mutesOf(const Pxa::DPreset &p)
{
    QList<bool> values;
    for (int o = 0; o < Pxl::outputCount(p); ++o)
        values << p.value(outputItem(o, "mute")).toBool();
    return values;
}

// One name per input channel in the order of the preset. Its length is the number of channels,
// which tests use to see whether unused channels were removed.
QStringList namesOf(const Pxa::DPreset &p)
{
    QStringList names;
    for (int i = 0; i < Pxl::inputCount(p); ++i)
        names << p.value(Pxa::inputAddress(i).child("name")).toString();
    return names;
}

// Channel 0 "Main" (K2) on outputs 3 and 4, channel 1 the one being set up
// (S18) on none; outputs 1 and 2 are free and unmuted.
std::unique_ptr<Pxa::DPreset> mainAndNewChannel(const Pxl::DCRUniversal &registry)
{
    // The shaping function runs on the preset before it is handed out, so the caller owns a
    // finished preset that no device knows about.
    return shapedAmp2Preset(registry, [](Pxa::DPreset &p) {
        // Leaves exactly two channels. The tests compare the whole list of names, so further
        // channels would show up there.
        p.setChildCount(TIAddr{"device"}, QStringLiteral("input"), 2);
        p.setValue(Pxa::inputAddress(0).child("name"), QStringLiteral("Main"));
        // The reference is the key of an entry the Speakers provider knows. The routing page gets
        // that same provider and can thus look up the name and the ways of both channels.
        Pxl::setSpeakerPresetRef(p, Pxa::inputAddress(0).child("speaker-preset-ref"),
                                 Speakers::entries().at(0).key());
        Pxl::setSpeakerPresetRef(p, Pxa::inputAddress(1).child("speaker-preset-ref"),
                                 Speakers::entries().at(1).key());
        // The name an existing channel has to keep. For a new channel the page is expected to
        // replace it with one made from the speaker.
        p.setValue(Pxa::inputAddress(1).child("name"), QStringLiteral("Old"));
        // Analog 1 and 2.
        p.setValue(Pxa::inputAddress(0).child("inputtype"), 3);
        // A different input for each channel, so that the two can be told apart by it.
        p.setValue(Pxa::inputAddress(1).child("inputtype"), 4);
        // Index is the output, value the channel: outputs 1 and 2 are free (255), outputs 3 and 4
        // play channel 0.
        const QList<int> refs{255, 255, 0, 0};
        for (int o = 0; o < refs.size(); ++o) {
            p.setValue(outputItem(o, "input-ref"), refs.at(o));
            // K2 has two ways, so its outputs need different way numbers: output 3 plays way 0 and
            // output 4 way 1.
            p.setValue(outputItem(o, "speaker-component-channel-id"), o == 3 ? 1 : 0);
            // All outputs start unmuted, so a muted output found later must have been muted by the
            // page.
            p.setValue(outputItem(o, "mute"), false);
        }
    });
}

using Index = Pxa::PresetInfoList::Index;

// Has to stand before the two keys: objects at namespace scope in one file are initialised in the
// order of their definition, and both keys copy this string.
const QString LineId = QStringLiteral("vela");
// A key is written as preset, speaker, product line, the reverse of the order in which the finder
// asks for them.
const Key K2Key{QStringLiteral("wide"), QStringLiteral("K2"), LineId};
const Key S18Key{QStringLiteral("cardioid"), QStringLiteral("S18"), LineId};

// The crossover presets the amplifiers hold: "K2"/"wide" (LF, HF) in slot 1
// and "S18"/"cardioid" (SUB) in slot 2.
std::unique_ptr<Pxa::DPreset> k2Preset(const Pxl::DCRUniversal &registry)
{
    // The ids must match K2Key, because mainOnly() refers to this preset by that key. The two
    // categories give the speaker two ways and so two outputs.
    return crossoverPreset(registry, LineId, QStringLiteral("K2"), QStringLiteral("wide"), {3, 7});
}
std::unique_ptr<Pxa::DPreset> s18Preset(const Pxl::DCRUniversal &registry)
{
    // One category means one way, so a channel with this preset takes a single output.
    return crossoverPreset(registry, LineId, QStringLiteral("S18"), QStringLiteral("cardioid"), {2});
}

// "Main" (K2) on outputs 1 and 2; the other three channels unused.
Amp2PresetShaping mainOnly()
{
    // Returns the function instead of a preset, because the rigs apply it while they build their
    // amplifier. It captures nothing and can be used for any number of rigs.
    return [](Pxa::DPreset &p) {
        p.setValue(Pxa::inputAddress(0).child("name"), QStringLiteral("Main"));
        Pxl::setSpeakerPresetRef(p, Pxa::inputAddress(0).child("speaker-preset-ref"), K2Key);
        // Channels 1 to 3 exist, but no output refers to them. That is what makes them unused and
        // lets the wizard drop them.
        const QList<int> refs{0, 0, 255, 255};
        for (int o = 0; o < refs.size(); ++o) {
            p.setValue(outputItem(o, "input-ref"), refs.at(o));
            // Output 1 plays way 0 of K2 and output 2 way 1. The other two outputs are free, so
            // their way number has no meaning.
            p.setValue(outputItem(o, "speaker-component-channel-id"), o == 1 ? 1 : 0);
            p.setValue(outputItem(o, "mute"), false);
        }
        // All four inputs get the same type, so a type other than 3 found later was set by the
        // wizard.
        for (int i = 0; i < 4; ++i)
            p.setValue(Pxa::inputAddress(i).child("inputtype"), 3); // Analog 1
    };
}

// Searches by the label role and not by the displayed text. Gives the first matching row, or -1
// when the list has no such label.
int rowOf(QListView *list, const QString &label)
{
    // Rows are counted beneath the root index of the list, since a list may show one branch of a
    // tree model instead of its top level.
    const QAbstractItemModel *model = list->model();
    for (int r = 0; r < model->rowCount(list->rootIndex()); ++r)
        if (model->index(r, 0, list->rootIndex()).data(Pxl::XoverPresetListModel::LabelRole).toString() == label)
            return r;
    return -1;
}

// True means that the entry was found and clicked, not that it became selected. Without the label
// nothing is clicked, and the QVERIFY around the call fails.
bool clickEntry(QListView *list, const QString &label)
{
    const int row = rowOf(list, label);
    if (row < 0)
        return false;
    const QModelIndex index = list->model()->index(row, 0, list->rootIndex());
    // Has to come before visualRect(): that rectangle is in viewport coordinates, and for an entry
    // scrolled out of view its centre would lie outside the viewport and the click would miss.
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    return true;
}

// Picks line, speaker and preset in the finder, as a user would.
bool choose(XoverPresetFinder *finder, const QString &speaker, const QString &preset)
{
    // The order follows the finder, where a speaker is looked up after its line was clicked and a
    // preset after its speaker. The && chain stops at the first label it does not find. The line
    // is fixed to "vela", so presets of other lines need their own clickEntry() calls.
    return clickEntry(finder->ui().listProdLine, QStringLiteral("Line vela"))
        && clickEntry(finder->ui().listSpeaker, QStringLiteral("Speaker ") + speaker)
        && clickEntry(finder->ui().listPreset, QStringLiteral("Preset ") + preset);
}

// Row is the channel and column the output or input, both from zero. Unlike clickEntry() it does
// not scroll, so the cell must be in view already.
void click(QTableView *view, int row, int column)
{
    const QPoint centre = view->visualRect(view->model()->index(row, column)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre);
}

// A real mouse click, so a disabled button ignores it. The test then notices at its next check of
// the page or of the result.
void clickButton(QWizard *wizard, QWizard::WizardButton which)
{
    QTest::mouseClick(wizard->button(which), Qt::LeftButton);
}

// A demo amplifier that holds the K2 and S18 crossover presets, with
// its preset-library facade (an empty local library).
struct WizardRig
{
    // Members are destroyed in reverse order: the rig lets go of the facade first, then of the
    // library and the amplifier that the facade was made from. Keep the facade last.
    DemoAmp2 amp;
    Pxl::SpeakerLibrary library;
    QSharedPointer<Pxl::DsdDddFacadeSma2> facade;

    // Leaves the facade null when the amplifier does not come into step. ready() then gives false,
    // so tests have to check it before they use the facade.
    WizardRig(Pxl::DCRUniversal *registry, const Amp2PresetShaping &shaping) : amp(registry, shaping)
    {
        if (!amp.inStep())
            return;
        // The two presets go into slots 1 and 2, one after the other, as each store() waits for
        // its request.
        store(*k2Preset(*registry), Index(1, false, 0));
        store(*s18Preset(*registry), Index(2, false, 0));
        facade = Pxl::makeSma2Facade(amp.manager.get(), &library);
        // Asks the manager for the category of the crossover preset list, whose arrival ready()
        // waits for.
        amp.manager->addCategoryDemand({Pxl::AbstractSyncManager::XoverPresetList});
    }

    // Makes an asynchronous submit look synchronous by running the event loop until the request
    // reports that it finished, for up to 5 seconds.
    void store(const Pxa::DPreset &preset, const Index &slot)
    {
        bool done = false;
        Pxa::AbstractRequest *request = amp.device->presetListSyncer->submitPresetAt(&preset, slot, false);
        QObject::connect(request, &Pxa::AbstractRequest::finished, [&done] { done = true; });
        // A timeout only warns, since a constructor has no test result to set. The missing preset
        // still stops the test, because ready() then does not reach a count of 2.
        if (!QTest::qWaitFor([&done] { return done; }, 5000))
            qWarning("storing a crossover preset failed");
    }

    // What the sync manager currently believes the device holds. It changes only as the event loop
    // runs, so tests poll it after an upload or a deletion.
    int devicePresetCount() const { return amp.manager->syncer()->xoverPresetInfoList().presetCount(); }

    bool ready() const
    {
        // Both sides must have arrived: the two presets in the list of the device, and one
        // top-level row in the model of the facade. It is one row and not two because K2 and S18
        // belong to the same product line. A library with a further line would add a row, so call
        // this before installing one.
        return facade && QTest::qWaitFor([this] { return devicePresetCount() == 2
                                                      && facade->xoverPresetListModel()->rowCount() == 1; },
                                         5000);
    }
};

// The pages of the add-channel wizard, the wizard on demo and emulated
// amplifiers, and the confirmation before speaker presets are deleted.
class TestWizard : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase() once before the other slots, and feeds a test from the slot with
    // the same name plus _data. A pair has to be renamed together, or the test runs without its
    // rows.
    void initTestCase();
    void deleteConfirmationTexts_data();
    void deleteConfirmationTexts();
    void deleteConfirmationDeletesOnlyOnAcceptance_data();
    void deleteConfirmationDeletesOnlyOnAcceptance();
    void routingPageSetsUpTheChannel_data();
    void routingPageSetsUpTheChannel();
    void routingPageFollowsTheNameAndAsksForAnotherPreset();
    void addChannelThroughBothPages();
    void changeSpeakerPresetOfAnExistingChannel();
    void cancelChangesNothing();
    void copiedChannelTakesTheSourcesSettings();
    void lostDeviceClosesTheWizard_data();
    void lostDeviceClosesTheWizard();
    void removingPresetsAsksFirst_data();
    void removingPresetsAsksFirst();
    void finishReachesAnEmulatedDevice();
    void browserOverALiveAmplifier();
    void browserOverTheLocalLibrary();
    void dragsTheWizardTakes_data();
    void dragsTheWizardTakes();
    void droppedFilesAndPresetsReachTheDevice();
    void unusableDroppedFilesAreRefused_data();
    void unusableDroppedFilesAreRefused();
    void libraryPresetIsUploadedOnFinish();
    void scenarioWizardSaysWhereItsPresetsComeFrom_data();
    void scenarioWizardSaysWhereItsPresetsComeFrom();
    void deviceWithoutPresetsSaysWhereTheyComeFrom();
    void scenarioWizardFitsTheScreen_data();
    void scenarioWizardFitsTheScreen();
    void controllerWizardFitsTheScreen_data();
    void controllerWizardFitsTheScreen();

private:
    // A definition "tops" of type 176 with the crossover presets p1 and p2.
    QString writeTopsDdd(const QString &folder) const
    {
        // Gives the path of the written file, which callers check for being empty before they go
        // on. The type 176 is the one the demo amplifier accepts; unusableDroppedFilesAreRefused()
        // writes 177 to be turned away.
        return HalcyraTest::writeCrossoverDdd(*m_registry, folder, QStringLiteral("tops"), 176, 4,
                                              {QStringLiteral("p1"), QStringLiteral("p2")});
    }
    // A wizard adding a new channel, opened over the shown parent.
    AddChannelWizardDirect *openNewChannelWizard(WizardRig &rig, QWidget *parent) const
    {
        // The wizard becomes a child of the parent, so it goes with it if a test ends early.
        // Callers keep the result in a QPointer, because the wizard deletes itself once it is
        // closed.
        auto *wizard = new AddChannelWizardDirect(rig.amp.manager.get(), ChannelSources::NewChannel{}, rig.facade,
                                                  m_registry.get(), parent);
        // The parent is shown first, so that the wizard opens over a visible window.
        parent->show();
        wizard->open();
        return wizard;
    }

    // Filled by initTestCase() and then shared by all tests, which pass it on as a plain pointer.
    // It must outlive each rig and wizard, and does so as a member of the test object.
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    // Handed by address to the routing pages that are tested without a wizard of their own. It has
    // no state, so the tests cannot influence each other through it.
    Speakers m_speakers;
};

} // namespace

void TestWizard::initTestCase()
{
    // Silences debug output only. Info messages still come through, and
    // lostDeviceClosesTheWizard() depends on one.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    // Signal arguments of custom types have to be registered before a queued connection or a
    // QSignalSpy can carry them, so this comes before any rig is built.
    Pxl::registerMetaTypes();
    qRegisterMetaType<Qt::Orientation>();
    initApplicationStyle(QString());
    // The registry reads its definitions from the resources built into the program, so the tests
    // need no installed files.
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax"));
}

void TestWizard::deleteConfirmationTexts_data()
{
    // The wording depends on how many of the presets are missing from the local library: with none
    // missing the dialog says "Remove", with all missing it says "Delete" in singular or plural,
    // and with some missing it adds how many, "One of them" or a number. Each row picks one of
    // these cases.
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("notInLibrary");
    QTest::addColumn<QString>("text");

    // The device name contains angle brackets on purpose, to show that they reach the label
    // unchanged.
    QTest::newRow("one, in the library") << 1 << 0 << "Remove the following preset(s) from Stage <Left>?";
    QTest::newRow("two, in the library") << 2 << 0 << "Remove the following preset(s) from Stage <Left>?";
    QTest::newRow("one, not in the library")
        << 1 << 1
        << "Delete the following preset from Stage <Left>? It is not found in the local library and can only be "
           "restored with the proper file.";
    QTest::newRow("two, none in the library")
        << 2 << 2
        << "Delete the following presets from Stage <Left>? They are not found in the local library and can only be "
           "restored with the proper file.";
    QTest::newRow("two, one not in the library")
        << 2 << 1
        << "Delete the following presets from Stage <Left>? One of them is not found in the local library and can "
           "only be restored with the proper file.";
    QTest::newRow("three, two not in the library")
        << 3 << 2
        << "Delete the following presets from Stage <Left>? 2 of them are not found in the local library and can "
           "only be restored with the proper file.";
}

void TestWizard::deleteConfirmationTexts()
{
    QFETCH(int, count);
    QFETCH(int, notInLibrary);
    QFETCH(QString, text);

    // The first two entries come from the provider. For i = 2 value() falls back to a third one,
    // whose speaker name looks like markup.
    QVector<Info> entries;
    for (int i = 0; i < count; ++i)
        entries << Speakers::entries().value(i, speakerEntry("Vela", "<b>X</b>", "Narrow", {8}));
    // The presets count as not in use here; the warning for used ones has its own test.
    ConfirmDeleteXoversDialog dialog(entries, QStringLiteral("Stage <Left>"), false, notInLibrary);
    auto *explanation = dialog.findChild<QLabel *>(QStringLiteral("explanation"));
    QVERIFY(explanation);
    QCOMPARE(explanation->text(), text);
    // The device name is shown as it is, never as markup.
    QCOMPARE(explanation->textFormat(), Qt::PlainText);

    // One row per preset, with the names escaped.
    auto *list = dialog.findChild<QListView *>(QStringLiteral("listView"));
    // The rows are rich text, built from line, speaker and preset, so here the names need
    // escaping, unlike the plain text label above.
    QCOMPARE(list->model()->rowCount(), count);
    QCOMPARE(list->model()->index(0, 0).data().toString(), QStringLiteral("Vela<br/><b>K2</b><br/><i>Wide</i>"));
    // Only a list of three reaches the fallback entry. Its "<b>X</b>" has to appear as text inside
    // the bold tag of the row itself.
    if (count == 3)
        QCOMPARE(list->model()->index(2, 0).data().toString(),
                 QStringLiteral("Vela<br/><b>&lt;b&gt;X&lt;/b&gt;</b><br/><i>Narrow</i>"));
}

void TestWizard::deleteConfirmationDeletesOnlyOnAcceptance_data()
{
    // Covers both answers, and the use warning both shown and hidden. The button is given by
    // object name, so a row can choose which one is clicked.
    QTest::addColumn<bool>("inUse");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("result");

    QTest::newRow("in use, delete") << true << "deleteButton" << int(QDialog::Accepted);
    QTest::newRow("in use, cancel") << true << "cancelButton" << int(QDialog::Rejected);
    QTest::newRow("unused, delete") << false << "deleteButton" << int(QDialog::Accepted);
}

void TestWizard::deleteConfirmationDeletesOnlyOnAcceptance()
{
    QFETCH(bool, inUse);
    QFETCH(QString, button);
    QFETCH(int, result);

    // One of the two presets is said to be missing from the library. That affects the explanation,
    // which this test does not look at.
    ConfirmDeleteXoversDialog dialog(Speakers::entries(), QStringLiteral("Stage Left"), inUse, 1);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Delete Speaker Presets?"));
    QSignalSpy finished(&dialog, &QDialog::finished);
    // open() returns at once, unlike exec(), so the test can go on to click.
    dialog.open();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *warning = dialog.findChild<QLabel *>(QStringLiteral("useWarningLabel"));
    // isVisible() is true only for a widget whose window is shown, so this check has to come after
    // the wait above.
    QCOMPARE(warning->isVisible(), inUse);
    QCOMPARE(warning->text(), QStringLiteral("WARNING: Some of the presets are currently in use."));
    QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("deleteButton"))->text(), QStringLiteral("Delete"));
    // One row takes the picture, so that the other rows do not write the same file again.
    if (inUse && result == int(QDialog::Accepted))
        SAVE_SCREENSHOT(&dialog, QStringLiteral("wizard_confirmdeletexovers"));

    QTest::mouseClick(dialog.findChild<QPushButton *>(button), Qt::LeftButton);
    // The click is delivered synchronously and the dialog has closed by now, so no waiting is
    // needed. Exactly one signal means that a single click closed it once.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(dialog.result(), result);
}

void TestWizard::routingPageSetsUpTheChannel_data()
{
    // The same page serves both cases. A new channel gets a name made from its speaker, "My " plus
    // "S18", and a colour, while an existing channel keeps the name "Old".
    QTest::addColumn<bool>("isNewChannel");
    QTest::addColumn<QString>("name");

    QTest::newRow("new channel") << true << "My S18";
    QTest::newRow("existing channel") << false << "Old";
}

void TestWizard::routingPageSetsUpTheChannel()
{
    QFETCH(bool, isNewChannel);
    QFETCH(QString, name);

    // The page edits this preset in place, so it has to be declared before the wizard in order to
    // outlive it. The checks below read the preset directly for the same reason.
    std::unique_ptr<Pxa::DPreset> preset = mainAndNewChannel(*m_registry);
    QWizard wizard;
    // The page starts on channel 1, which no output plays yet. The wizard takes ownership through
    // addPage().
    auto *page = new WizardPageRouting(preset.get(), Pxa::inputAddress(1), &m_speakers, isNewChannel, false);
    wizard.addPage(page);
    wizard.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wizard));

    // The channel takes the first free outputs for its one way, muted.
    QCOMPARE(refsOf(*preset), (QList<int>{1, 255, 0, 0}));
    // S18 needs one output. Output 1 is the first free one, so it alone gets reference 1 and is
    // muted; the outputs of Main stay untouched.
    QCOMPARE(mutesOf(*preset), (QList<bool>{true, false, false, false}));
    QCOMPARE(preset->value(Pxa::inputAddress(1).child("name")).toString(), name);
    QCOMPARE(page->findChild<QLineEdit *>(QStringLiteral("nameEdit"))->text(), name);
    // The colour cycle is indexed by the channel, here 1. For an existing channel no colour is
    // expected, so none is checked.
    if (isNewChannel)
        QCOMPARE(preset->value(Pxa::inputAddress(1).child("colour")).value<QColor>().rgb(),
                 GlobalStyleParams::instance()->colourCycleColour(1).rgb());
    QCOMPARE(page->findChild<QLabel *>(QStringLiteral("presetNameLabel"))->text(),
             QStringLiteral("S18 (Cardioid)"));
    QCOMPARE(page->title(), QStringLiteral("Please configure your inputs and outputs"));

    // Both tables show the channel on its output.
    const QAbstractItemModel *outputs = page->outputConfigurationWidget()->model();
    // Rows are channels and columns are outputs. The cell for channel 1 on output 1 names the way
    // it plays, SUB, from the single category of S18.
    QCOMPARE(outputs->index(1, 0).data().toString(), QStringLiteral("SUB"));
    // This list is for display and counts outputs from 1, whereas the column above counts from 0.
    QCOMPARE(page->inputMixWidget()->model()->headerData(1, Qt::Vertical, OutputListRole).toString(),
             QStringLiteral("1"));
    QVERIFY(page->isComplete());

    // Putting the channel on output 4, which Main holds, is a conflict: not complete.
    QSignalSpy complete(page, &QWizardPage::completeChanged);
    // Column 3 is output 4. The click moves the channel instead of adding an output, as it has
    // only one way to place.
    QTableView *table = page->outputConfigurationWidget()->tableView();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(outputs->index(1, 3)).center());
    QVERIFY(complete.count() > 0);
    QVERIFY(!page->isComplete());
    // QWizard asks isComplete() again when the page emits completeChanged, so the button follows
    // the page only because of that signal.
    QVERIFY(!wizard.button(QWizard::FinishButton)->isEnabled());
    // Back on output 2.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(outputs->index(1, 1)).center());
    QVERIFY(page->isComplete());
    QVERIFY(wizard.button(QWizard::FinishButton)->isEnabled());

    // Finish writes the page and puts the channels in output order.
    const TIAddr address = page->acceptChannel();
    // The returned address can differ from the one the page was made with. The channel sits on
    // output 2 and Main on outputs 3 and 4, so the channel moves from index 1 to index 0.
    QCOMPARE(address, Pxa::inputAddress(0));
    QCOMPARE(namesOf(*preset), (QStringList{name, QStringLiteral("Main")}));
    // Read against the new order: output 1 was given up, output 2 plays channel 0 (the one set
    // up), and outputs 3 and 4 play Main, which is now channel 1.
    QCOMPARE(refsOf(*preset), (QList<int>{255, 0, 1, 1}));
}

void TestWizard::routingPageFollowsTheNameAndAsksForAnotherPreset()
{
    std::unique_ptr<Pxa::DPreset> preset = mainAndNewChannel(*m_registry);
    QWizard wizard;
    // The page is tested without the add-channel wizard around it, so whatever happens here is
    // done by the page alone.
    auto *page = new WizardPageRouting(preset.get(), Pxa::inputAddress(1), &m_speakers, true, false);
    wizard.addPage(page);
    wizard.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wizard));
    SAVE_SCREENSHOT(&wizard, QStringLiteral("wizard_routingpage_alone"));

    auto *nameEdit = page->findChild<QLineEdit *>(QStringLiteral("nameEdit"));
    // Selects the generated name, so that the typed text replaces it instead of being added to it.
    nameEdit->selectAll();
    QTest::keyClicks(nameEdit, QStringLiteral("Flown"));
    // The name is in the preset right after typing, without Finish or a change of focus. Both
    // tables have to show it too, since they name their rows after the channels.
    QCOMPARE(preset->value(Pxa::inputAddress(1).child("name")).toString(), QStringLiteral("Flown"));
    QCOMPARE(page->outputConfigurationWidget()->model()->headerData(1, Qt::Vertical).toString(),
             QStringLiteral("Flown"));
    QCOMPARE(page->inputMixWidget()->model()->headerData(1, Qt::Vertical).toString(), QStringLiteral("Flown"));

    // The page does not leave by itself: it emits a signal, and whoever holds it decides what to
    // do. changeSpeakerPresetOfAnExistingChannel() shows the wizard going back in answer.
    QSignalSpy change(page, &WizardPageRouting::presetChangeRequested);
    auto *changeButton = page->findChild<QPushButton *>(QStringLiteral("changePresetButton"));
    QCOMPARE(changeButton->text(), QStringLiteral("Change"));
    QTest::mouseClick(changeButton, Qt::LeftButton);
    QCOMPARE(change.count(), 1);
}

void TestWizard::addChannelThroughBothPages()
{
    // Message boxes are recorded instead of shown, so an unexpected one cannot block the test and
    // can be checked for at the end.
    RecordingPrompterGuard prompter;
    WizardRig rig(m_registry.get(), mainOnly());
    QVERIFY(rig.ready());

    // The wizard deletes itself after closing, so it is held in a QPointer, which turns null at
    // that moment and lets the test wait for it.
    QPointer<AddChannelWizardDirect> wizard(new AddChannelWizardDirect(
        rig.amp.manager.get(), ChannelSources::NewChannel{}, rig.facade, m_registry.get()));
    // The spy keeps its count after the wizard is gone, but has to be connected while the wizard
    // still exists.
    QSignalSpy accepted(wizard.data(), &QDialog::accepted);
    wizard->open();
    QVERIFY(QTest::qWaitForWindowExposed(wizard.data()));
    QCOMPARE(wizard->windowTitle(), QStringLiteral("Add Channel..."));
    QCOMPARE(wizard->button(QWizard::FinishButton)->text(), QStringLiteral("Create Channel"));
    QCOMPARE(wizard->currentPage(), wizard->presetPage());
    QCOMPARE(wizard->presetPage()->title(), QStringLiteral("Please select speaker preset"));

    // Next waits for a preset: a product line or a speaker is not enough.
    XoverPresetFinder *finder = wizard->finder();
    // Checked after each click of the way, since a finder that treats a selected line or speaker
    // as a choice would enable the button too early.
    QVERIFY(!wizard->button(QWizard::NextButton)->isEnabled());
    QVERIFY(clickEntry(finder->ui().listProdLine, QStringLiteral("Line vela")));
    QVERIFY(!wizard->button(QWizard::NextButton)->isEnabled());
    QVERIFY(clickEntry(finder->ui().listSpeaker, QStringLiteral("Speaker S18")));
    QVERIFY(!wizard->button(QWizard::NextButton)->isEnabled());
    QVERIFY(clickEntry(finder->ui().listPreset, QStringLiteral("Preset cardioid")));
    QVERIFY(wizard->button(QWizard::NextButton)->isEnabled());
    SAVE_SCREENSHOT(wizard.data(), QStringLiteral("wizard_presetpage"));

    clickButton(wizard, QWizard::NextButton);
    QCOMPARE(wizard->currentPage(), wizard->routingPage());
    WizardPageRouting *page = wizard->routingPage();
    auto *nameEdit = page->findChild<QLineEdit *>(QStringLiteral("nameEdit"));
    // The preset has no display name of its own here, so the labels are built from its ids:
    // "Speaker " plus "S18", and "My " in front for the channel.
    QCOMPARE(nameEdit->text(), QStringLiteral("My Speaker S18"));
    QCOMPARE(page->findChild<QLabel *>(QStringLiteral("presetNameLabel"))->text(),
             QStringLiteral("Speaker S18 (Preset cardioid)"));
    // The unused channels are gone; the new one follows Main on the first free output.
    QCOMPARE(page->outputConfigurationWidget()->outputLists(), (QVector<QVector<int>>{{0, 1}, {2}}));

    // Analog 2 feeds the channel; it is called "Sub Left".
    click(page->inputMixWidget()->tableView(), 1, 1);
    // The click above set row 1, the new channel, to column 1, the second analog input. The
    // generated name is then replaced by typing over it.
    nameEdit->selectAll();
    QTest::keyClicks(nameEdit, QStringLiteral("Sub Left"));
    SAVE_SCREENSHOT(wizard.data(), QStringLiteral("wizard_routingpage"));
    // Nothing reaches the device before Finish.
    QCOMPARE(namesOf(*rig.amp.live).size(), 4);

    clickButton(wizard, QWizard::FinishButton);
    // Accepting happens within the click. Only the deletion of the wizard waits for the event
    // loop, which is why the next check polls.
    QCOMPARE(accepted.count(), 1);
    QTRY_VERIFY(wizard.isNull());

    const Pxa::DPreset &live = *rig.amp.live;
    // Four channels have become two: the unused ones were removed along with the change, in the
    // same Finish.
    QCOMPARE(namesOf(live), (QStringList{"Main", "Sub Left"}));
    // Main keeps outputs 1 and 2, the new channel takes output 3, and output 4 stays free.
    QCOMPARE(refsOf(live), (QList<int>{0, 0, 1, 255}));
    QCOMPARE(Pxl::speakerPresetKey(live.item(Pxa::inputAddress(1).child("speaker-preset-ref"))), S18Key);
    QCOMPARE(live.value(Pxa::inputAddress(1).child("inputtype")).toInt(), 4); // Analog 2
    // A new channel starts with three bands, all on.
    QCOMPARE(live.childCount(Pxa::inputAddress(1), QStringLiteral("eq")), 3);
    // The frequencies are rounded before the comparison, because the preset gives them as
    // floating-point numbers that need not be whole.
    QList<int> frequencies;
    for (int b = 0; b < 3; ++b) {
        frequencies << qRound(live.value(Pxa::inputAddress(1).child("eq", b).child("frequency")).toDouble());
        QVERIFY(live.value(Pxa::inputAddress(1).child("eq", b).child("active")).toBool());
    }
    QCOMPARE(frequencies, (QList<int>{200, 1000, 5000}));
    // The output the channel took starts muted.
    QCOMPARE(mutesOf(live), (QList<bool>{false, false, true, false}));

    // And the device runs it.
    QVERIFY(rig.amp.inStep());
    // The demo device has a live preset of its own, separate from the one on the controller side.
    // It follows with a delay, so the check polls.
    QTRY_COMPARE(namesOf(*rig.amp.amp()->livePreset()), (QStringList{"Main", "Sub Left"}));
    // A successful Finish must pass without any message box.
    QVERIFY(prompter->boxes.isEmpty());
}

void TestWizard::changeSpeakerPresetOfAnExistingChannel()
{
    WizardRig rig(m_registry.get(), mainOnly());
    QVERIFY(rig.ready());

    // The wizard is given the address of an existing channel, so it starts from the name, preset
    // and outputs of that channel instead of adding one.
    QPointer<AddChannelWizardDirect> wizard(new AddChannelWizardDirect(
        rig.amp.manager.get(), ChannelSources::ExistingChannel{Pxa::inputAddress(0)}, rig.facade, m_registry.get()));
    wizard->open();
    QVERIFY(QTest::qWaitForWindowExposed(wizard.data()));
    // The title carries the channel name, so a user with several channels sees which one is being
    // changed.
    QCOMPARE(wizard->windowTitle(), QStringLiteral("Set Speaker on \"Main\"..."));
    QCOMPARE(wizard->button(QWizard::FinishButton)->text(), QStringLiteral("Finish"));
    // The channel's preset is selected already.
    QCOMPARE(wizard->finder()->selectedPresetKey(), K2Key);
    QVERIFY(wizard->button(QWizard::NextButton)->isEnabled());

    clickButton(wizard, QWizard::NextButton);
    // The page object stays the same when the wizard goes back and forth, so this pointer is used
    // again after the second Next.
    WizardPageRouting *page = wizard->routingPage();
    QCOMPARE(page->findChild<QLineEdit *>(QStringLiteral("nameEdit"))->text(), QStringLiteral("Main"));
    // Only one list is left, because the three unused channels are already removed in the working
    // copy of the wizard.
    QCOMPARE(page->outputConfigurationWidget()->outputLists(), (QVector<QVector<int>>{{0, 1}}));

    // "Change" goes back; another preset reassigns the outputs.
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("changePresetButton")), Qt::LeftButton);
    QCOMPARE(wizard->currentPage(), wizard->presetPage());
    // Goes from a two-way preset to a one-way preset, so the channel has to give up an output: {0,
    // 1} becomes {0}.
    QVERIFY(choose(wizard->finder(), QStringLiteral("S18"), QStringLiteral("cardioid")));
    clickButton(wizard, QWizard::NextButton);
    QCOMPARE(page->outputConfigurationWidget()->outputLists(), (QVector<QVector<int>>{{0}}));
    // The name belongs to the channel, not to the preset, so it survives the change of speaker.
    QCOMPARE(page->findChild<QLineEdit *>(QStringLiteral("nameEdit"))->text(), QStringLiteral("Main"));

    clickButton(wizard, QWizard::FinishButton);
    QTRY_VERIFY(wizard.isNull());
    QCOMPARE(namesOf(*rig.amp.live), (QStringList{"Main"}));
    QCOMPARE(Pxl::speakerPresetKey(rig.amp.live->item(Pxa::inputAddress(0).child("speaker-preset-ref"))), S18Key);
    // Output 2 is free again (255), which shows that the released output was written to the live
    // preset too and not just hidden on the page.
    QCOMPARE(refsOf(*rig.amp.live), (QList<int>{0, 255, 255, 255}));
    QVERIFY(rig.amp.inStep());
}

void TestWizard::cancelChangesNothing()
{
    WizardRig rig(m_registry.get(), mainOnly());
    QVERIFY(rig.ready());
    // The binary form covers the whole preset, so comparing the bytes finds a change in any stored
    // value, even one this test does not think of.
    const QByteArray before = m_registry->binaryConverter()->binaryFromPreset(*rig.amp.live);

    QPointer<AddChannelWizardDirect> wizard(new AddChannelWizardDirect(
        rig.amp.manager.get(), ChannelSources::NewChannel{}, rig.facade, m_registry.get()));
    QSignalSpy rejected(wizard.data(), &QDialog::rejected);
    wizard->open();
    QVERIFY(QTest::qWaitForWindowExposed(wizard.data()));
    // Makes real changes first: a preset is chosen, the routing page assigns outputs and the name
    // is edited. Without them Cancel would have nothing to discard.
    QVERIFY(choose(wizard->finder(), QStringLiteral("K2"), QStringLiteral("wide")));
    clickButton(wizard, QWizard::NextButton);
    QTest::keyClicks(wizard->routingPage()->findChild<QLineEdit *>(QStringLiteral("nameEdit")), QStringLiteral("X"));
    clickButton(wizard, QWizard::CancelButton);
    QCOMPARE(rejected.count(), 1);
    QTRY_VERIFY(wizard.isNull());

    QCOMPARE(m_registry->binaryConverter()->binaryFromPreset(*rig.amp.live), before);
    QVERIFY(rig.amp.inStep());
    // No request is under way either. Without this check, a submit that was started but had not
    // yet arrived could go unnoticed.
    QCOMPARE(rig.amp.manager->presetSubmitRequest(), nullptr);
}

void TestWizard::copiedChannelTakesTheSourcesSettings()
{
    WizardRig rig(m_registry.get(), mainOnly());
    QVERIFY(rig.ready());
    // The source channel: S18 with its own name, colour, gain, polarity, two
    // EQ bands and AES 1 as its input.
    const TIAddr in = Pxa::inputAddress(2);
    // A separate preset, not the one of the device, as the source may come from elsewhere. The
    // wizard is given a plain pointer to it, so it has to stay alive until the wizard is gone.
    std::unique_ptr<Pxa::DPreset> source = shapedAmp2Preset(*m_registry, [&in](Pxa::DPreset &p) {
        p.setValue(in.child("name"), QStringLiteral("Copy Me"));
        p.setValue(in.child("colour"), QColor(10, 20, 30));
        p.setValue(in.child("gain"), -6.0);
        p.setValue(in.child("phase-inversion"), true);
        p.setValue(in.child("inputtype"), 7);
        // Set to two bands because a new channel starts with three. A count of 2 at the end thus
        // proves that the bands were copied and not created.
        p.setChildCount(in, QStringLiteral("eq"), 2);
        p.setValue(in.child("eq", 1).child("frequency"), 63);
        Pxl::setSpeakerPresetRef(p, in.child("speaker-preset-ref"), S18Key);
    });

    // The copied preset reference is S18Key, which the rig holds, so the finder can select it at
    // once and Next needs no click in the lists.
    QPointer<AddChannelWizardDirect> wizard(new AddChannelWizardDirect(
        rig.amp.manager.get(), ChannelSources::CopiedChannel{source.get(), in}, rig.facade, m_registry.get()));
    wizard->open();
    QVERIFY(QTest::qWaitForWindowExposed(wizard.data()));
    QCOMPARE(wizard->windowTitle(), QStringLiteral("Add Channel..."));
    // The source's speaker preset is chosen already; its name stays.
    QCOMPARE(wizard->finder()->selectedPresetKey(), S18Key);
    // The input type is not copied: the new channel has the default of a new input.
    std::unique_ptr<Pxa::DPreset> fresh(rig.amp.live->clone());
    // Repeats the steps of adding a channel on a clone: remove the unused inputs, add one, read
    // its default. This gives the expected type without writing the number into the test.
    Pxl::removeUnusedInputs(*fresh, TIAddr());
    const TIAddr added = TIAddr::fromTreeItem(fresh->deviceItem()->addChild(QStringLiteral("input")));
    // Looks at the working copy of the wizard before any page was left, so the value comes from
    // creating the channel and not from the routing page.
    QCOMPARE(wizard->workingPreset()->value(wizard->channelAddress().child("inputtype")),
             fresh->value(added.child("inputtype")));
    clickButton(wizard, QWizard::NextButton);
    QCOMPARE(wizard->routingPage()->findChild<QLineEdit *>(QStringLiteral("nameEdit"))->text(),
             QStringLiteral("Copy Me"));
    clickButton(wizard, QWizard::FinishButton);
    QTRY_VERIFY(wizard.isNull());

    const Pxa::DPreset &live = *rig.amp.live;
    // Channel 2 in the source becomes channel 1 here: the position in the source does not matter,
    // the copy goes behind Main.
    const TIAddr copy = Pxa::inputAddress(1);
    QCOMPARE(namesOf(live), (QStringList{"Main", "Copy Me"}));
    QCOMPARE(live.value(copy.child("colour")).value<QColor>().rgb(), QColor(10, 20, 30).rgb());
    QCOMPARE(live.value(copy.child("gain")).toDouble(), -6.0);
    QVERIFY(live.value(copy.child("phase-inversion")).toBool());
    QCOMPARE(live.childCount(copy, QStringLiteral("eq")), 2);
    // Band 1 is the one that was given its own frequency. It shows that the contents of the bands
    // were copied as well as their number.
    QCOMPARE(qRound(live.value(copy.child("eq", 1).child("frequency")).toDouble()), 63);
    // The input type is not copied (and no input feeds the channel yet).
    QCOMPARE(live.value(copy.child("inputtype")).toInt(), 16); // Off
}

void TestWizard::lostDeviceClosesTheWizard_data()
{
    // The number selects how the connection is lost. All three ways must end the same, with one
    // box, a closed wizard and an unchanged preset.
    QTest::addColumn<int>("loss");
    QTest::newRow("device offline") << 0;
    QTest::newRow("preset out of step") << 1;
    QTest::newRow("sync manager gone") << 2;
}

void TestWizard::lostDeviceClosesTheWizard()
{
    QFETCH(int, loss);
    RecordingPrompterGuard prompter;
    WizardRig rig(m_registry.get(), mainOnly());
    QVERIFY(rig.ready());
    // Taken before the loss. The live preset belongs to the rig and can still be read after the
    // sync manager is gone.
    const QByteArray before = m_registry->binaryConverter()->binaryFromPreset(*rig.amp.live);

    // Gives the message box a parent that outlives the wizard. It is declared after the rig, so it
    // is destroyed before it.
    QWidget parent;
    QPointer<AddChannelWizardDirect> wizard(new AddChannelWizardDirect(
        rig.amp.manager.get(), ChannelSources::NewChannel{}, rig.facade, m_registry.get(), &parent));
    parent.show();
    wizard->open();
    QVERIFY(QTest::qWaitForWindowExposed(wizard.data()));
    QVERIFY(choose(wizard->finder(), QStringLiteral("S18"), QStringLiteral("cardioid")));
    clickButton(wizard, QWizard::NextButton);

    // Read while the device is still there, since both the log line and the text of the box need
    // it after the loss.
    const QString name = rig.amp.device->displayName();
    // Has to be set before the loss. It also acts as a check, because Qt Test fails a test whose
    // announced message does not come.
    QTest::ignoreMessage(QtInfoMsg, qPrintable(QStringLiteral("Add channel: the preset of ") + name
                                               + QStringLiteral(" is no longer in step; closing the wizard")));
    if (loss == 0)
        rig.amp.device->setOnline(false);
    else if (loss == 1)
        rig.amp.manager->beginPresetResync();
    else
        rig.amp.manager.reset();
    // The wizard closes without a click, in answer to the state of the device alone.
    QTRY_VERIFY(wizard.isNull());
    QCOMPARE(prompter->boxes.size(), 1);
    // The box belongs to the parent of the wizard. The wizard itself is about to be deleted and
    // would take the box with it.
    QCOMPARE(prompter->boxes.at(0).parent.data(), &parent);
    QCOMPARE(prompter->boxes.at(0).title, QStringLiteral("Device Not Available"));
    QCOMPARE(prompter->boxes.at(0).text, QStringLiteral("The connection to %1 was lost. The channel has not been "
                                                        "changed.")
                                             .arg(name));
    // The wizard had already assigned outputs on the routing page, so this shows that those
    // changes stayed in its working copy.
    QCOMPARE(m_registry->binaryConverter()->binaryFromPreset(*rig.amp.live), before);
}

void TestWizard::removingPresetsAsksFirst_data()
{
    // Two presets are stored: deleting leaves one, cancelling both. The test also uses the number
    // to tell the two answers apart.
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("presetsLeft");
    QTest::newRow("delete") << "deleteButton" << 1;
    QTest::newRow("cancel") << "cancelButton" << 2;
}

void TestWizard::removingPresetsAsksFirst()
{
    QFETCH(QString, button);
    QFETCH(int, presetsLeft);
    WizardRig rig(m_registry.get(), mainOnly());
    QVERIFY(rig.ready());

    QPointer<AddChannelWizardDirect> wizard(new AddChannelWizardDirect(
        rig.amp.manager.get(), ChannelSources::NewChannel{}, rig.facade, m_registry.get()));
    wizard->open();
    QVERIFY(QTest::qWaitForWindowExposed(wizard.data()));
    // K2 is what Main uses.
    QVERIFY(choose(wizard->finder(), QStringLiteral("K2"), QStringLiteral("wide")));
    // Triggers the action directly, so the test does not depend on which button or menu offers it.
    QAction *remove = wizard->finder()->removeAction();
    QVERIFY(remove->isEnabled());
    remove->trigger();

    // The dialog is made as a child of the wizard at some later moment, so each poll looks for it
    // again. The assignment inside the condition keeps the pointer for the checks that follow.
    ConfirmDeleteXoversDialog *confirm = nullptr;
    QTRY_VERIFY((confirm = wizard->findChild<ConfirmDeleteXoversDialog *>()) && confirm->isVisible());
    // The local library of the rig is empty, so the preset counts as missing from it and the
    // singular wording with the hint about restoring is used.
    QCOMPARE(confirm->findChild<QLabel *>(QStringLiteral("explanation"))->text(),
             QStringLiteral("Delete the following preset from %1? It is not found in the local library and can "
                            "only be restored with the proper file.")
                 .arg(rig.amp.device->displayName()));
    // Visible because Main refers to this very preset. The warning is about use on the device, not
    // about the selection in the wizard.
    QVERIFY(confirm->findChild<QLabel *>(QStringLiteral("useWarningLabel"))->isVisible());
    if (presetsLeft == 1)
        SAVE_SCREENSHOT(confirm, QStringLiteral("wizard_confirmdeletexovers_device"));
    // The check after this click runs before the event loop does, so it sees the state while the
    // deletion is still under way. After Cancel the wizard has to stay enabled throughout.
    QTest::mouseClick(confirm->findChild<QPushButton *>(button), Qt::LeftButton);
    // While the device deletes, the wizard cannot be used.
    QCOMPARE(wizard->isEnabled(), presetsLeft == 2);

    // For the cancelled case this holds at once; for the deletion it waits until the device has
    // reported the shorter list.
    QTRY_COMPARE(rig.devicePresetCount(), presetsLeft);
    // The wizard is usable again on the same page.
    QTRY_VERIFY(wizard->isEnabled());
    QCOMPARE(wizard->currentPage(), wizard->presetPage());
    // The wizard has no parent and is still open, so the test closes it before the rig goes out of
    // scope.
    wizard->reject();
}

void TestWizard::finishReachesAnEmulatedDevice()
{
    // The emulated amplifier reports the two crossover presets in its list.
    QByteArray xoverList(4, '\0');
    // The records follow the four leading bytes in slot order, with the same slots that WizardRig
    // uses.
    xoverList += Pxl::xoverPresetInfoRecord(*k2Preset(*m_registry), Index(1, false, 0));
    xoverList += Pxl::xoverPresetInfoRecord(*s18Preset(*m_registry), Index(2, false, 0));
    EmulatedAmp2 rig(m_registry.get(), mainOnly(), [xoverList](Emu::EmulatedDevice &device) {
        // The function holds its own copy of the list, so it does not depend on the local
        // variable. It answers just those read commands that have the bit set and gives no data
        // for the others.
        device.setReadDataSource(0x03, [xoverList](const QByteArray &command) -> std::optional<QByteArray> {
            // The length is checked first, since at(12) needs at least 13 bytes.
            if (command.size() > 12 && (quint8(command.at(12)) & 0x20))
                return xoverList;
            return std::nullopt;
        });
    });
    // The emulated device speaks the real protocol, so it has to be fully in step before the
    // facade is built on its manager.
    QVERIFY(rig.inStep());
    Pxl::SpeakerLibrary library;
    auto facade = Pxl::makeSma2Facade(rig.manager.get(), &library);
    rig.manager->addCategoryDemand({Pxl::AbstractSyncManager::XoverPresetList});
    // A longer limit than for the demo amplifier, because the list has to travel over the emulated
    // link.
    QTRY_COMPARE_WITH_TIMEOUT(rig.manager->syncer()->xoverPresetInfoList().presetCount(), 2, 10000);

    QPointer<AddChannelWizardDirect> wizard(new AddChannelWizardDirect(
        rig.manager.get(), ChannelSources::NewChannel{}, facade, m_registry.get()));
    wizard->open();
    QVERIFY(QTest::qWaitForWindowExposed(wizard.data()));
    QVERIFY(choose(wizard->finder(), QStringLiteral("S18"), QStringLiteral("cardioid")));
    clickButton(wizard, QWizard::NextButton);
    clickButton(wizard, QWizard::FinishButton);
    QTRY_VERIFY(wizard.isNull());

    // Nobody typed a name here, so the channel keeps the one made from the speaker.
    QCOMPARE(namesOf(*rig.live), (QStringList{"Main", "My Speaker S18"}));
    QVERIFY(rig.inStep());
    // Compares the bytes the emulated device received with the binary form of the live preset.
    // Equal bytes mean that the complete preset went over the link, not just the changed values.
    QTRY_COMPARE_WITH_TIMEOUT(rig.link.emulated->writtenData(0x06),
                              m_registry->binaryConverter()->binaryFromPreset(*rig.live), 10000);
}

void TestWizard::browserOverALiveAmplifier()
{
    WizardRig rig(m_registry.get(), mainOnly());
    QVERIFY(rig.ready());

    // On the heap and deleted on closing, so the QPointer shows whether the close button really
    // closed it. The browser needs just the facade, not the sync manager.
    QPointer<DddBrowser> browser(new DddBrowser(rig.facade));
    browser->setAttribute(Qt::WA_DeleteOnClose);
    browser->show();
    QVERIFY(QTest::qWaitForWindowExposed(browser.data()));
    QCOMPARE(browser->windowTitle(), rig.amp.device->displayName() + QStringLiteral(" - Speaker Preset Browser"));
    // The kind of finder follows from the facade: this one for a device, and XoverPresetFinderLib
    // for the local library in the next test.
    QVERIFY(qobject_cast<XoverPresetFinderFile *>(browser->finder()));
    auto *hint = browser->findChild<QLabel *>(QStringLiteral("copyHintLabel"));
    // The first half guards the second, so a missing label fails the check instead of crashing the
    // test.
    QVERIFY(hint && hint->isVisible());
    QCOMPARE(hint->text(), QStringLiteral("Use copy + paste to upload selected presets to any device."));
    QVERIFY(choose(browser->finder(), QStringLiteral("K2"), QStringLiteral("wide")));
    SAVE_SCREENSHOT(browser.data(), QStringLiteral("wizard_dddbrowser"));

    QTest::mouseClick(browser->findChild<QPushButton *>(QStringLiteral("closeButton")), Qt::LeftButton);
    QTRY_VERIFY(browser.isNull());
}

void TestWizard::browserOverTheLocalLibrary()
{
    // Declared before the browser, so that it outlives the facade the browser holds.
    Pxl::SpeakerLibrary library;
    DddBrowser browser(Pxl::makeBuiltInLibFacade(&library));
    browser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&browser));
    QCOMPARE(browser.windowTitle(), QStringLiteral("Local Library - Speaker Preset Browser"));
    QVERIFY(qobject_cast<XoverPresetFinderLib *>(browser.finder()));
    // The label is not created at all for the library, which is stricter than being hidden.
    QVERIFY(!browser.findChild<QLabel *>(QStringLiteral("copyHintLabel")));
}


namespace {

// A drag or a drop of the data over the middle of the wizard, as a user makes
// it; true when the wizard took it.
bool dragEnter(QWidget *wizard, QMimeData *data)
{
    // The event is sent straight to the wizard, without a real drag by the window system. Qt
    // creates drag and drop events as ignored, so accepted means that a handler took it. The data
    // stays with the caller.
    QDragEnterEvent event(wizard->rect().center(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(wizard, &event);
    return event.isAccepted();
}

// Follows the rule of a real drag: a widget that refused the enter event gets no drop. False can
// therefore mean that either step was refused.
bool drop(QWidget *wizard, QMimeData *data)
{
    if (!dragEnter(wizard, data))
        return false;
    QDropEvent event(wizard->rect().center(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(wizard, &event);
    return event.isAccepted();
}

// The caller owns the result. The paths are not checked, so they may name files that do not exist.
QMimeData *fileDrop(const QStringList &paths)
{
    auto *data = new QMimeData;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

} // namespace

void TestWizard::dragsTheWizardTakes_data()
{
    // The kind is either a keyword, "presets" or "text", or a list of file names separated by
    // spaces: "c.ddd d.ddd" is one drag with two files. The two flags are the expected answers of
    // the two wizards.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("direct");
    QTest::addColumn<bool>("scenario");
    QTest::newRow("crossover presets") << "presets" << true << false;
    QTest::newRow("one DDD") << "a.ddd" << true << false;
    // The suffix has to be recognised whatever its case.
    QTest::newRow("one speaker definition in capitals") << "b.HYSD" << true << false;
    QTest::newRow("two DDDs") << "c.ddd d.ddd" << false << false;
    QTest::newRow("another suffix") << "e.zorp" << false << false;
    QTest::newRow("text") << "text" << false << false;
}

// The live amplifier's wizard takes crossover presets and one DDD or speaker
// definition file; the scenario's wizard takes nothing.
void TestWizard::dragsTheWizardTakes()
{
    QFETCH(QString, kind);
    QFETCH(bool, direct);
    QFETCH(bool, scenario);
    WizardRig rig(m_registry.get(), mainOnly());
    QVERIFY(rig.ready());
    AddChannelWizardDirect live(rig.amp.manager.get(), ChannelSources::NewChannel{}, rig.facade, m_registry.get());
    // Gets the same facade as the other wizard, so a different answer comes from the kind of
    // wizard and not from the presets on offer.
    AddChannelWizardOrv modelled(std::make_unique<Pxl::PresetProviderSma2>(rig.amp.manager.get()),
                                 ChannelSources::NewChannel{}, rig.facade);
    QVERIFY(modelled.finder());
    // Makes new data at each call, so the second wizard is not handed data the first one has
    // already seen.
    const auto data = [&kind]() -> std::unique_ptr<QMimeData> {
        if (kind == QLatin1String("presets"))
            return std::make_unique<Pxl::XoverPresetMimeData>(QSharedPointer<MemoryPresetDb>::create(),
                                                              QVector<int>{0});
        if (kind == QLatin1String("text")) {
            auto text = std::make_unique<QMimeData>();
            text->setText(QStringLiteral("K2"));
            return text;
        }
        // The test does not create these files, so the enter event has to be decided by name and
        // number alone. The contents matter only on the drop.
        QStringList paths;
        for (const QString &name : kind.split(QLatin1Char(' ')))
            paths << QDir::temp().filePath(name);
        return std::unique_ptr<QMimeData>(fileDrop(paths));
    };
    // The wizards are not shown: the events are delivered to them directly.
    QCOMPARE(dragEnter(&live, data().get()), direct);
    QCOMPARE(dragEnter(&modelled, data().get()), scenario);
}

// A dropped DDD and dropped crossover presets go into the amplifier's
// crossover library; the wizard stays open on its page.
void TestWizard::droppedFilesAndPresetsReachTheDevice()
{
    RecordingPrompterGuard prompter;
    // If a question were asked it would be answered with Ok and the upload would go on. The last
    // check of the test still reports it, since no box is expected.
    prompter->answer = QMessageBox::Ok;
    QTemporaryDir folder;
    const QString ddd = writeTopsDdd(folder.path());
    QVERIFY(!ddd.isEmpty());
    // A second file with other preset ids, so its presets add to the count instead of matching
    // those of the first.
    const QString more = HalcyraTest::writeCrossoverDdd(*m_registry, folder.path(), QStringLiteral("more"), 176, 4,
                                                        {QStringLiteral("p3"), QStringLiteral("p4")});
    QVERIFY(!more.isEmpty());
    WizardRig rig(m_registry.get(), mainOnly());
    QVERIFY(rig.ready());
    // Declared after the rig, so at the end the window goes first and takes the open wizard with
    // it while the manager still exists.
    QWidget window;
    QPointer<AddChannelWizardDirect> wizard(openNewChannelWizard(rig, &window));
    QVERIFY(QTest::qWaitForWindowExposed(wizard.data()));

    const std::unique_ptr<QMimeData> file(fileDrop({ddd}));
    QVERIFY(drop(wizard, file.get()));
    // Two presets were there and the file adds p1 and p2, which makes 4. The drop returns before
    // the upload is done, hence the polling.
    QTRY_COMPARE_WITH_TIMEOUT(rig.devicePresetCount(), 4, 10000);

    // Presets copied from another definition: only the one pasted goes in.
    const QSharedPointer<Pxl::AbstractPresetDb> store(Pxl::DbManager::openReadOnly(m_registry.get(), more).release());
    QVERIFY(store);
    // The index counts from zero within the store, so {1} is the second preset, p4.
    const std::unique_ptr<QMimeData> presets(new Pxl::XoverPresetMimeData(store, {1}));
    QVERIFY(drop(wizard, presets.get()));
    // Exactly one more, 4 + 1 = 5. Uploading the whole definition would end at 6.
    QTRY_COMPARE_WITH_TIMEOUT(rig.devicePresetCount(), 5, 10000);
    // Read after the count has settled, so that it holds the finished upload.
    const Pxa::XoverPresetInfoList list = rig.amp.manager->syncer()->xoverPresetInfoList();
    QCOMPARE(list.findInfo(Key{QStringLiteral("p4"), QStringLiteral("top"), QStringLiteral("kv.line.a")}).presetId,
             QStringLiteral("p4"));
    // An entry that is not found comes back with an empty preset id, so this is how absence is
    // checked.
    QVERIFY(list.findInfo(Key{QStringLiteral("p3"), QStringLiteral("top"), QStringLiteral("kv.line.a")})
                .presetId.isEmpty());
    QVERIFY(wizard && wizard->isVisible());
    // On failure the recorded boxes are printed, which tells what the wizard complained about.
    QVERIFY2(prompter->boxes.isEmpty(), qPrintable(prompter->describeBoxes()));
}

void TestWizard::unusableDroppedFilesAreRefused_data()
{
    // Three ways for a file to be useless, each with its own box. The %1 in the last text stands
    // for the full path, known only once the temporary folder exists.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("DDD of another device type") << "other.ddd" << "Speaker Library Unsupported"
                                                << "This Speaker Library is not suitable for this kind of device.";
    QTest::newRow("unreadable DDD") << "broken.ddd" << "DDD Unreadable"
                                    << "The selected DDD cannot be used by this software.";
    QTest::newRow("speaker definition without presets") << "broken.hysd" << "No Speaker Presets in HYSD"
                                                        << "The file %1 does not contain speaker presets.";
}

// A dropped file that holds no presets for this amplifier is refused with a
// box; nothing reaches the device.
void TestWizard::unusableDroppedFilesAreRefused()
{
    QFETCH(QString, file);
    QFETCH(QString, title);
    QFETCH(QString, text);
    RecordingPrompterGuard prompter;
    QTemporaryDir folder;
    QString path = QDir(folder.path()).filePath(file);
    // This file is valid but written for type 177 instead of 176, so the refusal concerns the
    // device type and not the reading.
    if (file == QLatin1String("other.ddd")) {
        path = HalcyraTest::writeCrossoverDdd(*m_registry, folder.path(), QStringLiteral("other"), 177, 4,
                                              {QStringLiteral("p1")});
    } else {
        // The same senseless content under either name, so the suffix alone decides which of the
        // two boxes appears. The file is closed at the end of this block, before the drop reads
        // it.
        QFile broken(path);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a definition");
    }
    QVERIFY(QFileInfo::exists(path));
    WizardRig rig(m_registry.get(), mainOnly());
    QVERIFY(rig.ready());
    QPointer<AddChannelWizardDirect> wizard(new AddChannelWizardDirect(
        rig.amp.manager.get(), ChannelSources::NewChannel{}, rig.facade, m_registry.get()));
    wizard->open();
    QVERIFY(QTest::qWaitForWindowExposed(wizard.data()));
    const std::unique_ptr<QMimeData> data(fileDrop({path}));
    // The drop itself is taken, because the suffix is a supported one. The refusal comes when the
    // contents are read.
    QVERIFY(drop(wizard, data.get()));
    // The box has already been raised when the drop returns, so nothing is polled.
    QCOMPARE(prompter->boxes.size(), 1);
    QCOMPARE(prompter->boxes.first().title, title);
    QCOMPARE(prompter->boxes.first().text, text.contains(QLatin1String("%1")) ? text.arg(path) : text);
    // Still the two presets the rig stored at the start.
    QCOMPARE(rig.devicePresetCount(), 2);
    QVERIFY(wizard && wizard->isVisible());
    // The wizard stays open after a refusal and has no parent, so the test deletes it while the
    // rig still exists.
    delete wizard.data();
}

// A speaker preset chosen from the local library, which the amplifier does
// not hold, is uploaded with the channel: afterwards the device holds it and
// the channel names it.
void TestWizard::libraryPresetIsUploadedOnFinish()
{
    RecordingPrompterGuard prompter;
    prompter->answer = QMessageBox::Ok;
    QTemporaryDir folder;
    const QString ddd = writeTopsDdd(folder.path());
    QVERIFY(!ddd.isEmpty());
    WizardRig rig(m_registry.get(), mainOnly());
    // Has to be checked before the definition is installed: ready() expects a single product line,
    // and the library adds a second one.
    QVERIFY(rig.ready());
    const Pxl::SpeakerLibrary::Definition definition =
        HalcyraTest::definitionFromDdd(*m_registry, ddd, QStringLiteral("kv.tops"));
    QVERIFY(!definition.id.isEmpty());
    // Installed in the library alone. The device still holds just K2 and S18, which is what makes
    // an upload necessary.
    rig.library.installDefinition(definition);
    // A new facade over the same manager, now with the filled library. It offers two product
    // lines: "vela" from the device and "kv.line.a" from the library.
    rig.facade = Pxl::makeSma2Facade(rig.amp.manager.get(), &rig.library);
    QTRY_VERIFY(rig.facade->xoverPresetListModel()->rowCount() == 2);

    QWidget window;
    QPointer<AddChannelWizardDirect> wizard(openNewChannelWizard(rig, &window));
    QVERIFY(QTest::qWaitForWindowExposed(wizard.data()));
    XoverPresetFinder *finder = wizard->finder();
    // Clicked one by one, because choose() is tied to the line "vela".
    QVERIFY(clickEntry(finder->ui().listProdLine, QStringLiteral("Line kv.line.a")));
    QVERIFY(clickEntry(finder->ui().listSpeaker, QStringLiteral("Speaker top")));
    QVERIFY(clickEntry(finder->ui().listPreset, QStringLiteral("Preset p2")));
    SAVE_SCREENSHOT(wizard.data(), QStringLiteral("wizard_librarypreset"));
    clickButton(wizard, QWizard::NextButton);
    clickButton(wizard, QWizard::FinishButton);
    QTRY_VERIFY(wizard.isNull());

    // Preset, speaker and line, in the order a key is written.
    const Key p2{QStringLiteral("p2"), QStringLiteral("top"), QStringLiteral("kv.line.a")};
    // The channel refers to the preset by key as soon as the wizard has closed, whereas the upload
    // may still be running. The count below is therefore polled.
    QCOMPARE(Pxl::speakerPresetKey(rig.amp.live->item(Pxa::inputAddress(1).child("speaker-preset-ref"))), p2);
    // 2 + 1 = 3: the chosen preset goes to the device, while p1 of the same definition stays in
    // the library.
    QTRY_COMPARE_WITH_TIMEOUT(rig.devicePresetCount(), 3, 10000);
    QCOMPARE(rig.amp.manager->syncer()->xoverPresetInfoList().findInfo(p2).presetId, QStringLiteral("p2"));
    QVERIFY2(prompter->boxes.isEmpty(), qPrintable(prompter->describeBoxes()));
}

// The scenario tool's wizard offers the crossover presets of the installed
// speaker definitions: without any it says so and where presets come from;
// with a definition that carries presets it lists them. The demo definition
// built from its sources, as the README's tour builds it, carries two.
void TestWizard::scenarioWizardSaysWhereItsPresetsComeFrom_data()
{
    // The text picks the setup and becomes part of the screenshot name. Of the number, the test
    // uses only whether it is above zero.
    QTest::addColumn<QString>("installed"); // "nothing", "definition with presets", "demo definition"
    QTest::addColumn<int>("presets");
    QTest::newRow("nothing installed") << QStringLiteral("nothing") << 0;
    QTest::newRow("a definition with presets") << QStringLiteral("definition with presets") << 1;
    QTest::newRow("the demo definition") << QStringLiteral("demo definition") << 2;
}

void TestWizard::scenarioWizardSaysWhereItsPresetsComeFrom()
{
    QFETCH(QString, installed);
    QFETCH(int, presets);
    const bool withPresets = presets > 0;
    WizardRig rig(m_registry.get(), mainOnly());
    QVERIFY(rig.ready());
    QTemporaryDir folder;
    Pxl::SpeakerLibrary library(m_registry.get(), nullptr);
    // With "nothing" neither branch runs and the library stays empty.
    if (installed == QLatin1String("definition with presets")) {
        const QString file = HalcyraTest::writeInstalledDefinition(*m_registry, folder.path(), QStringLiteral("kv.demo"),
                                                                   {QStringLiteral("p1")});
        QVERIFY(!file.isEmpty());
        library.loadDsd(file);
    } else if (installed == QLatin1String("demo definition")) {
        // HALCYRA_WRITE_DEMO_PRESETS=1 writes the sources' preset library anew.
        if (qEnvironmentVariableIsSet("HALCYRA_WRITE_DEMO_PRESETS")) {
            const QString made = HalcyraTest::writeDemoCrossoverPresets(*m_registry, folder.path());
            const QString target =
                HalcyraTest::definitionSourceFolder() + QStringLiteral("/kv.demo/") + HalcyraTest::demoPresetsEntry();
            // QFile::copy() does not overwrite, so the old file has to go first.
            QFile::remove(target);
            QVERIFY(!made.isEmpty() && QFile::copy(made, target));
        }
        // Built from the sources at each run, so the test sees their present state and not a file
        // made earlier.
        const QString file = folder.filePath(QStringLiteral("kv.demo.hysd"));
        QVERIFY(HalcyraTest::writeDemoHysd(file, HalcyraTest::definitionSourceObject(QStringLiteral("kv.demo"))));
        // loadDsd() gives the definition it read; comparing the id makes sure that this file was
        // loaded before the wizard is opened.
        QCOMPARE(library.loadDsd(file).id, QStringLiteral("kv.demo"));
    }
    // The facade comes from the library alone, so K2 and S18 on the amplifier must not be offered
    // here even though the rig holds them.
    AddChannelWizardOrv wizard(std::make_unique<Pxl::PresetProviderSma2>(rig.amp.manager.get()),
                               ChannelSources::NewChannel{}, Pxl::makeBuiltInLibFacade(&library));
    QVERIFY(wizard.finder());
    wizard.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wizard));
    const XoverPresetFinder::Ui &ui = wizard.finder()->ui();
    QCOMPARE(ui.listProdLine->model()->rowCount() > 0, withPresets);
    if (installed == QLatin1String("demo definition")) {
        // One product line with one speaker and the sources' presets.
        QAbstractItemModel *tree = ui.listProdLine->model();
        // The model is one tree with lines at the top, speakers below them and presets at the
        // bottom; the lists of the finder show its levels.
        QCOMPARE(tree->rowCount(), 1);
        const QModelIndex line = tree->index(0, 0);
        QCOMPARE(tree->rowCount(line), 1);
        const QModelIndex speaker = tree->index(0, 0, line);
        QStringList ids;
        for (int row = 0; row < tree->rowCount(speaker); ++row)
            ids << Pxl::xoverPresetSortKey(tree->index(row, 0, speaker)).presetId;
        // Both lists are sorted, so the order in the model does not matter, but a missing,
        // additional or doubled preset still shows.
        ids.sort();
        QStringList expected = HalcyraTest::demoCrossoverPresetIds();
        expected.sort();
        QCOMPARE(ids, expected);
        // Presets of the demo box: its one way on one output.
        const Pxa::XoverPresetInfoList list = library.xoverPresetInfoLists().value(QStringLiteral("kv.demo"));
        for (const QString &id : expected) {
            const Pxa::XoverPresetInfoList::Info info =
                list.findInfo({id, QStringLiteral("box"), QStringLiteral("kv.demo")});
            QCOMPARE(info.presetId, id);
            QCOMPARE(info.channelCategories, QVector<int>{HalcyraTest::kDemoPresetChannelCategory});
        }
    }
    // The details area has two uses: it describes the chosen preset or, as here, says why nothing
    // can be described yet.
    const QString head = ui.detailsLabelHead->text();
    const QString body = ui.detailsLabelBody->text();
    if (withPresets) {
        QCOMPARE(head, QStringLiteral("No preset selected"));
        QVERIFY(body.isEmpty());
    } else {
        QCOMPARE(head, QStringLiteral("No speaker presets available"));
        QVERIFY2(body.contains(QLatin1String("crossover presets that the installed speaker definitions carry"))
                     && body.contains(QLatin1String("Install Speaker Definitions ...")),
                 qPrintable(body));
        QVERIFY(ui.detailsLabelBody->isVisible());
    }
    // Nothing chosen: "Next" is disabled and drawn as a disabled button of
    // the style is, not in the accent colour of the enabled one.
    wizard.setStyleSheet(loadApplicationStyle(&wizard));
    QAbstractButton *next = wizard.button(QWizard::NextButton);
    QVERIFY(next->isVisible());
    QVERIFY(!next->isEnabled());
    // A reference button with the same text, size, parent and style sheet, so that only the state
    // can make the two look different.
    auto *plain = new QPushButton(next->text(), &wizard);
    plain->setEnabled(false);
    plain->resize(next->size());
    const auto background = [](QWidget *button) {
        // Four pixels from the left edge at half the height: inside the button, but beside its
        // centred text, so the colour is that of the background.
        return button->grab().toImage().pixelColor(4, button->height() / 2);
    };
    QCOMPARE(background(next), background(plain));
    // The counter-check: if enabled and disabled looked the same, the comparison above would prove
    // nothing. The button is disabled again below, as the wizard had it.
    next->setEnabled(true);
    QVERIFY(background(next) != background(plain));
    next->setEnabled(false);
    delete plain;
    settleForScreenshot(&wizard);
    SAVE_SCREENSHOT(&wizard, QStringLiteral("addchannelwizard_scenario_%1").arg(installed).replace(QLatin1Char(' '), QLatin1Char('_')));
    if (installed == QLatin1String("demo definition")) {
        // The tour's step: a demo preset chosen, the wizard goes on.
        XoverPresetFinder *finder = wizard.finder();
        QVERIFY(clickEntry(finder->ui().listProdLine, QStringLiteral("Line kv.demo")));
        QVERIFY(clickEntry(finder->ui().listSpeaker, QStringLiteral("Speaker box")));
        QVERIFY(clickEntry(finder->ui().listPreset, QStringLiteral("Preset Standard")));
        // The test itself disabled this button above, so the wizard has to enable it anew in
        // answer to the selection.
        QTRY_VERIFY(next->isEnabled());
        // Its band is the box's: from the high-pass of the box's filter
        // (the definition's "hi" chain) to the top of the audio band.
        double highPass = 0.0;
        // Takes the expected band from the source of the definition instead of from the code under
        // test: it looks for the filter "hi" and in it for the stage of the kind "iir". If several
        // stages matched, the last one would count.
        for (const QJsonValue &filter : HalcyraTest::definitionSourceObject(QStringLiteral("kv.demo"))
                                            .value(QStringLiteral("filters"))
                                            .toArray()) {
            if (filter.toObject().value(QStringLiteral("filter_id")).toString() != QLatin1String("hi"))
                continue;
            for (const QJsonValue &stage : filter.toObject().value(QStringLiteral("filters")).toArray()) {
                if (stage.toObject().value(QStringLiteral("strategy")).toString() == QLatin1String("iir"))
                    highPass = stage.toObject().value(QStringLiteral("freq")).toDouble();
            }
        }
        // Also catches a source without such a stage, for which the value would stay 0.
        QCOMPARE(highPass, 900.0);
        // The number is printed without decimals when it is whole, so 900.0 gives "Nominal
        // Bandwidth: 900 Hz - 20 kHz".
        const QString band = QStringLiteral("Nominal Bandwidth: %1 Hz - 20 kHz").arg(highPass);
        QVERIFY2(finder->ui().detailsLabelBody->text().contains(band), qPrintable(finder->ui().detailsLabelBody->text()));
        settleForScreenshot(&wizard);
        SAVE_SCREENSHOT(&wizard, QStringLiteral("addchannelwizard_scenario_demo_preset_chosen"));
    }
}

// On a device without speaker presets (its flash erased) and without an
// installed definition for it, "Add channel" says so and where presets come
// from, as the scenario tool's wizard does; "Next" waits.
void TestWizard::deviceWithoutPresetsSaysWhereTheyComeFrom()
{
    // Uses the amplifier directly, because WizardRig would store two presets in it.
    DemoAmp2 amp(m_registry.get(), mainOnly());
    QVERIFY(amp.inStep());
    Pxl::SpeakerLibrary library;
    const QSharedPointer<Pxl::DsdDddFacadeSma2> facade = Pxl::makeSma2Facade(amp.manager.get(), &library);
    // Needed although the list will be empty: the wizard is expected to tell an empty device from
    // one it has not heard from.
    amp.manager->addCategoryDemand({Pxl::AbstractSyncManager::XoverPresetList});
    QWidget parent;
    auto *wizard = new AddChannelWizardDirect(amp.manager.get(), ChannelSources::NewChannel{}, facade,
                                              m_registry.get(), &parent);
    parent.show();
    wizard->open();
    QVERIFY(QTest::qWaitForWindowExposed(wizard));
    QVERIFY(wizard->finder());
    const XoverPresetFinder::Ui &ui = wizard->finder()->ui();
    // Polled, since the text can change once the empty list of the device has arrived.
    QTRY_COMPARE(ui.detailsLabelHead->text(), QStringLiteral("No speaker presets available"));
    const QString body = ui.detailsLabelBody->text();
    // The reasons differ from those of the scenario wizard: here presets can come from the device
    // as well as from installed definitions.
    QVERIFY2(body.contains(QLatin1String("crossover presets stored in the device"))
                 && body.contains(QLatin1String("(.hysd)")) && body.contains(QLatin1String("Install Speaker Definitions ...")),
             qPrintable(body));
    QVERIFY(ui.detailsLabelBody->isVisible());
    QVERIFY(!wizard->button(QWizard::NextButton)->isEnabled());
    settleForScreenshot(wizard);
    SAVE_SCREENSHOT(wizard, QStringLiteral("addchannelwizard_device_without_presets"));
    // Closes the wizard while its parent, the facade and the manager are still there.
    wizard->reject();
}

// The scenario tool's wizard opens within the screen's room on a full HD
// and a laptop screen at 100 % and 125 %: both pages whole or scrolling, and
// Back, Next, Finish and Cancel on the screen.
void TestWizard::scenarioWizardFitsTheScreen_data()
{
    // The rows are shared with other screen tests and are read back through ScreenFitRow.
    HalcyraTest::addScreenFitRows();
}

void TestWizard::scenarioWizardFitsTheScreen()
{
    const HalcyraTest::ScreenFitRow row;
    WizardRig rig(m_registry.get(), mainOnly());
    QVERIFY(rig.ready());
    QTemporaryDir folder;
    Pxl::SpeakerLibrary library(m_registry.get(), nullptr);
    const QString file = folder.filePath(QStringLiteral("kv.demo.hysd"));
    QVERIFY(HalcyraTest::writeDemoHysd(file, HalcyraTest::definitionSourceObject(QStringLiteral("kv.demo"))));
    QCOMPARE(library.loadDsd(file).id, QStringLiteral("kv.demo"));
    // Declared after the library and the rig, so it is destroyed before the objects it draws on.
    AddChannelWizardOrv wizard(std::make_unique<Pxl::PresetProviderSma2>(rig.amp.manager.get()),
                               ChannelSources::NewChannel{}, Pxl::makeBuiltInLibFacade(&library));
    row.show(&wizard, HalcyraTest::ProgramStyle::Application);
    // A failed check inside a helper leaves only the helper, so the test has to ask and stop by
    // itself.
    if (QTest::currentTestFailed())
        return;
    // Checks that each button is shown and lies completely inside the window. A failure marks the
    // test as failed but returns from this function only, so the steps after it still run.
    const auto buttonsInView = [&wizard](const QList<QWizard::WizardButton> &which) {
        for (const QWizard::WizardButton button : which) {
            QAbstractButton *shown = wizard.button(button);
            QVERIFY2(shown && shown->isVisible(), qPrintable(QString::number(button)));
            // The position is translated into window coordinates, because a button reports its
            // geometry relative to its direct parent.
            const QRect inWindow(shown->mapTo(&wizard, QPoint(0, 0)), shown->size());
            QVERIFY2(wizard.rect().contains(inWindow), qPrintable(QString::number(button)));
        }
    };
    row.verifyFits(&wizard, QStringLiteral("addchannelwizard_scenario_presetpage"));
    // With the window system's frame too, its buttons on the screen.
    row.verifyOnScreen(&wizard, QStringLiteral("addchannelwizard_scenario_presetpage"),
                       HalcyraTest::Texts::LabelsAndTableTitles);
    // Back and Finish are left out here: this is the first page, and the channel is finished on
    // the next one.
    buttonsInView({QWizard::NextButton, QWizard::CancelButton});
    XoverPresetFinder *finder = wizard.finder();
    QVERIFY(clickEntry(finder->ui().listProdLine, QStringLiteral("Line kv.demo")));
    QVERIFY(clickEntry(finder->ui().listSpeaker, QStringLiteral("Speaker box")));
    QVERIFY(clickEntry(finder->ui().listPreset, QStringLiteral("Preset Standard")));
    QTRY_VERIFY(wizard.button(QWizard::NextButton)->isEnabled());
    QTest::mouseClick(wizard.button(QWizard::NextButton), Qt::LeftButton);
    // The cast gives both sides of the comparison the same pointer type, which QCOMPARE requires.
    QTRY_COMPARE(wizard.currentPage(), static_cast<QWizardPage *>(wizard.findChild<WizardPageRouting *>()));
    row.verifyFits(&wizard, QStringLiteral("addchannelwizard_scenario_routingpage"));
    row.verifyOnScreen(&wizard, QStringLiteral("addchannelwizard_scenario_routingpage"),
                       HalcyraTest::Texts::LabelsAndTableTitles);
    // The routing page is the last one, so Finish takes the place of Next in this list.
    buttonsInView({QWizard::BackButton, QWizard::FinishButton, QWizard::CancelButton});
}

void TestWizard::controllerWizardFitsTheScreen_data()
{
    // Combines the screens with the two pages. The names are used again in the test to decide how
    // far to go and to name the screenshot.
    HalcyraTest::addWindowScreenRows({"preset page", "routing page"});
}

// The controller's "Add Channel..." wizard, with the style the manager gives
// it, fits a laptop screen of 1366 x 768 at 125 % with its buttons on the
// screen and its texts whole (and a full HD screen at 100 %): on the page of
// the speaker presets and, one chosen, on the page of the routing.
void TestWizard::controllerWizardFitsTheScreen()
{
    QFETCH(QString, window);
    const HalcyraTest::ScreenFitRow row;
    // Keeps an unexpected message box from blocking the run while the window is being measured.
    RecordingPrompterGuard prompter;
    WizardRig rig(m_registry.get(), mainOnly());
    QVERIFY(rig.ready());
    AddChannelWizardDirect wizard(rig.amp.manager.get(), ChannelSources::NewChannel{}, rig.facade, m_registry.get());
    row.show(&wizard, HalcyraTest::ProgramStyle::Application);
    if (QTest::currentTestFailed())
        return;
    // The preset is chosen in both cases, so the first page is measured with its details filled
    // in, which take more room than the empty state.
    XoverPresetFinder *finder = wizard.finder();
    QVERIFY(clickEntry(finder->ui().listProdLine, QStringLiteral("Line vela")));
    QVERIFY(clickEntry(finder->ui().listSpeaker, QStringLiteral("Speaker S18")));
    QVERIFY(clickEntry(finder->ui().listPreset, QStringLiteral("Preset cardioid")));
    // For "preset page" the wizard stays where it is.
    if (window == QLatin1String("routing page")) {
        clickButton(&wizard, QWizard::NextButton);
        QCOMPARE(wizard.currentPage(), static_cast<QWizardPage *>(wizard.routingPage()));
    }
    // Spaces become underscores, so "routing page" ends up in a file name as "routing_page".
    row.verifyOnScreen(&wizard, QStringLiteral("addchannelwizard_controller_") + QString(window).replace(QLatin1Char(' '), QLatin1Char('_')),
                       HalcyraTest::Texts::LabelsAndTableTitles);
}

} // namespace WizardTest

using WizardTest::TestWizard;

// The class with Q_OBJECT is defined in this .cpp file, so the output of moc has to be included
// below it; without it the meta-object that Qt Test uses to find the slots would be missing at
// link time.
HALCYRA_WIDGET_TEST_MAIN(TestWizard)
#include "tst_wizard.moc"
