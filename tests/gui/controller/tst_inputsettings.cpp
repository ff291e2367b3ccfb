/*
 * Checks a dialog that edits input mix and sensitivities on a copy of a preset and writes them
 * back on Save. The helpers drive it as a user would: click() for mix cells, choose() for combo
 * boxes and type() for spin boxes. Two tests put the sensitivity widget on a preset through a
 * connector, without the dialog. The others give the dialog a provider, either one over a rig's
 * sync manager or a ScriptedProvider that holds back its answer until the test gives it. Message
 * boxes are read from a recording prompter, which has to be in place before the dialog can open
 * one.
 */
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QtTest/QtTest>

#include "common/containers/extendedbusyanimation.h"
#include "common/editors/uipresetconnector.h"
#include "controller/inputmix/inputmixmodel.h"
#include "controller/inputmix/inputmixwidget.h"
#include "controller/inputsettings/gainsensitivitywidget.h"
#include "controller/inputsettings/inputsettingsdialog.h"
#include "pxa/converter/binaryconverter.h"
#include "pxa/preset/dpreset.h"
#include "pxa/repo/presetfunctions.h"
#include "pxa/xmlpreset/inputtype.h"
#include "pxl/core/metatypes.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/rules/presetaddresses.h"
#include "pxl/sync/presetprovidersma2.h"
#include "support/amp2rigs.h"
#include "support/recordingprompter.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace InputSettingsTest {

using namespace TarnixCon;
using Pxa::TIAddr;

namespace {

// The stored analog gain hangs on the reference level at adcInDbu: a sensitivity of 4 dBu is
// stored as that level minus 4. The two digital gains are the sensitivity with its sign turned, so
// -30 dBFS is stored as 30.
const TIAddr analogGain{"device", "analog-gain"};
const TIAddr aesGain{"device", "aes-gain"};
const TIAddr networkGain{"device", "ultimo-gain"};
const TIAddr fallbackToAes{"device", "fallback-to-aes"};
const TIAddr adcInDbu{"context", "adc-in-dbu"};

TIAddr inputType(int channel)
{
    return Pxa::inputAddress(channel).child(QStringLiteral("inputtype"));
}

TIAddr channelGain(int channel)
{
    return Pxa::inputAddress(channel).child(QStringLiteral("gain"));
}

// Channel 1 takes analog 1 (outputs 1 and 2), channel 2 the AES sum
// (output 3), channel 3 network 3 (output 4); channel 4 feeds no output.
// AES and network sensitivity -30 dBFS.
void threeChannels(Pxa::DPreset &p)
{
    const QList<int> types{Pxa::Analog1, Pxa::AesSum, Pxa::Ultimo3, Pxa::Off};
    for (int i = 0; i < 4; ++i) {
        p.setValue(Pxa::inputAddress(i).child("name"), QStringLiteral("Channel %1").arg(i + 1));
        p.setValue(inputType(i), types.at(i));
    }
    const QList<int> refs{0, 0, 1, 2};
    for (int o = 0; o < 4; ++o)
        p.setValue(Pxl::outputAddr(o).child("input-ref"), refs.at(o));
    p.setValue(aesGain, 30.0);
    p.setValue(networkGain, 30.0);
}

// The position comes from the cell as the view lays it out, so callers click while the mix is the
// page in front and switch to the other tab afterwards.
void click(InputMixWidget *widget, int row, int column)
{
    QTableView *view = widget->tableView();
    const QPoint centre = view->visualRect(view->model()->index(row, column)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre);
}

// Chooses an entry of a combo box with the keyboard, as a user would.
void choose(QComboBox *combo, const QString &text)
{
    const int target = combo->findText(text);
    // An unknown text ends the helper here. The macro returns from choose() and not from the
    // calling test, which carries on although it is already marked as failed.
    QVERIFY2(target >= 0, qPrintable(text));
    combo->setFocus();
    // With nothing selected the index is -1. Home goes to the first entry, from which the arrow
    // keys can reach the target.
    if (combo->currentIndex() < 0)
        QTest::keyClick(combo, Qt::Key_Home);
    // At most one of the two loops runs: from index 3 to index 1 it is Up, twice. Key presses
    // count as the user's choice, so the combo box emits activated(), which setCurrentIndex()
    // would not do.
    while (combo->currentIndex() < target)
        QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > target)
        QTest::keyClick(combo, Qt::Key_Up);
    QCOMPARE(combo->currentText(), text);
}

void type(QDoubleSpinBox *spin, const QString &text)
{
    spin->setFocus();
    // Selecting the old text lets the typed text replace it instead of adding to it. Tab then
    // takes the focus away, which finishes the edit.
    spin->selectAll();
    QTest::keyClicks(spin, text);
    QTest::keyClick(spin, Qt::Key_Tab);
}

QPushButton *button(QWidget *dialog, const char *name)
{
    return dialog->findChild<QPushButton *>(QString::fromLatin1(name));
}

// A preset whose reading the test decides: its availability, and the
// answer to a request, which the test gives with answer().
class ScriptedProvider : public Pxl::PresetProvider
{
public:
    ScriptedProvider(Pxa::DPreset *preset, int availability) : m_preset(preset), m_availability(availability) {}
    Pxa::DPreset *preset() override { return m_preset; }
    // There is no device behind this preset, so there is nothing to send.
    void commitPreset() override {}
    int availability() override { return m_availability; }
    // The callbacks are stored and not called, which keeps the dialog in its waiting state until
    // the test calls answer().
    void resync(std::function<void()> onSuccess, std::function<void()> onFailure) override
    {
        ++requests;
        m_onSuccess = std::move(onSuccess);
        m_onFailure = std::move(onFailure);
    }
    bool limitsInputSources() override { return true; }

    // Call this after resync() has stored the callbacks; calling an empty std::function throws.
    void answer(bool succeeds)
    {
        if (succeeds) {
            // The availability changes before the callback runs, so a dialog that asks for it from
            // inside the callback already finds the preset available.
            m_availability = Available;
            m_onSuccess();
        } else {
            // The availability stays as it was constructed, so a dialog can still tell by it which
            // kind of failure to report.
            m_onFailure();
        }
    }

    // Lets the test check that opening the dialog asks for the preset exactly once.
    int requests = 0;

private:
    // Not owned. The test keeps the preset alive for longer than the dialog that owns this
    // provider.
    Pxa::DPreset *m_preset;
    int m_availability;
    std::function<void()> m_onSuccess;
    std::function<void()> m_onFailure;
};

} // namespace

// The input settings: input mix and sensitivities edited on a copy of the
// device's preset, saved into it as one transaction.
class TestInputSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sensitivityPresetsAndSpinsFollowEachOther_data();
    void sensitivityPresetsAndSpinsFollowEachOther();
    void sensitivitiesAreStoredAsGains_data();
    void sensitivitiesAreStoredAsGains();
    void editsStayInTheCopyUntilSave();
    void cancelChangesNothing();
    void newDevicePresetClosesWithoutSaving();
    void deviceGoingAwayClosesWithAMessage_data();
    void deviceGoingAwayClosesWithAMessage();
    void waitsForThePresetAndReportsFailure_data();
    void waitsForThePresetAndReportsFailure();
    void saveReachesAnEmulatedDevice();

private:
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
};

void TestInputSettings::initTestCase()
{
    Pxl::registerMetaTypes();
    qRegisterMetaType<Qt::Orientation>();
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax"));
}

void TestInputSettings::sensitivityPresetsAndSpinsFollowEachOther_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<double>("sensitivity");

    // The analog entries are named after a gain while the spin box shows dBu. In these rows the
    // two add up to 44, so "40 dB Gain" goes with 4.0.
    QTest::newRow("analog 44 dB") << "analog" << "44 dB Gain" << 0.0;
    QTest::newRow("analog 40 dB") << "analog" << "40 dB Gain" << 4.0;
    QTest::newRow("analog 35 dB") << "analog" << "35 dB Gain" << 9.0;
    QTest::newRow("analog 32 dB") << "analog" << "32 dB Gain" << 12.0;
    // The digital entries carry the sensitivity itself in their name, so name and spin value
    // agree.
    QTest::newRow("aes -30") << "aes" << "-30 dBFS" << -30.0;
    QTest::newRow("aes -24") << "aes" << "-24 dBFS" << -24.0;
    QTest::newRow("network -20") << "network" << "-20 dBFS" << -20.0;
    QTest::newRow("network -18") << "network" << "-18 dBFS" << -18.0;
}

void TestInputSettings::sensitivityPresetsAndSpinsFollowEachOther()
{
    QFETCH(QString, kind);
    QFETCH(QString, entry);
    QFETCH(double, sensitivity);

    std::unique_ptr<Pxa::DPreset> preset = shapedAmp2Preset(*m_registry, threeChannels);
    GainSensitivityWidget widget;
    UiPresetConnector connector(preset.get(), nullptr);
    widget.connectTo(&connector, preset.get());
    // The editors are filled from the preset here, which works only after connectTo() has tied
    // them to the connector.
    connector.updateAll();
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));

    // The kind is the start of the object names, so "aes" finds aesCombo and aesSpin.
    QComboBox *combo = widget.findChild<QComboBox *>(kind + QStringLiteral("Combo"));
    QDoubleSpinBox *spin = widget.findChild<QDoubleSpinBox *>(kind + QStringLiteral("Spin"));
    QVERIFY(combo && spin);
    QCOMPARE(spin->decimals(), 1);
    choose(combo, entry);
    QCOMPARE(spin->value(), sensitivity);

    // A value that no entry has empties the combo; typing an entry's value selects it.
    type(spin, QString::number(sensitivity + 1.5, 'f', 1));
    // In these rows 1.5 above an entry never meets another one: -20 gives -18.5 and 0 gives 1.5.
    // The combo box has to go empty and must not jump to the nearest entry.
    QCOMPARE(spin->value(), sensitivity + 1.5);
    QCOMPARE(combo->currentIndex(), -1);
    // The text is written with one decimal to match the spin box, so the value comes back exactly
    // and finds its entry again.
    type(spin, QString::number(sensitivity, 'f', 1));
    QCOMPARE(combo->currentText(), entry);
}

void TestInputSettings::sensitivitiesAreStoredAsGains_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("analog");
    QTest::addColumn<double>("gain"); // for analog: added to adc-in-dBu

    QTest::newRow("analog 40 dB") << "analog" << "40 dB Gain" << true << -4.0;
    QTest::newRow("analog 32 dB") << "analog" << "32 dB Gain" << true << -12.0;
    QTest::newRow("aes -24") << "aes" << "-24 dBFS" << false << 24.0;
    QTest::newRow("network -18") << "network" << "-18 dBFS" << false << 18.0;
}

void TestInputSettings::sensitivitiesAreStoredAsGains()
{
    QFETCH(QString, kind);
    QFETCH(QString, entry);
    QFETCH(bool, analog);
    QFETCH(double, gain);

    // The running amplifier's preset knows the model's analog reference level.
    DemoAmp2 rig(m_registry.get(), threeChannels);
    QVERIFY(rig.inStep());
    Pxa::DPreset *preset = rig.live.get();
    const double adc = preset->value(adcInDbu).toDouble();
    // A value that is missing would read as 0 and turn the expected analog gains into plain
    // negative numbers, so the test stops here in that case.
    QVERIFY(adc > 0.0);
    // A gain equal to the reference level stands for 0 dBu, shown as "44 dB Gain". From this known
    // start the choices of 40 and 32 dB are real changes.
    preset->setValue(analogGain, adc, true);
    const TIAddr address = kind == QLatin1String("analog") ? analogGain
                                                           : (kind == QLatin1String("aes") ? aesGain : networkGain);
    const QVariant before = preset->value(address);

    GainSensitivityWidget widget;
    UiPresetConnector connector(preset, nullptr);
    widget.connectTo(&connector, preset);
    connector.updateAll();
    // Loaded from the gains: analog 0 dBu, digital -30 dBFS.
    QCOMPARE(widget.analogSpin()->value(), 0.0);
    QCOMPARE(widget.analogCombo()->currentText(), QStringLiteral("44 dB Gain"));
    QCOMPARE(widget.aesCombo()->currentText(), QStringLiteral("-30 dBFS"));
    QCOMPARE(widget.networkSpin()->value(), -30.0);

    QComboBox *combo = widget.findChild<QComboBox *>(kind + QStringLiteral("Combo"));
    QDoubleSpinBox *spin = widget.findChild<QDoubleSpinBox *>(kind + QStringLiteral("Spin"));
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    choose(combo, entry);
    // Deferred: marked, not written.
    QCOMPARE(spin->property("dirty").toBool(), true);
    // The choice has reached the editors but not the preset, which keeps its old value until
    // submitDeferred() is called.
    QCOMPARE(preset->value(address), before);

    connector.submitDeferred();
    // "40 dB Gain" is expected as the reference level minus 4, while "-24 dBFS" is expected as 24
    // whatever the reference level is.
    const double expected = analog ? adc + gain : gain;
    // The comparison leaves room for rounding, since the analog value is the result of a
    // subtraction.
    QVERIFY2(qAbs(preset->value(address).toDouble() - expected) < 1e-6,
             qPrintable(preset->value(address).toString()));
}

void TestInputSettings::editsStayInTheCopyUntilSave()
{
    RecordingPrompterGuard prompter;
    DemoAmp2 rig(m_registry.get(), threeChannels);
    QVERIFY(rig.inStep());
    const double adc = rig.live->value(adcInDbu).toDouble();

    QScopedPointer<InputSettingsDialog> dialog(
        new InputSettingsDialog(std::make_unique<Pxl::PresetProviderSma2>(rig.manager.get())));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Input Settings"));
    QCOMPARE(dialog->tabs()->tabText(0), QStringLiteral("Input Mix"));
    QCOMPARE(dialog->tabs()->tabText(1), QStringLiteral("Gain Sensitivity"));
    QVERIFY(dialog->workingPreset());
    QVERIFY(dialog->isEnabled());
    // The unused fourth channel is left out.
    QCOMPARE(dialog->inputMix()->model()->rowCount(), 3);
    SAVE_SCREENSHOT(dialog.data(), QStringLiteral("inputsettings_inputmix"));

    // The fallbacks of the copy show in the mix at once: network 3 then also
    // takes D3.
    QVERIFY(!dialog->inputMix()->model()->index(2, 6).data(Qt::DisplayRole).toBool());
    // Row 2 takes N3, and column 6 is D3, the AES input of the same number. The mix has to follow
    // the value in the copy without being loaded again.
    dialog->workingPreset()->setValue(fallbackToAes, true);
    QVERIFY(dialog->inputMix()->model()->index(2, 6).data(Qt::DisplayRole).toBool());

    click(dialog->inputMix(), 0, 1); // channel 1 adds A2: analog sum
    click(dialog->inputMix(), 2, 10); // channel 3 lets go of N3: off
    dialog->tabs()->setCurrentIndex(1);
    GainSensitivityWidget *gains = dialog->gainSensitivity();
    choose(gains->analogCombo(), QStringLiteral("40 dB Gain"));
    choose(gains->aesCombo(), QStringLiteral("-24 dBFS"));
    type(gains->networkSpin(), QStringLiteral("-12.5"));
    // No entry stands for -12.5 dBFS, so the combo box is empty while the spin box keeps the value
    // that Save stores as 12.5.
    QCOMPARE(gains->networkCombo()->currentIndex(), -1);
    SAVE_SCREENSHOT(dialog.data(), QStringLiteral("inputsettings_gainsensitivity"));

    // Nothing has reached the device's preset.
    QCOMPARE(rig.live->value(inputType(0)).toInt(), int(Pxa::Analog1));
    QCOMPARE(rig.live->value(aesGain).toDouble(), 30.0);
    QCOMPARE(rig.live->value(fallbackToAes).toBool(), false);

    // Meanwhile the device's preset changes elsewhere; the copy changes a
    // value that is no input setting. Neither is lost nor copied by Save.
    rig.live->setValue(channelGain(1), -6.0);
    // Channel 1 now has a gain of -20 in the copy alone. If Save replaced the device's preset with
    // the whole copy, this value would go along and the -6 set on channel 2 would be lost.
    dialog->workingPreset()->setValue(channelGain(0), -20.0);
    // A single value changing in the device's preset leaves the dialog open. A preset replaced as
    // a whole closes it, as newDevicePresetClosesWithoutSaving() checks.
    QVERIFY(dialog->isVisible());

    // The message has to be announced before the click, and QtTest fails the test if it does not
    // come. The analog number is left open because it depends on the reference level; the other
    // two follow from the edits above.
    QTest::ignoreMessage(QtDebugMsg,
                         QRegularExpression(QStringLiteral("^Setting gains analog: [0-9.]+ , aes: 24 , dante: 12.5$")));
    QTest::mouseClick(button(dialog.data(), "saveButton"), Qt::LeftButton);
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QVERIFY(!dialog->isVisible());
    QCOMPARE(prompter->boxes.size(), 0);

    QCOMPARE(rig.live->value(inputType(0)).toInt(), int(Pxa::AnalogSum));
    QCOMPARE(rig.live->value(inputType(1)).toInt(), int(Pxa::AesSum));
    QCOMPARE(rig.live->value(inputType(2)).toInt(), int(Pxa::Off));
    QCOMPARE(rig.live->value(fallbackToAes).toBool(), true);
    // "40 dB Gain" stands for 4 dBu, so the stored gain is the reference level minus 4.
    QVERIFY(qAbs(rig.live->value(analogGain).toDouble() - (adc - 4.0)) < 1e-6);
    QCOMPARE(rig.live->value(aesGain).toDouble(), 24.0);
    QCOMPARE(rig.live->value(networkGain).toDouble(), 12.5);
    QCOMPARE(rig.live->value(channelGain(1)).toDouble(), -6.0);
    // The -20 from the copy has stayed behind, and the gain of channel 1 still reads 0.
    QCOMPARE(rig.live->value(channelGain(0)).toDouble(), 0.0);

    // The device runs it.
    QTRY_COMPARE(rig.amp()->livePreset()->value(inputType(0)).toInt(), int(Pxa::AnalogSum));
    // Once the input type has arrived the other values are compared without waiting, which relies
    // on Save reaching the device as one write.
    QCOMPARE(rig.amp()->livePreset()->value(aesGain).toDouble(), 24.0);
    QCOMPARE(rig.amp()->livePreset()->value(networkGain).toDouble(), 12.5);
    QCOMPARE(rig.amp()->livePreset()->value(fallbackToAes).toBool(), true);
    QCOMPARE(rig.amp()->livePreset()->value(channelGain(1)).toDouble(), -6.0);
    QVERIFY(rig.inStep());
}

void TestInputSettings::cancelChangesNothing()
{
    DemoAmp2 rig(m_registry.get(), threeChannels);
    QVERIFY(rig.inStep());
    // Taken before the dialog opens, so the comparison at the end covers opening, editing and
    // cancelling together.
    const QByteArray before = m_registry->binaryConverter()->binaryFromPreset(*rig.live);

    QScopedPointer<InputSettingsDialog> dialog(
        new InputSettingsDialog(std::make_unique<Pxl::PresetProviderSma2>(rig.manager.get())));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
    click(dialog->inputMix(), 1, 4); // channel 2 lets go of D1: AES 2
    dialog->tabs()->setCurrentIndex(1);
    choose(dialog->gainSensitivity()->aesCombo(), QStringLiteral("-18 dBFS"));

    // The spies start after the edits and count what Cancel itself sets off. Writing back equal
    // values would pass the comparison of the bytes but show up here.
    QSignalSpy changed(rig.live.get(), &Pxa::DPreset::presetChanged);
    QSignalSpy values(rig.live.get(), &Pxa::DPreset::valueChanged);
    QTest::mouseClick(button(dialog.data(), "cancelButton"), Qt::LeftButton);
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    QVERIFY(!dialog->isVisible());
    QCOMPARE(changed.count(), 0);
    QCOMPARE(values.count(), 0);
    QCOMPARE(m_registry->binaryConverter()->binaryFromPreset(*rig.live), before);
    QCOMPARE(rig.manager->categorySyncState(Pxl::AbstractSyncManager::Preset), Pxl::AbstractSyncManager::InSync);
}

void TestInputSettings::newDevicePresetClosesWithoutSaving()
{
    DemoAmp2 rig(m_registry.get(), threeChannels);
    QVERIFY(rig.inStep());

    QScopedPointer<InputSettingsDialog> dialog(
        new InputSettingsDialog(std::make_unique<Pxl::PresetProviderSma2>(rig.manager.get())));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
    dialog->tabs()->setCurrentIndex(1);
    choose(dialog->gainSensitivity()->aesCombo(), QStringLiteral("-18 dBFS"));

    // Another preset arrives: the dialog closes, the edit is dropped.
    const std::unique_ptr<Pxa::DPreset> other(rig.live->clone());
    // The new name makes the arriving preset recognisable, so the test can tell later that it was
    // kept.
    other->setValue(Pxa::inputAddress(0).child("name"), QStringLiteral("Recalled"));
    rig.live->copyFrom(*other, true);
    // Nothing waits after copyFrom(), so the dialog has to close within that call, before its old
    // copy could be saved over the new preset.
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    // A saved edit would read 18 here, from the chosen -18 dBFS.
    QCOMPARE(rig.live->value(aesGain).toDouble(), 30.0);
    QCOMPARE(rig.live->value(Pxa::inputAddress(0).child("name")).toString(), QStringLiteral("Recalled"));
}

void TestInputSettings::deviceGoingAwayClosesWithAMessage_data()
{
    QTest::addColumn<bool>("presetGoes");
    // The device manager deletes the sync manager with its live preset; the
    // dialog notices at once. Without the preset going, it notices on Save.
    QTest::newRow("manager and preset go") << true;
    QTest::newRow("manager goes, then Save") << false;
}

void TestInputSettings::deviceGoingAwayClosesWithAMessage()
{
    QFETCH(bool, presetGoes);
    RecordingPrompterGuard prompter;
    DemoAmp2 rig(m_registry.get(), threeChannels);
    QVERIFY(rig.inStep());

    // The dialog deletes itself when it closes, so the test merely watches it with a QPointer. An
    // owning pointer would delete it a second time.
    QPointer<InputSettingsDialog> dialog(
        new InputSettingsDialog(std::make_unique<Pxl::PresetProviderSma2>(rig.manager.get())));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
    choose(dialog->gainSensitivity()->aesCombo(), QStringLiteral("-18 dBFS"));

    rig.manager.reset();
    if (presetGoes) {
        rig.live.reset();
        // The dialog is disabled before the event loop runs again, so no further edit or Save can
        // reach a preset that is gone. Its deletion comes later, hence the wait below.
        QVERIFY(!dialog->isEnabled());
    } else {
        QTest::mouseClick(button(dialog.data(), "saveButton"), Qt::LeftButton);
    }
    QTRY_VERIFY(dialog.isNull());
    // Both rows expect a single box with the same text, whether the loss is noticed at once or on
    // Save.
    QCOMPARE(prompter->boxes.size(), 1);
    QCOMPARE(prompter->boxes.at(0).icon, QMessageBox::Warning);
    QCOMPARE(prompter->boxes.at(0).title, QStringLiteral("Input Settings"));
    QCOMPARE(prompter->boxes.at(0).text,
             QStringLiteral("The device is no longer available. The input settings have not been saved."));
    // The live preset can be read only in the row that kept it; in the other one the pointer has
    // been reset.
    if (!presetGoes)
        QCOMPARE(rig.live->value(aesGain).toDouble(), 30.0);
}

void TestInputSettings::waitsForThePresetAndReportsFailure_data()
{
    QTest::addColumn<int>("availability");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<QString>("failure");

    // Both failure rows get the same kind of answer. The text follows from the availability: 1
    // leads to "failed to obtain" and 2 to "failed to read".
    QTest::newRow("read") << 1 << true << QString();
    QTest::newRow("not obtained") << 1 << false << "Application failed to obtain device state.";
    QTest::newRow("unreadable") << 2 << false << "Application failed to read device state.";
}

void TestInputSettings::waitsForThePresetAndReportsFailure()
{
    QFETCH(int, availability);
    QFETCH(bool, succeeds);
    QFETCH(QString, failure);
    RecordingPrompterGuard prompter;
    std::unique_ptr<Pxa::DPreset> preset = shapedAmp2Preset(*m_registry, threeChannels);
    // The dialog takes ownership of the provider. The plain pointer is good while the dialog
    // lives, and answer() is the last use of it.
    auto *provider = new ScriptedProvider(preset.get(), availability);

    QPointer<InputSettingsDialog> dialog(new InputSettingsDialog(std::unique_ptr<Pxl::PresetProvider>(provider)));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
    // Waiting: busy and disabled, no copy yet.
    QCOMPARE(provider->requests, 1);
    // Nothing can be edited before the preset has been read, since the working copy is made from
    // it and does not exist yet.
    QVERIFY(!dialog->isEnabled());
    auto *busy = dialog->findChild<ExtendedBusyAnimation *>(QStringLiteral("busyAnimation"));
    QVERIFY(busy->isBusy());
    QCOMPARE(busy->explanation(), QStringLiteral("Synchronising..."));
    QVERIFY(!dialog->workingPreset());
    SAVE_SCREENSHOT(dialog.data(), QStringLiteral("inputsettings_busy"));

    provider->answer(succeeds);
    if (succeeds) {
        QVERIFY(dialog->workingPreset());
        QVERIFY(dialog->isEnabled());
        QVERIFY(!busy->isBusy());
        QCOMPARE(dialog->inputMix()->model()->rowCount(), 3);
        QCOMPARE(prompter->boxes.size(), 0);
        // A successful read leaves the dialog open, so it does not delete itself and the test has
        // to do it, while the preset is still alive.
        delete dialog;
        return;
    }
    // After a failure the dialog closes by itself and is deleted through the event loop, so its
    // child pointers, such as the busy animation, must not be used from here on.
    QTRY_VERIFY(dialog.isNull());
    QCOMPARE(prompter->boxes.size(), 1);
    QCOMPARE(prompter->boxes.at(0).icon, QMessageBox::Critical);
    QCOMPARE(prompter->boxes.at(0).title, QStringLiteral("Sync Failure"));
    QCOMPARE(prompter->boxes.at(0).text, failure);
    QCOMPARE(prompter->boxes.at(0).buttons, QMessageBox::StandardButtons(QMessageBox::Close));
}

void TestInputSettings::saveReachesAnEmulatedDevice()
{
    EmulatedAmp2 rig(m_registry.get(), threeChannels);
    QVERIFY(rig.inStep());

    QScopedPointer<InputSettingsDialog> dialog(
        new InputSettingsDialog(std::make_unique<Pxl::PresetProviderSma2>(rig.manager.get())));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
    click(dialog->inputMix(), 1, 4); // channel 2 lets go of D1: AES 2
    dialog->tabs()->setCurrentIndex(1);
    choose(dialog->gainSensitivity()->analogCombo(), QStringLiteral("35 dB Gain"));
    QTest::mouseClick(button(dialog.data(), "saveButton"), Qt::LeftButton);
    // Save ends within the click, so the result and the live preset can be compared without
    // waiting.
    QCOMPARE(dialog->result(), int(QDialog::Accepted));

    QCOMPARE(rig.live->value(inputType(1)).toInt(), int(Pxa::Aes2));
    QVERIFY(rig.inStep());
    // The device received the same bytes as the binary form of the live preset, so Save sent the
    // preset as a whole, with the input type and the analog gain in one write.
    QCOMPARE(rig.link.emulated->writtenData(0x06), m_registry->binaryConverter()->binaryFromPreset(*rig.live));
}

} // namespace InputSettingsTest

using InputSettingsTest::TestInputSettings;

// The class with Q_OBJECT is defined in this .cpp file, so its moc output has to be included after
// it. The using declaration gives the macro a name without its namespace.
HALCYRA_WIDGET_TEST_MAIN(TestInputSettings)
#include "tst_inputsettings.moc"
