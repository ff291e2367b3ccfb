#include <QAbstractItemModel>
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
#include "controller/wizard/confirmdeletexoversdialog.h"
#include "controller/wizard/wizardpagerouting.h"
#include "pxa/preset/dpreset.h"
#include "pxa/presetlist/xoverpresetinfoprovider.h"
#include "pxa/repo/presetfunctions.h"
#include "pxl/core/metatypes.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/rules/presetaddresses.h"
#include "support/amp2rigs.h"
#include "support/screenshots.h"

using namespace TarnixCon;
using Pxa::TIAddr;
using Info = Pxa::XoverPresetInfoList::Info;
using Key = Pxa::XoverPresetInfoList::Key;

namespace {

Info speakerEntry(const QString &line, const QString &speaker, const QString &preset, const QVector<int> &ways)
{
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
    Info xoverPresetInfo(const Key &key) const override
    {
        for (const Info &info : entries())
            if (info.key() == key)
                return info;
        return Info();
    }
    static QVector<Info> entries()
    {
        return {speakerEntry(QStringLiteral("Vela"), QStringLiteral("K2"), QStringLiteral("Wide"), {3, 7}),
                speakerEntry(QStringLiteral("Vela"), QStringLiteral("S18"), QStringLiteral("Cardioid"), {2})};
    }
};

TIAddr outputItem(int output, const char *tag)
{
    return Pxl::outputAddr(output).child(QString::fromLatin1(tag));
}

QList<int> refsOf(const Pxa::DPreset &p)
{
    QList<int> values;
    for (int o = 0; o < Pxl::outputCount(p); ++o)
        values << p.value(outputItem(o, "input-ref")).toInt();
    return values;
}

QList<bool> mutesOf(const Pxa::DPreset &p)
{
    QList<bool> values;
    for (int o = 0; o < Pxl::outputCount(p); ++o)
        values << p.value(outputItem(o, "mute")).toBool();
    return values;
}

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
    return shapedAmp2Preset(registry, [](Pxa::DPreset &p) {
        p.setChildCount(TIAddr{"device"}, QStringLiteral("input"), 2);
        p.setValue(Pxa::inputAddress(0).child("name"), QStringLiteral("Main"));
        Pxl::setSpeakerPresetRef(p, Pxa::inputAddress(0).child("speaker-preset-ref"),
                                 Speakers::entries().at(0).key());
        Pxl::setSpeakerPresetRef(p, Pxa::inputAddress(1).child("speaker-preset-ref"),
                                 Speakers::entries().at(1).key());
        p.setValue(Pxa::inputAddress(1).child("name"), QStringLiteral("Old"));
        // Analog 1 and 2.
        p.setValue(Pxa::inputAddress(0).child("inputtype"), 3);
        p.setValue(Pxa::inputAddress(1).child("inputtype"), 4);
        const QList<int> refs{255, 255, 0, 0};
        for (int o = 0; o < refs.size(); ++o) {
            p.setValue(outputItem(o, "input-ref"), refs.at(o));
            p.setValue(outputItem(o, "speaker-component-channel-id"), o == 3 ? 1 : 0);
            p.setValue(outputItem(o, "mute"), false);
        }
    });
}

} // namespace

// The pages of the add-channel wizard, the wizard on simulated and emulated
// amplifiers, and the confirmation before speaker presets are deleted.
class TestWizard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void deleteConfirmationTexts_data();
    void deleteConfirmationTexts();
    void deleteConfirmationDeletesOnlyOnAcceptance_data();
    void deleteConfirmationDeletesOnlyOnAcceptance();
    void routingPageSetsUpTheChannel_data();
    void routingPageSetsUpTheChannel();
    void routingPageFollowsTheNameAndAsksForAnotherPreset();

private:
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    Speakers m_speakers;
};

void TestWizard::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    Pxl::registerMetaTypes();
    qRegisterMetaType<Qt::Orientation>();
    initApplicationStyle(QString());
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax"));
}

void TestWizard::deleteConfirmationTexts_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("notInLibrary");
    QTest::addColumn<QString>("text");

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

    QVector<Info> entries;
    for (int i = 0; i < count; ++i)
        entries << Speakers::entries().value(i, speakerEntry("Vela", "<b>X</b>", "Narrow", {8}));
    ConfirmDeleteXoversDialog dialog(entries, QStringLiteral("Stage <Left>"), false, notInLibrary);
    auto *explanation = dialog.findChild<QLabel *>(QStringLiteral("explanation"));
    QVERIFY(explanation);
    QCOMPARE(explanation->text(), text);
    // The device name is shown as it is, never as markup.
    QCOMPARE(explanation->textFormat(), Qt::PlainText);

    // One row per preset, with the names escaped.
    auto *list = dialog.findChild<QListView *>(QStringLiteral("listView"));
    QCOMPARE(list->model()->rowCount(), count);
    QCOMPARE(list->model()->index(0, 0).data().toString(), QStringLiteral("Vela<br/><b>K2</b><br/><i>Wide</i>"));
    if (count == 3)
        QCOMPARE(list->model()->index(2, 0).data().toString(),
                 QStringLiteral("Vela<br/><b>&lt;b&gt;X&lt;/b&gt;</b><br/><i>Narrow</i>"));
}

void TestWizard::deleteConfirmationDeletesOnlyOnAcceptance_data()
{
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

    ConfirmDeleteXoversDialog dialog(Speakers::entries(), QStringLiteral("Stage Left"), inUse, 1);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Delete Speaker Presets?"));
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.open();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *warning = dialog.findChild<QLabel *>(QStringLiteral("useWarningLabel"));
    QCOMPARE(warning->isVisible(), inUse);
    QCOMPARE(warning->text(), QStringLiteral("WARNING: Some of the presets are currently in use."));
    QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("deleteButton"))->text(), QStringLiteral("Delete"));
    if (inUse && result == int(QDialog::Accepted))
        SAVE_SCREENSHOT(&dialog, QStringLiteral("wizard_confirmdeletexovers"));

    QTest::mouseClick(dialog.findChild<QPushButton *>(button), Qt::LeftButton);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(dialog.result(), result);
}

void TestWizard::routingPageSetsUpTheChannel_data()
{
    QTest::addColumn<bool>("isNewChannel");
    QTest::addColumn<QString>("name");

    QTest::newRow("new channel") << true << "My S18";
    QTest::newRow("existing channel") << false << "Old";
}

void TestWizard::routingPageSetsUpTheChannel()
{
    QFETCH(bool, isNewChannel);
    QFETCH(QString, name);

    std::unique_ptr<Pxa::DPreset> preset = mainAndNewChannel(*m_registry);
    QWizard wizard;
    auto *page = new WizardPageRouting(preset.get(), Pxa::inputAddress(1), &m_speakers, isNewChannel, false);
    wizard.addPage(page);
    wizard.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wizard));

    // The channel takes the first free outputs for its one way, muted.
    QCOMPARE(refsOf(*preset), (QList<int>{1, 255, 0, 0}));
    QCOMPARE(mutesOf(*preset), (QList<bool>{true, false, false, false}));
    QCOMPARE(preset->value(Pxa::inputAddress(1).child("name")).toString(), name);
    QCOMPARE(page->findChild<QLineEdit *>(QStringLiteral("nameEdit"))->text(), name);
    if (isNewChannel)
        QCOMPARE(preset->value(Pxa::inputAddress(1).child("colour")).value<QColor>().rgb(),
                 GlobalStyleParams::instance()->colourCycleColour(1).rgb());
    QCOMPARE(page->findChild<QLabel *>(QStringLiteral("presetNameLabel"))->text(),
             QStringLiteral("S18 (Cardioid)"));
    QCOMPARE(page->title(), QStringLiteral("Please configure your inputs and outputs"));

    // Both tables show the channel on its output.
    const QAbstractItemModel *outputs = page->outputConfigurationWidget()->model();
    QCOMPARE(outputs->index(1, 0).data().toString(), QStringLiteral("SUB"));
    QCOMPARE(page->inputMixWidget()->model()->headerData(1, Qt::Vertical, OutputListRole).toString(),
             QStringLiteral("1"));
    QVERIFY(page->isComplete());

    // Putting the channel on output 4, which Main holds, is a conflict: not complete.
    QSignalSpy complete(page, &QWizardPage::completeChanged);
    QTableView *table = page->outputConfigurationWidget()->tableView();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(outputs->index(1, 3)).center());
    QVERIFY(complete.count() > 0);
    QVERIFY(!page->isComplete());
    QVERIFY(!wizard.button(QWizard::FinishButton)->isEnabled());
    // Back on output 2.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(outputs->index(1, 1)).center());
    QVERIFY(page->isComplete());
    QVERIFY(wizard.button(QWizard::FinishButton)->isEnabled());

    // Finish writes the page and puts the channels in output order.
    const TIAddr address = page->acceptChannel();
    QCOMPARE(address, Pxa::inputAddress(0));
    QCOMPARE(namesOf(*preset), (QStringList{name, QStringLiteral("Main")}));
    QCOMPARE(refsOf(*preset), (QList<int>{255, 0, 1, 1}));
}

void TestWizard::routingPageFollowsTheNameAndAsksForAnotherPreset()
{
    std::unique_ptr<Pxa::DPreset> preset = mainAndNewChannel(*m_registry);
    QWizard wizard;
    auto *page = new WizardPageRouting(preset.get(), Pxa::inputAddress(1), &m_speakers, true, false);
    wizard.addPage(page);
    wizard.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wizard));
    SAVE_SCREENSHOT(&wizard, QStringLiteral("wizard_routingpage_alone"));

    auto *nameEdit = page->findChild<QLineEdit *>(QStringLiteral("nameEdit"));
    nameEdit->selectAll();
    QTest::keyClicks(nameEdit, QStringLiteral("Flown"));
    QCOMPARE(preset->value(Pxa::inputAddress(1).child("name")).toString(), QStringLiteral("Flown"));
    QCOMPARE(page->outputConfigurationWidget()->model()->headerData(1, Qt::Vertical).toString(),
             QStringLiteral("Flown"));
    QCOMPARE(page->inputMixWidget()->model()->headerData(1, Qt::Vertical).toString(), QStringLiteral("Flown"));

    QSignalSpy change(page, &WizardPageRouting::presetChangeRequested);
    auto *changeButton = page->findChild<QPushButton *>(QStringLiteral("changePresetButton"));
    QCOMPARE(changeButton->text(), QStringLiteral("Change"));
    QTest::mouseClick(changeButton, Qt::LeftButton);
    QCOMPARE(change.count(), 1);
}

QTEST_MAIN(TestWizard)
#include "tst_wizard.moc"
