#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QSet>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest/QtTest>

#include <memory>

#include "common/models/logicalchannelmimedata.h"
#include "controller/actions/actionmanager.h"
#include "controller/actions/trivialpresetprovider.h"
#include "controller/channelfiles/logicalchannelpastedialog.h"
#include "pxa/converter/binaryconverter.h"
#include "pxa/preset/dpreset.h"
#include "pxa/repo/presetfunctions.h"
#include "pxl/core/metatypes.h"
#include "pxl/db/dbmanager.h"
#include "pxl/definitions/speakerlibrary.h"
#include "pxl/libraries/xoverpresetindex.h"
#include "pxl/sync/syncmanageramp2.h"
#include "pxl/upload/xoverpresethelpers.h"
#include "pxa/devices/presetlistsynceramp2.h"
#include "support/crossoverddd.h"
#include "pxl/libraries/xoverpresetlistmodel.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/rules/presetaddresses.h"
#include "support/amp2rigs.h"
#include "support/recordingprompter.h"
#include "support/xoverpresetfixture.h"
#include "support/widgettestmain.h"

namespace ActionsTest {

using namespace TarnixCon;
using Pxa::TIAddr;
using Key = Pxa::XoverPresetInfoList::Key;

namespace {

Key speakerKey(const QString &id)
{
    return Key{id, QStringLiteral("component"), QStringLiteral("line")};
}

TIAddr in(int n, const char *tag)
{
    return Pxa::inputAddress(n).child(QString::fromLatin1(tag));
}

TIAddr out(int o, const char *tag)
{
    return Pxl::outputAddr(o).child(QString::fromLatin1(tag));
}

void channel(Pxa::DPreset &p, int n, const QString &name, const QColor &colour, const QString &speaker)
{
    p.setValue(in(n, "name"), name);
    p.setValue(in(n, "colour"), colour);
    Pxl::setSpeakerPresetRef(p, in(n, "speaker-preset-ref"), speakerKey(speaker));
}

void route(Pxa::DPreset &p, const QList<int> &refs, const QList<int> &ways)
{
    for (int o = 0; o < refs.size(); ++o) {
        p.setValue(out(o, "input-ref"), refs.at(o));
        p.setValue(out(o, "speaker-component-channel-id"), ways.at(o));
        p.setValue(out(o, "mute"), false);
    }
}

// "Main" (two-way) on outputs 1 and 2, "Sub" on output 3, "Fill" on output 4,
// "Spare" on none; each with its own settings.
Amp2PresetShaping mainSubFill()
{
    return [](Pxa::DPreset &p) {
        channel(p, 0, QStringLiteral("Main"), QColor(255, 200, 0), QStringLiteral("two-way"));
        channel(p, 1, QStringLiteral("Sub"), QColor(0, 120, 215), QStringLiteral("sub"));
        channel(p, 2, QStringLiteral("Fill"), QColor(180, 40, 40), QStringLiteral("fill"));
        channel(p, 3, QStringLiteral("Spare"), QColor(90, 160, 90), QStringLiteral("two-way"));
        route(p, {0, 0, 1, 2}, {0, 1, 0, 0});
        for (int n = 0; n < 4; ++n) {
            p.setValue(in(n, "gain"), -2.5 * n);
            p.setValue(in(n, "delay192"), 100 * n);
            p.setValue(in(n, "bypass-delay"), n % 2 == 1);
            p.setValue(in(n, "phase-inversion"), n == 2);
        }
    };
}

// The speaker presets of mainSubFill: "two-way" (LF, HF), "sub" (SUB) and
// "fill" (FR), as the crossover preset list model has them.
std::unique_ptr<Pxl::XoverPresetListModel> knownSpeakers()
{
    auto model = std::make_unique<Pxl::XoverPresetListModel>();
    model->setXoverPresetInfoList(xoverList({xoverInfo("line", "component", "two-way", deviceSlot(1), 1, {3, 7}),
                                             xoverInfo("line", "component", "sub", deviceSlot(2), 1, {2}),
                                             xoverInfo("line", "component", "fill", deviceSlot(3), 1, {8})}));
    return model;
}

QList<bool> mutesOf(const Pxa::DPreset &p)
{
    QList<bool> values;
    for (int o = 0; o < Pxl::outputCount(p); ++o)
        values << p.value(out(o, "mute")).toBool();
    return values;
}

QList<int> refsOf(const Pxa::DPreset &p)
{
    QList<int> values;
    for (int o = 0; o < Pxl::outputCount(p); ++o)
        values << p.value(out(o, "input-ref")).toInt();
    return values;
}

QStringList namesOf(const Pxa::DPreset &p)
{
    QStringList names;
    for (int i = 0; i < Pxl::inputCount(p); ++i)
        names << p.value(in(i, "name")).toString();
    return names;
}

const QStringList &channelTags()
{
    static const QStringList tags{"name",     "colour",       "gain",      "delay192",
                                  "bypass-delay", "bypass-eq", "phase-inversion", "inputtype"};
    return tags;
}

QVariantMap channelValues(const Pxa::DPreset &p, int n)
{
    QVariantMap values;
    for (const QString &tag : channelTags())
        values.insert(tag, p.value(Pxa::inputAddress(n).child(tag)));
    return values;
}

// Answers the paste dialog: checks exactly the boxes of the given texts and
// applies; records what the dialog offered.
struct PasteAnswer
{
    QSet<QString> checked;
    bool accept = true;
    QStringList titles;
    QList<bool> speakerBoxEnabled;
    int dialogs = 0;

    int operator()(QDialog *dialog)
    {
        ++dialogs;
        titles << dialog->windowTitle();
        if (!qobject_cast<LogicalChannelPasteDialog *>(dialog))
            return QDialog::Rejected;
        for (QCheckBox *box : dialog->findChildren<QCheckBox *>()) {
            if (box->text() == QLatin1String("Speaker Preset"))
                speakerBoxEnabled << box->isEnabled();
            if (box->isEnabled())
                box->setChecked(checked.contains(box->text()));
        }
        if (!accept)
            return QDialog::Rejected;
        dialog->accept();
        return dialog->result();
    }
};

} // namespace

// The channel actions on the live preset of a demo (and an emulated)
// second-generation amplifier.
class TestActions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void menuListsTheChannelActions();
    void duplicateNeedsAsManyFreeOutputsAsTheChannelUses();
    void pasteIsEnabledByACopiedChannel();
    void pasteGivesTheValuesOfCopyTime_data();
    void pasteGivesTheValuesOfCopyTime();
    void cancelledPasteChangesNothing();
    void unknownSpeakerPresetCannotBePasted();
    void pasteDialogClosesWhenTheDeviceGoes();
    void pasteReachesAnEmulatedDevice();
    void deleteFreesOutputsAndRenumbers_data();
    void deleteFreesOutputsAndRenumbers();
    void channelFileLoadsIntoAChannel();
    void unknownSpeakerPresetIsNotAdded();
    void trivialProviderHandsOutItsPreset();
    void speakerPresetCodeOfThePasteDialog_data();
    void speakerPresetCodeOfThePasteDialog();
    void pastedSpeakerPresetTakesOutputs();
    void duplicateReusesTheFirstUnusedChannel();
    void channelFileAddsANewChannel();
    void tooFewOutputsForANewChannel();
    void arrangementCancelledChangesNothing();
    void libraryOnlySpeakerPresetIsUploaded();

private:
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    QTemporaryDir m_home;
};

void TestActions::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_home.isValid());
    qputenv("HOME", m_home.path().toLocal8Bit());
    QCoreApplication::setOrganizationName(QStringLiteral("Kelvorn"));
    QCoreApplication::setApplicationName(QStringLiteral("HalcyraActionsTest"));
    Pxl::registerMetaTypes();
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax"));
}

void TestActions::init()
{
    QApplication::clipboard()->clear();
}

void TestActions::menuListsTheChannelActions()
{
    DemoAmp2 rig(m_registry.get(), mainSubFill());
    QVERIFY(rig.inStep());
    QWidget window;
    ActionManager actions(rig.manager.get(), m_registry.get(), nullptr, nullptr, &window);

    const QList<QAction *> menu = actions.menuActions(Pxa::inputAddress(1));
    QStringList texts;
    for (const QAction *action : menu)
        texts << (action->isSeparator() ? QStringLiteral("|") : action->text());
    QCOMPARE(texts, (QStringList{"Copy Settings", "Paste Settings...", "|", "Save Channel as file...",
                                 "Load channel from file...", "|", "Delete Channel", "Duplicate Channel"}));
    QCOMPARE(actions.copyAction(Pxa::inputAddress(1)), menu.at(0));
    QCOMPARE(actions.pasteAction(Pxa::inputAddress(1)), menu.at(1));
    // Every channel the preset may hold has its own set; no other address has one.
    QVERIFY(actions.menuActions(Pxa::inputAddress(0)).at(0) != menu.at(0));
    QVERIFY(!actions.menuActions(Pxa::inputAddress(3)).isEmpty());
    QVERIFY(actions.menuActions(TIAddr{"device", "output", 0}).isEmpty());
    QVERIFY(!actions.copyAction(TIAddr()));
}

void TestActions::duplicateNeedsAsManyFreeOutputsAsTheChannelUses()
{
    // Main on three outputs, one output free.
    DemoAmp2 rig(m_registry.get(), [](Pxa::DPreset &p) {
        mainSubFill()(p);
        route(p, {0, 0, 0, 255}, {0, 1, 2, 0});
    });
    QVERIFY(rig.inStep());
    QWidget window;
    ActionManager actions(rig.manager.get(), m_registry.get(), nullptr, nullptr, &window);
    const auto duplicate = [&actions](int n) { return actions.menuActions(Pxa::inputAddress(n)).at(7); };

    QVERIFY(!duplicate(0)->isEnabled());
    QVERIFY(duplicate(1)->isEnabled());

    // Output 3 lets go of Main: two free outputs for its two.
    rig.live->setValue(out(2, "input-ref"), 255);
    QVERIFY(duplicate(0)->isEnabled());

    // A whole new preset: Main on three outputs again.
    std::unique_ptr<Pxa::DPreset> replaced(rig.live->clone());
    route(*replaced, {0, 0, 0, 1}, {0, 1, 2, 0});
    rig.live->copyFrom(*replaced, true);
    QVERIFY(!duplicate(0)->isEnabled());
    QVERIFY(!duplicate(1)->isEnabled());
    QVERIFY(duplicate(2)->isEnabled());
}

void TestActions::pasteIsEnabledByACopiedChannel()
{
    DemoAmp2 rig(m_registry.get(), mainSubFill());
    QVERIFY(rig.inStep());
    QWidget window;
    ActionManager actions(rig.manager.get(), m_registry.get(), nullptr, nullptr, &window);
    QAction *paste = actions.pasteAction(Pxa::inputAddress(2));

    QVERIFY(!paste->isEnabled());
    actions.copyAction(Pxa::inputAddress(0))->trigger();
    QTRY_VERIFY(paste->isEnabled());
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("<Channel A/B: Main>"));
    QVERIFY(actions.pasteAction(Pxa::inputAddress(0))->isEnabled());

    QApplication::clipboard()->setText(QStringLiteral("some text"));
    QTRY_VERIFY(!paste->isEnabled());
}

void TestActions::pasteGivesTheValuesOfCopyTime_data()
{
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QStringList>("pastedTags");
    QTest::addColumn<bool>("eqPasted");

    QTest::newRow("gain") << QStringList{"Gain"} << QStringList{"gain"} << false;
    QTest::newRow("delay") << QStringList{"Delay"} << QStringList{"delay192", "bypass-delay"} << false;
    QTest::newRow("name and colour") << QStringList{"Name and color"} << QStringList{"name", "colour"} << false;
    QTest::newRow("polarity") << QStringList{"Polarity"} << QStringList{"phase-inversion"} << false;
    QTest::newRow("input") << QStringList{"Input"} << QStringList{"inputtype"} << false;
    QTest::newRow("eq") << QStringList{"EQ"} << QStringList{"bypass-eq"} << true;
    QTest::newRow("all") << QStringList{"Gain", "Delay", "Name and color", "Polarity", "Input", "EQ"}
                         << channelTags() << true;
}

void TestActions::pasteGivesTheValuesOfCopyTime()
{
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, pastedTags);
    QFETCH(bool, eqPasted);

    DemoAmp2 rig(m_registry.get(), [](Pxa::DPreset &p) {
        mainSubFill()(p);
        p.setValue(in(0, "inputtype"), 2);
        p.setValue(in(0, "bypass-eq"), true);
        p.setChildCount(Pxa::inputAddress(0), QStringLiteral("eq"), 2);
        p.setValue(Pxa::inputAddress(0).child("eq", 1).child("gain"), 4.5);
    });
    QVERIFY(rig.inStep());
    QWidget window;
    ActionManager actions(rig.manager.get(), m_registry.get(), nullptr, nullptr, &window);
    PasteAnswer answer;
    answer.checked = QSet<QString>(boxes.cbegin(), boxes.cend());
    actions.setDialogRunner(std::ref(answer));

    const QVariantMap source = channelValues(*rig.live, 0);
    const int sourceBands = rig.live->childCount(Pxa::inputAddress(0), QStringLiteral("eq"));
    const QVariantMap target = channelValues(*rig.live, 1);
    const int targetBands = rig.live->childCount(Pxa::inputAddress(1), QStringLiteral("eq"));
    actions.copyAction(Pxa::inputAddress(0))->trigger();

    // Main changes after the copy: the paste gives the values it had.
    rig.live->setValue(in(0, "gain"), 6.0);
    rig.live->setValue(in(0, "name"), QStringLiteral("Changed"));
    rig.live->setValue(in(0, "delay192"), 999);
    rig.live->setValue(in(0, "phase-inversion"), true);
    rig.live->setChildCount(Pxa::inputAddress(0), QStringLiteral("eq"), 0);
    QTRY_VERIFY(actions.pasteAction(Pxa::inputAddress(1))->isEnabled());
    actions.pasteAction(Pxa::inputAddress(1))->trigger();

    QCOMPARE(answer.titles, QStringList{"Paste Settings..."});
    const QVariantMap pasted = channelValues(*rig.live, 1);
    for (const QString &tag : channelTags())
        QVERIFY2(pasted.value(tag) == (pastedTags.contains(tag) ? source : target).value(tag), qPrintable(tag));
    QCOMPARE(rig.live->childCount(Pxa::inputAddress(1), QStringLiteral("eq")), eqPasted ? sourceBands : targetBands);
    // The routing is untouched and nothing else is muted.
    QCOMPARE(refsOf(*rig.live), (QList<int>{0, 0, 1, 2}));
    QVERIFY(!rig.live->value(out(2, "mute")).toBool());
    // The whole preset went to the device.
    QTRY_COMPARE(rig.amp()->livePreset()->value(in(1, "gain")), pasted.value(QStringLiteral("gain")));
    QTRY_COMPARE(rig.amp()->livePreset()->value(in(1, "name")), pasted.value(QStringLiteral("name")));
}

void TestActions::cancelledPasteChangesNothing()
{
    DemoAmp2 rig(m_registry.get(), mainSubFill());
    QVERIFY(rig.inStep());
    QWidget window;
    ActionManager actions(rig.manager.get(), m_registry.get(), nullptr, nullptr, &window);
    PasteAnswer answer;
    answer.checked = {QStringLiteral("Gain"), QStringLiteral("Name and color")};
    answer.accept = false;
    actions.setDialogRunner(std::ref(answer));

    actions.copyAction(Pxa::inputAddress(0))->trigger();
    QTRY_VERIFY(actions.pasteAction(Pxa::inputAddress(2))->isEnabled());
    const QVariantMap before = channelValues(*rig.live, 2);
    actions.pasteAction(Pxa::inputAddress(2))->trigger();
    QCOMPARE(answer.dialogs, 1);
    QCOMPARE(channelValues(*rig.live, 2), before);
}

void TestActions::unknownSpeakerPresetCannotBePasted()
{
    // No speaker preset is known: the dialog cannot offer it; the other
    // settings still paste and the channel keeps its outputs.
    DemoAmp2 rig(m_registry.get(), mainSubFill());
    QVERIFY(rig.inStep());
    QWidget window;
    ActionManager actions(rig.manager.get(), m_registry.get(), nullptr, nullptr, &window);
    PasteAnswer answer;
    answer.checked = {QStringLiteral("Gain"), QStringLiteral("Speaker Preset")};
    actions.setDialogRunner(std::ref(answer));

    actions.copyAction(Pxa::inputAddress(0))->trigger();
    QTRY_VERIFY(actions.pasteAction(Pxa::inputAddress(1))->isEnabled());
    actions.pasteAction(Pxa::inputAddress(1))->trigger();
    QCOMPARE(answer.speakerBoxEnabled, QList<bool>{false});
    QCOMPARE(rig.live->value(in(1, "gain")).toDouble(), 0.0);
    QCOMPARE(refsOf(*rig.live), (QList<int>{0, 0, 1, 2}));
    QCOMPARE(rig.live->value(in(1, "speaker-preset-ref").child("preset-id")).toString(), QStringLiteral("sub"));
}

void TestActions::pasteDialogClosesWhenTheDeviceGoes()
{
    DemoAmp2 rig(m_registry.get(), mainSubFill());
    QVERIFY(rig.inStep());
    QWidget window;
    ActionManager actions(rig.manager.get(), m_registry.get(), nullptr, nullptr, &window);
    bool closed = false;
    actions.setDialogRunner([&rig, &closed](QDialog *dialog) {
        for (QCheckBox *box : dialog->findChildren<QCheckBox *>())
            box->setChecked(box->isEnabled());
        dialog->show();
        rig.manager.reset();
        closed = !dialog->isVisible();
        return dialog->result();
    });

    actions.copyAction(Pxa::inputAddress(0))->trigger();
    QTRY_VERIFY(actions.pasteAction(Pxa::inputAddress(1))->isEnabled());
    const QVariantMap before = channelValues(*rig.live, 1);
    QTest::ignoreMessage(QtWarningMsg, "The device is gone; closing \"Paste Settings...\"");
    actions.pasteAction(Pxa::inputAddress(1))->trigger();
    QVERIFY(closed);
    QCOMPARE(channelValues(*rig.live, 1), before);

    // Without a device, nothing is asked any more.
    actions.pasteAction(Pxa::inputAddress(2))->trigger();
    actions.menuActions(Pxa::inputAddress(0)).at(7)->trigger();
    QCOMPARE(channelValues(*rig.live, 1), before);
}

void TestActions::pasteReachesAnEmulatedDevice()
{
    EmulatedAmp2 rig(m_registry.get(), mainSubFill());
    QVERIFY(rig.inStep());
    QWidget window;
    ActionManager actions(rig.manager.get(), m_registry.get(), nullptr, nullptr, &window);
    PasteAnswer answer;
    answer.checked = {QStringLiteral("Gain"), QStringLiteral("Name and color")};
    actions.setDialogRunner(std::ref(answer));

    actions.copyAction(Pxa::inputAddress(2))->trigger();
    QTRY_VERIFY(actions.pasteAction(Pxa::inputAddress(0))->isEnabled());
    actions.pasteAction(Pxa::inputAddress(0))->trigger();

    QCOMPARE(namesOf(*rig.live), (QStringList{"Fill", "Sub", "Fill", "Spare"}));
    QCOMPARE(rig.live->value(in(0, "gain")).toDouble(), -5.0);
    QVERIFY(rig.inStep());
    QTRY_COMPARE(rig.link.emulated->writtenData(0x06), m_registry->binaryConverter()->binaryFromPreset(*rig.live));
}

void TestActions::deleteFreesOutputsAndRenumbers_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QList<int>>("refs");
    QTest::addColumn<QStringList>("names");

    const QStringList all{"Main", "Sub", "Fill", "Spare"};
    QTest::newRow("cancelled") << 0 << false << QStringLiteral("Delete Channel \"Main\"?") << QList<int>{0, 0, 1, 2}
                               << all;
    QTest::newRow("first") << 0 << true << QStringLiteral("Delete Channel \"Main\"?") << QList<int>{255, 255, 0, 1}
                           << QStringList{"Sub", "Fill", "", "Spare"};
    QTest::newRow("middle") << 1 << true << QStringLiteral("Delete Channel \"Sub\"?") << QList<int>{0, 0, 255, 1}
                            << QStringList{"Main", "Fill", "", "Spare"};
}

void TestActions::deleteFreesOutputsAndRenumbers()
{
    QFETCH(int, channel);
    QFETCH(bool, confirmed);
    QFETCH(QString, question);
    QFETCH(QList<int>, refs);
    QFETCH(QStringList, names);

    DemoAmp2 rig(m_registry.get(), mainSubFill());
    QVERIFY(rig.inStep());
    QWidget window;
    ActionManager actions(rig.manager.get(), m_registry.get(), nullptr, nullptr, &window);
    RecordingPrompterGuard prompter;
    prompter->answer = confirmed ? QMessageBox::Ok : QMessageBox::Cancel;

    actions.menuActions(Pxa::inputAddress(channel)).at(6)->trigger();
    QCOMPARE(prompter->boxes.size(), 1);
    QCOMPARE(prompter->boxes.at(0).icon, QMessageBox::Question);
    QCOMPARE(prompter->boxes.at(0).title, QStringLiteral("Apply Changes?"));
    QCOMPARE(prompter->boxes.at(0).text, question);
    QCOMPARE(prompter->boxes.at(0).acceptText, QStringLiteral("Delete"));
    QCOMPARE(refsOf(*rig.live), refs);
    QStringList shownNames = namesOf(*rig.live);
    // A fresh channel gets the description's default name.
    if (confirmed)
        shownNames[2] = QString();
    QCOMPARE(shownNames, names);
    if (confirmed)
        QTRY_COMPARE(refsOf(*rig.amp()->livePreset()), refs);
}

void TestActions::channelFileLoadsIntoAChannel()
{
    DemoAmp2 rig(m_registry.get(), mainSubFill());
    QVERIFY(rig.inStep());
    QWidget window;
    ActionManager actions(rig.manager.get(), m_registry.get(), nullptr, nullptr, &window);
    RecordingPrompterGuard prompter;
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    prompter->fileAnswer = folder.filePath(QStringLiteral("fill.hych"));
    actions.menuActions(Pxa::inputAddress(2)).at(3)->trigger();
    QVERIFY(QFile::exists(prompter->fileAnswer));

    PasteAnswer answer;
    answer.checked = {QStringLiteral("Gain"), QStringLiteral("Delay"), QStringLiteral("Polarity")};
    actions.setDialogRunner(std::ref(answer));
    const QVariantMap fill = channelValues(*rig.live, 2);
    actions.menuActions(Pxa::inputAddress(3)).at(4)->trigger();

    QCOMPARE(answer.titles, QStringList{"Load Settings from fill.hych..."});
    const QVariantMap loaded = channelValues(*rig.live, 3);
    for (const char *tag : {"gain", "delay192", "bypass-delay", "phase-inversion"})
        QCOMPARE(loaded.value(QString::fromLatin1(tag)), fill.value(QString::fromLatin1(tag)));
    QCOMPARE(loaded.value(QStringLiteral("name")).toString(), QStringLiteral("Spare"));
    QTRY_COMPARE(rig.amp()->livePreset()->value(in(3, "gain")), fill.value(QStringLiteral("gain")));
}

void TestActions::unknownSpeakerPresetIsNotAdded()
{
    DemoAmp2 rig(m_registry.get(), mainSubFill());
    QVERIFY(rig.inStep());
    QWidget window;
    ActionManager actions(rig.manager.get(), m_registry.get(), nullptr, nullptr, &window);
    RecordingPrompterGuard prompter;

    std::unique_ptr<Pxa::DPreset> before(rig.live->clone());
    actions.menuActions(Pxa::inputAddress(1)).at(7)->trigger();
    QCOMPARE(prompter->boxes.size(), 1);
    QCOMPARE(prompter->boxes.at(0).icon, QMessageBox::Critical);
    QCOMPARE(prompter->boxes.at(0).title, QStringLiteral("Speaker Preset Not Available"));
    QCOMPARE(prompter->boxes.at(0).text,
             QStringLiteral("The channel preset you are trying to load uses a speaker that is not available."));
    QCOMPARE(namesOf(*rig.live), namesOf(*before));
    QCOMPARE(refsOf(*rig.live), refsOf(*before));
}

void TestActions::trivialProviderHandsOutItsPreset()
{
    auto preset = std::make_unique<Pxa::DPreset *>(m_registry->createPreset(4001));
    std::unique_ptr<Pxa::DPreset> owned(*preset);
    TrivialPresetProvider provider(owned.get(), true);
    QCOMPARE(provider.preset(), owned.get());
    QCOMPARE(provider.availability(), int(Pxl::PresetProvider::Available));
    QVERIFY(provider.limitsInputSources());
    int ready = 0;
    int failed = 0;
    provider.resync([&ready] { ++ready; }, [&failed] { ++failed; });
    QCOMPARE(ready, 1);
    owned.reset();
    QVERIFY(!provider.preset());
    QCOMPARE(provider.availability(), int(Pxl::PresetProvider::NotReadable));
    provider.resync([&ready] { ++ready; }, [&failed] { ++failed; });
    QCOMPARE(failed, 1);
}

void TestActions::speakerPresetCodeOfThePasteDialog_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("target");
    QTest::addColumn<bool>("offered");

    // Sub's one way fits on Fill's output; Main's two ways do not fit on
    // Sub's one output with no output free; Spare has an unknown preset.
    QTest::newRow("enough outputs") << 1 << 2 << true;
    QTest::newRow("too few outputs") << 0 << 1 << false;
    QTest::newRow("unknown speaker preset") << 3 << 2 << false;
}

void TestActions::speakerPresetCodeOfThePasteDialog()
{
    QFETCH(int, source);
    QFETCH(int, target);
    QFETCH(bool, offered);

    DemoAmp2 rig(m_registry.get(), [](Pxa::DPreset &p) {
        mainSubFill()(p);
        Pxl::setSpeakerPresetRef(p, in(3, "speaker-preset-ref"), speakerKey(QStringLiteral("unknown")));
    });
    QVERIFY(rig.inStep());
    QWidget window;
    const std::unique_ptr<Pxl::XoverPresetListModel> speakers = knownSpeakers();
    ActionManager actions(rig.manager.get(), m_registry.get(), speakers.get(), nullptr, &window);
    PasteAnswer answer;
    answer.accept = false;
    actions.setDialogRunner(std::ref(answer));

    actions.copyAction(Pxa::inputAddress(source))->trigger();
    QTRY_VERIFY(actions.pasteAction(Pxa::inputAddress(target))->isEnabled());
    actions.pasteAction(Pxa::inputAddress(target))->trigger();
    QCOMPARE(answer.speakerBoxEnabled, QList<bool>{offered});
}

void TestActions::pastedSpeakerPresetTakesOutputs()
{
    // Output D is free; Sub's speaker preset pasted onto the unused Spare
    // takes it, and Spare moves to the position of its output.
    DemoAmp2 rig(m_registry.get(), [](Pxa::DPreset &p) {
        mainSubFill()(p);
        route(p, {0, 0, 1, 255}, {0, 1, 0, 0});
    });
    QVERIFY(rig.inStep());
    QWidget window;
    const std::unique_ptr<Pxl::XoverPresetListModel> speakers = knownSpeakers();
    ActionManager actions(rig.manager.get(), m_registry.get(), speakers.get(), nullptr, &window);
    PasteAnswer answer;
    answer.checked = {QStringLiteral("Speaker Preset"), QStringLiteral("Mute after pasting")};
    actions.setDialogRunner(std::ref(answer));

    actions.copyAction(Pxa::inputAddress(1))->trigger();
    QTRY_VERIFY(actions.pasteAction(Pxa::inputAddress(3))->isEnabled());
    actions.pasteAction(Pxa::inputAddress(3))->trigger();
    QCOMPARE(answer.speakerBoxEnabled, QList<bool>{true});
    QCOMPARE(namesOf(*rig.live), (QStringList{"Main", "Sub", "Spare", "Fill"}));
    QCOMPARE(refsOf(*rig.live), (QList<int>{0, 0, 1, 2}));
    QCOMPARE(rig.live->value(in(2, "speaker-preset-ref").child("preset-id")).toString(), QStringLiteral("sub"));
    QCOMPARE(mutesOf(*rig.live), (QList<bool>{false, false, false, true}));
    QTRY_COMPARE(refsOf(*rig.amp()->livePreset()), (QList<int>{0, 0, 1, 2}));
}

void TestActions::duplicateReusesTheFirstUnusedChannel()
{
    // Fill and Spare are unused; output D is free.
    DemoAmp2 rig(m_registry.get(), [](Pxa::DPreset &p) {
        mainSubFill()(p);
        route(p, {0, 0, 1, 255}, {0, 1, 0, 0});
    });
    QVERIFY(rig.inStep());
    QWidget window;
    const std::unique_ptr<Pxl::XoverPresetListModel> speakers = knownSpeakers();
    ActionManager actions(rig.manager.get(), m_registry.get(), speakers.get(), nullptr, &window);
    QAction *duplicate = actions.menuActions(Pxa::inputAddress(1)).at(7);
    QVERIFY(duplicate->isEnabled());
    QVERIFY(!actions.menuActions(Pxa::inputAddress(0)).at(7)->isEnabled());

    const QVariantMap sub = channelValues(*rig.live, 1);
    duplicate->trigger();
    QCOMPARE(Pxl::inputCount(*rig.live), 4);
    QCOMPARE(namesOf(*rig.live), (QStringList{"Main", "Sub", "Sub", "Spare"}));
    QCOMPARE(channelValues(*rig.live, 2), sub);
    QCOMPARE(refsOf(*rig.live), (QList<int>{0, 0, 1, 2}));
    QCOMPARE(mutesOf(*rig.live), (QList<bool>{false, false, false, true}));
    QTRY_COMPARE(mutesOf(*rig.amp()->livePreset()), (QList<bool>{false, false, false, true}));
    // No output is free any more.
    QVERIFY(!duplicate->isEnabled());
}

void TestActions::channelFileAddsANewChannel()
{
    DemoAmp2 rig(m_registry.get(), [](Pxa::DPreset &p) {
        mainSubFill()(p);
        route(p, {0, 0, 255, 1}, {0, 1, 0, 0});
    });
    QVERIFY(rig.inStep());
    QWidget window;
    const std::unique_ptr<Pxl::XoverPresetListModel> speakers = knownSpeakers();
    ActionManager actions(rig.manager.get(), m_registry.get(), speakers.get(), nullptr, &window);
    RecordingPrompterGuard prompter;
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    prompter->fileAnswer = folder.filePath(QStringLiteral("fill.hych"));
    std::unique_ptr<Pxa::DPreset> fillPreset(rig.live->clone());
    fillPreset->setValue(in(2, "gain"), -7.5);
    QVERIFY(saveChannelPreset(&window, *fillPreset, Pxa::inputAddress(2), *m_registry));

    LoadedChannelPreset loaded = actions.loadChannelPresetFile();
    QVERIFY(loaded.preset);
    QCOMPARE(loaded.fileName, prompter->fileAnswer);
    const TIAddr added = actions.addChannelFromPreset(*loaded.preset);
    // Fill takes output C and the position of its output.
    QCOMPARE(added, Pxa::inputAddress(1));
    QCOMPARE(namesOf(*rig.live), (QStringList{"Main", "Fill", "Sub", "Spare"}));
    QCOMPARE(rig.live->value(in(1, "gain")).toDouble(), -7.5);
    QCOMPARE(refsOf(*rig.live), (QList<int>{0, 0, 1, 2}));
    QCOMPARE(mutesOf(*rig.live), (QList<bool>{false, false, true, false}));
    QTRY_COMPARE(rig.amp()->livePreset()->value(in(1, "name")).toString(), QStringLiteral("Fill"));
}

void TestActions::tooFewOutputsForANewChannel()
{
    // One output free, Main's speaker preset needs two.
    DemoAmp2 rig(m_registry.get(), [](Pxa::DPreset &p) {
        mainSubFill()(p);
        route(p, {0, 0, 1, 255}, {0, 1, 0, 0});
    });
    QVERIFY(rig.inStep());
    QWidget window;
    const std::unique_ptr<Pxl::XoverPresetListModel> speakers = knownSpeakers();
    ActionManager actions(rig.manager.get(), m_registry.get(), speakers.get(), nullptr, &window);
    RecordingPrompterGuard prompter;
    const std::unique_ptr<Pxa::DPreset> main = Pxl::createChannelPreset(*rig.live, Pxa::inputAddress(0), *m_registry);

    QVERIFY(actions.addChannelFromPreset(*main).isEmpty());
    QCOMPARE(prompter->boxes.size(), 1);
    QCOMPARE(prompter->boxes.at(0).icon, QMessageBox::Critical);
    QCOMPARE(prompter->boxes.at(0).title, QStringLiteral("Not Enough Outputs"));
    QCOMPARE(prompter->boxes.at(0).text,
             QStringLiteral("There are not enough outputs available to load this channel preset."));
    QCOMPARE(namesOf(*rig.live), (QStringList{"Main", "Sub", "Fill", "Spare"}));
    QCOMPARE(refsOf(*rig.live), (QList<int>{0, 0, 1, 255}));
}

void TestActions::arrangementCancelledChangesNothing()
{
    // Main's two-way onto Fill: enough outputs (Fill's B and the free C),
    // but they do not form a pair the speaker preset can take, so the user
    // is asked to arrange them; cancelling changes nothing.
    DemoAmp2 rig(m_registry.get(), [](Pxa::DPreset &p) {
        mainSubFill()(p);
        route(p, {0, 2, 255, 1}, {0, 0, 0, 0});
    });
    QVERIFY(rig.inStep());
    QWidget window;
    const std::unique_ptr<Pxl::XoverPresetListModel> speakers = knownSpeakers();
    ActionManager actions(rig.manager.get(), m_registry.get(), speakers.get(), nullptr, &window);
    PasteAnswer answer;
    answer.checked = {QStringLiteral("Speaker Preset"), QStringLiteral("Gain")};
    actions.setDialogRunner(std::ref(answer));

    std::unique_ptr<Pxa::DPreset> before(rig.live->clone());
    actions.copyAction(Pxa::inputAddress(0))->trigger();
    QTRY_VERIFY(actions.pasteAction(Pxa::inputAddress(2))->isEnabled());
    QTest::ignoreMessage(QtDebugMsg, "applySettings cancelled");
    actions.pasteAction(Pxa::inputAddress(2))->trigger();
    QCOMPARE(answer.titles, (QStringList{"Paste Settings...", "Please Arrange Outputs..."}));
    QCOMPARE(refsOf(*rig.live), refsOf(*before));
    QCOMPARE(channelValues(*rig.live, 2), channelValues(*before, 2));
}


// A channel file whose speaker preset only the local library holds: the
// preset goes onto the device as the channel is added, and the channel names
// it.
void TestActions::libraryOnlySpeakerPresetIsUploaded()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString ddd = HalcyraTest::writeCrossoverDdd(*m_registry, folder.path(), QStringLiteral("tops"), 176, 4,
                                                       {QStringLiteral("p1")});
    QVERIFY(!ddd.isEmpty());
    const Pxl::SpeakerLibrary::Definition definition =
        HalcyraTest::definitionFromDdd(*m_registry, ddd, QStringLiteral("kv.tops"));
    QVERIFY(!definition.id.isEmpty());
    Pxl::SpeakerLibrary library;
    library.installDefinition(definition);

    // Main on outputs A and B; C and D free.
    DemoAmp2 rig(m_registry.get(), [](Pxa::DPreset &p) {
        mainSubFill()(p);
        route(p, {0, 0, 255, 255}, {0, 1, 0, 0});
    });
    QVERIFY(rig.inStep());
    rig.manager->addCategoryDemand({Pxl::AbstractSyncManager::XoverPresetList});
    const std::unique_ptr<Pxl::XoverPresetListModel> speakers = knownSpeakers();
    speakers->setPresetInfoLists({{definition.id, definition.xoverPresetInfoList}});
    QWidget window;
    ActionManager actions(rig.manager.get(), m_registry.get(), speakers.get(), &library, &window);
    RecordingPrompterGuard prompter;
    prompter->answer = QMessageBox::Ok;
    prompter->fileAnswer = folder.filePath(QStringLiteral("top.hych"));
    const Key top{QStringLiteral("p1"), QStringLiteral("top"), QStringLiteral("kv.line.a")};
    std::unique_ptr<Pxa::DPreset> source(rig.live->clone());
    Pxl::setSpeakerPresetRef(*source, Pxa::inputAddress(2).child("speaker-preset-ref"), top);
    QVERIFY(saveChannelPreset(&window, *source, Pxa::inputAddress(2), *m_registry));
    LoadedChannelPreset loaded = actions.loadChannelPresetFile();
    QVERIFY(loaded.preset);

    const TIAddr added = actions.addChannelFromPreset(*loaded.preset);
    QVERIFY(!added.isEmpty());
    QCOMPARE(Pxl::speakerPresetKey(rig.live->item(added.child("speaker-preset-ref"))), top);
    QTRY_COMPARE_WITH_TIMEOUT(rig.manager->syncer()->xoverPresetInfoList().findInfo(top).presetId,
                              QStringLiteral("p1"), 10000);
    QVERIFY2(prompter->boxes.isEmpty(), qPrintable(prompter->describeBoxes()));
}

} // namespace ActionsTest

using ActionsTest::TestActions;

HALCYRA_WIDGET_TEST_MAIN(TestActions)
#include "tst_actions.moc"
