// The virtual matrix editors over the scenario's virtual matrix, whose
// outputs are the scenario's subsystems: one channel editor per output titled
// with its subsystem, renames during a transition rebuilding once, the
// chevrons following the current item, EQ bands up to the channel's maximum,
// and the signal display with and without a simulated signal.
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolBox>
#include <QtTest>

#include <map>

#include "common/models/dynamiceqtablemodel.h"
#include "common/style/applicationstyle.h"
#include "common/styleparams/globalstyleparams.h"
#include "pxa/preset/dpreset.h"
#include "pxl/scenario/autoeqobject.h"
#include "pxl/scenario/autoeqsmodel.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/virtualmatrixobject.h"
#include "pxl/soundfield/simulation.h"
#include "scenario/editors/simulationsignalsource.h"
#include "scenario/editors/virtualmatrixchanneleditor.h"
#include "scenario/editors/virtualmatrixsignalsource.h"
#include "scenario/editors/vmpreseteditor.h"
#include "support/autosplayrig.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace {

// Voltages and levels per channel as a test sets them.
class FakeVmSignals : public VirtualMatrixSignalSource
{
public:
    // A channel missing from the map yields nullopt, which is not the same as an entry of 0.0: the
    // first means no signal, the second a real value.
    std::optional<double> systemInputVoltage(int channel) const override
    {
        const auto it = voltages.find(channel);
        return it == voltages.end() ? std::nullopt : std::optional<double>(it->second);
    }
    std::optional<double> digitalSignalLevel(int channel) const override
    {
        const auto it = levels.find(channel);
        return it == levels.end() ? std::nullopt : std::optional<double>(it->second);
    }
    // Filling these maps notifies nobody. A test that changes them under a live editor must emit
    // audioSystemChanged or inputSignalChanged itself before it checks the display.
    std::map<int, double> voltages;
    std::map<int, double> levels;
};

// Icons of one colour per name, so that a test can tell them apart.
class VmNamedIcons : public GlobalStyleParams::IconProvider
{
public:
    // The hue is the name's hash modulo 360, and the flag and the colour argument are ignored.
    // Each call builds a new QIcon with its own cacheKey, so two icons share a key only when one
    // is a copy of the other.
    QIcon icon(const QString &name, bool, const QString &) override
    {
        QPixmap pixmap(8, 8);
        pixmap.fill(QColor::fromHsv(int(qHash(name) % 360u), 200, 200));
        return QIcon(pixmap);
    }
    QIcon speakerIcon() override { return icon(QStringLiteral("speaker"), false, QString()); }
    QIcon numberIcon(int number, bool) override { return icon(QString::number(number), false, QString()); }
};

// The rig is rebuilt for every test function and data row, while the fake signals live as long as
// the test object and are only emptied in between. Editors are locals of the test functions, so
// they are gone before cleanup() takes the rig away.
class TestVmPresetEditor : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test treats these three slots specially: initTestCase() runs once before everything,
    // init() and cleanup() around each test function and each of its data rows.
    void initTestCase();
    void init();
    void cleanup();

    void oneEditorPerSubsystem();
    void renamesDuringATransitionRebuildOnce();
    void chevronsFollowTheCurrentItem();
    void addEqUpToTheMaximum();
    void signalDisplay();
    void simulationSignals_data();
    void simulationSignals();
    void simulationSignalsFollowTheSimulation();

private:
    // Both helpers look their object up in the current rig on each call and hand out a non-owning
    // pointer, which must not be kept past cleanup().
    Pxl::VirtualMatrixObject *matrix() const;
    Pxl::AutoEqsModel *autoEqs() const;

    std::unique_ptr<HalcyraTest::AutoSplayRig> m_rig;
    FakeVmSignals m_signals;
};

} // namespace

void TestVmPresetEditor::initTestCase()
{
    initApplicationStyle(QString());
    qApp->setStyleSheet(loadApplicationStyle());
    // The chevrons told apart by colour.
    GlobalStyleParams::setStyle(QString(), QString(), new VmNamedIcons);
}

// A failed check here makes Qt Test skip the test function, so the tests can use matrix() and the
// first auto EQ without checking them again.
void TestVmPresetEditor::init()
{
    m_rig = std::make_unique<HalcyraTest::AutoSplayRig>();
    QVERIFY(m_rig->open(HalcyraTest::splayArrayRows({"RG.frame", "RG.top", "RG.top"}, {0, 2, 4})));
    QVERIFY(matrix());
    QVERIFY(autoEqs());
    QVERIFY(autoEqs()->rowCount() >= 1);
}

void TestVmPresetEditor::cleanup()
{
    m_rig.reset();
    // The maps outlive the rig, so a voltage left by one test would otherwise show up as a signal
    // in the next.
    m_signals.voltages.clear();
    m_signals.levels.clear();
}

Pxl::VirtualMatrixObject *TestVmPresetEditor::matrix() const
{
    Pxl::DevicesModel *devices = m_rig->manager()->devicesModel();
    // The device is found by its id, 1, and not by its row. The cast gives null if that device is
    // of another type, which init() catches.
    return qobject_cast<Pxl::VirtualMatrixObject *>(devices->deviceObjectAt(devices->rowOfId(1)));
}

Pxl::AutoEqsModel *TestVmPresetEditor::autoEqs() const
{
    return qobject_cast<Pxl::AutoEqsModel *>(m_rig->manager()->autoEqsModel());
}

void TestVmPresetEditor::oneEditorPerSubsystem()
{
    VmPresetEditor editor;
    QVERIFY(!editor.currentEqModel());
    editor.setContext(&m_signals, m_rig->manager());
    editor.setVirtualMatrix(matrix());
    // The expected count is read from the active preset, so the test holds for however many
    // outputs the rig's scenario produces.
    const int outputs = matrix()->activePreset()->deviceItem()->childCount(QStringLiteral("output"));
    QVERIFY(outputs >= 1);
    QCOMPARE(editor.toolBox()->count(), outputs);
    // Output i is paired with auto EQ i. The loop stops at the shorter of the two lists, so
    // autoEqAt() is never asked for a row that doesn't exist.
    for (int i = 0; i < outputs && i < autoEqs()->rowCount(); ++i)
        QCOMPARE(editor.toolBox()->itemText(i), autoEqs()->autoEqAt(i)->name());
    QCOMPARE(editor.currentEqModel(), editor.channelEditors().first()->eqModel());
    editor.resize(500, 500);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    SAVE_SCREENSHOT(&editor, QStringLiteral("vmpreseteditor"));
    editor.setVirtualMatrix(nullptr);
    QCOMPARE(editor.toolBox()->count(), 0);
    QVERIFY(!editor.currentEqModel());
}

void TestVmPresetEditor::renamesDuringATransitionRebuildOnce()
{
    VmPresetEditor editor;
    editor.setContext(&m_signals, m_rig->manager());
    editor.setVirtualMatrix(matrix());
    // Setting the context and the matrix may already have caused rebuilds, so the count is taken
    // afterwards and only differences from it are checked.
    const int before = editor.rebuildCount();
    Pxl::AutoEqObject *first = autoEqs()->autoEqAt(0);
    {
        // The guard's scope is the transition. Three renames inside leave the count at its old
        // value, and the closing brace releases the guard, after which exactly one rebuild must
        // have happened, showing the last name.
        Pxl::ScenarioDbManager::TransitionGuard transition(m_rig->manager());
        first->setValue(QStringLiteral("name"), QStringLiteral("Main A"));
        first->setValue(QStringLiteral("name"), QStringLiteral("Main B"));
        first->setValue(QStringLiteral("name"), QStringLiteral("Main C"));
        QCOMPARE(editor.rebuildCount(), before);
    }
    QCOMPARE(editor.rebuildCount(), before + 1);
    QCOMPARE(editor.toolBox()->itemText(0), QStringLiteral("Main C"));
    // Outside a transition a rename rebuilds at once.
    first->setValue(QStringLiteral("name"), QStringLiteral("Main D"));
    QCOMPARE(editor.rebuildCount(), before + 2);
    QCOMPARE(editor.toolBox()->itemText(0), QStringLiteral("Main D"));
}

void TestVmPresetEditor::chevronsFollowTheCurrentItem()
{
    Pxl::AutoEqsModel *model = autoEqs();
    // The test needs two items to switch between. With a single output it adds an auto EQ before
    // the editor exists and relies on the matrix gaining an output from it, which the count check
    // below confirms.
    if (matrix()->activePreset()->deviceItem()->childCount(QStringLiteral("output")) < 2) {
        QVERIFY(model->addAutoEq(QStringLiteral("Second"), QVariant(), QColor(Qt::red)));
    }
    VmPresetEditor editor;
    editor.setContext(&m_signals, m_rig->manager());
    editor.setVirtualMatrix(matrix());
    QToolBox *box = editor.toolBox();
    QVERIFY2(box->count() >= 2, qPrintable(QString::number(box->count())));
    // Item 0 is current at this point, so its icon is the one for the current item and item 1
    // carries the other.
    const qint64 up = box->itemIcon(0).cacheKey();
    const qint64 down = box->itemIcon(1).cacheKey();
    QVERIFY(!box->itemIcon(0).isNull());
    // Without this check, one icon used for both states would pass the comparisons after the
    // switch.
    QVERIFY(up != down);
    // The spy is attached after the matrix is set, so it counts only the change made by
    // setCurrentIndex().
    QSignalSpy current(&editor, &VmPresetEditor::currentEqChanged);
    box->setCurrentIndex(1);
    QCOMPARE(current.count(), 1);
    // The keys must have swapped exactly, which holds only if the editor reuses the same icons and
    // doesn't request new ones for each switch.
    QCOMPARE(box->itemIcon(1).cacheKey(), up);
    QCOMPARE(box->itemIcon(0).cacheKey(), down);
    QCOMPARE(editor.currentEqModel(), editor.channelEditors().at(1)->eqModel());
}

void TestVmPresetEditor::addEqUpToTheMaximum()
{
    VirtualMatrixChannelEditor editor;
    editor.setSimulation(&m_signals);
    editor.setChannel(matrix(), Pxa::TIAddr{"device", "output"});
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    auto *add = editor.findChild<QPushButton *>(QStringLiteral("addEqButton"));
    QVERIFY(add);
    QVERIFY(add->isEnabled());
    int clicks = 0;
    // The cap of 200 clicks ends the loop even if the button never disables itself; the check
    // after it then fails instead of the test hanging.
    while (add->isEnabled() && clicks < 200) {
        QTest::mouseClick(add, Qt::LeftButton);
        ++clicks;
    }
    QVERIFY(!add->isEnabled());
    // The limit is confirmed from the preset's side too: the model has as many rows as the output
    // has bands, and the output itself refuses another.
    const Pxa::TreeItem *output = matrix()->activePreset()->item(Pxa::TIAddr{"device", "output"});
    QCOMPARE(editor.eqModel()->rowCount(), output->childCount(QStringLiteral("eq")));
    QVERIFY(!output->canAddChild(QStringLiteral("eq")));
    settleForScreenshot(&editor);
    SAVE_SCREENSHOT(&editor, QStringLiteral("virtualmatrixchanneleditor_full"));
    // Removing one band enables the button again.
    QVERIFY(editor.eqModel()->removeRow(0));
    QVERIFY(add->isEnabled());
}

void TestVmPresetEditor::signalDisplay()
{
    VirtualMatrixChannelEditor editor;
    editor.setSimulation(&m_signals);
    auto *stack = editor.findChild<QStackedWidget *>(QStringLiteral("voltageStack"));
    auto *digital = editor.findChild<QDoubleSpinBox *>(QStringLiteral("digitalSignalBox"));
    QVERIFY(stack && digital);
    // Without a channel the simulation's signals change nothing.
    m_signals.voltages[0] = 2.0;
    emit m_signals.audioSystemChanged();
    // With no channel set, channel() is -1 and the display keeps its initial page and text,
    // although the source holds 2.0 for channel 0.
    QCOMPARE(editor.channel(), -1);
    QCOMPARE(stack->currentIndex(), 0);
    QCOMPARE(digital->text(), QStringLiteral("0.0 dBFS"));

    // Emptied before the channel is set, so that the first display of channel 0 finds no signal
    // and turns to page 1.
    m_signals.voltages.clear();
    editor.setChannel(matrix(), Pxa::TIAddr{"device", "output"});
    QCOMPARE(editor.channel(), 0);
    QCOMPARE(stack->currentIndex(), 1);
    QCOMPARE(editor.findChild<QLineEdit *>(QStringLiteral("lineEdit"))->text(), QStringLiteral("No Signal"));
    QCOMPARE(digital->text(), QStringLiteral("Off"));

    m_signals.voltages[0] = 1.5;
    m_signals.levels[0] = -12.2;
    // The new values reach the widgets only through this signal; the stack then returns to page 0.
    emit m_signals.inputSignalChanged();
    QCOMPARE(stack->currentIndex(), 0);
    QCOMPARE(digital->value(), -12.2);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    SAVE_SCREENSHOT(&editor, QStringLiteral("virtualmatrixchanneleditor_signal"));
}

// The simulation's source levels as the channels' signal: the voltage from
// the analogue level in dB re 1 V, the digital level in dBFS.
void TestVmPresetEditor::simulationSignals_data()
{
    // An invalid QVariant in the value columns stands for an expected nullopt.
    QTest::addColumn<int>("channel");
    QTest::addColumn<QVariant>("voltage");
    QTest::addColumn<QVariant>("digital");
    // The voltage is 10^(L/20): 0 dB gives 1, 20 dB gives 10, and 20·log10(0.5), about -6.0206 dB,
    // gives 0.5.
    QTest::newRow("0 dB and -12 dBFS") << 0 << QVariant(1.0) << QVariant(-12.0);
    QTest::newRow("+20 dB, no digital level") << 1 << QVariant(10.0) << QVariant();
    QTest::newRow("-6.0206 dB, 0 dBFS") << 2 << QVariant(0.5) << QVariant(0.0);
    QTest::newRow("no signal") << 3 << QVariant() << QVariant();
    // Both lists hold four levels, so index 4 is the first one past the end.
    QTest::newRow("beyond the channels") << 4 << QVariant() << QVariant();
    QTest::newRow("negative") << -1 << QVariant() << QVariant();
}

void TestVmPresetEditor::simulationSignals()
{
    QFETCH(int, channel);
    QFETCH(QVariant, voltage);
    QFETCH(QVariant, digital);
    using Level = Pxl::AudioSystemRoutingBuilder::InputLevel;
    // The second field tells whether the level counts. Channel 3 has 3.0 with false and must give
    // no voltage, just as 5.0 with false gives no digital level on channel 1.
    const SimulationSignalSource::InputLevels analog{Level{0.0, true}, Level{20.0, true},
                                                     Level{20.0 * std::log10(0.5), true}, Level{3.0, false}};
    const SimulationSignalSource::InputLevels digitals{Level{-12.0, true}, Level{5.0, false}, Level{0.0, true},
                                                       Level{}};
    const std::optional<double> v = SimulationSignalSource::voltageOf(analog, channel);
    const std::optional<double> d = SimulationSignalSource::levelOf(digitals, channel);
    QCOMPARE(v.has_value(), voltage.isValid());
    // The voltage goes through a logarithm and back, so it is compared within a tolerance; the
    // digital level is passed on unconverted and needs none.
    if (v)
        QVERIFY(qAbs(*v - voltage.toDouble()) < 1e-12);
    QCOMPARE(d.has_value(), digital.isValid());
    if (d)
        QCOMPARE(*d, digital.toDouble());
}

// Over the scenario's simulation before any build: no signal anywhere; its
// signals reach the channel editors' source, and a simulation that is gone
// answers none.
void TestVmPresetEditor::simulationSignalsFollowTheSimulation()
{
    // Held by pointer so that the simulation can be destroyed while the source still exists.
    auto simulation = std::make_unique<Pxl::Simulation>(m_rig->manager());
    SimulationSignalSource source(simulation.get());
    QVERIFY(!source.systemInputVoltage(0));
    QVERIFY(!source.digitalSignalLevel(0));
    QSignalSpy built(&source, &VirtualMatrixSignalSource::audioSystemChanged);
    QSignalSpy input(&source, &VirtualMatrixSignalSource::inputSignalChanged);
    // Emitted on the simulation but counted on the source, which shows that the source forwards
    // each signal exactly once.
    emit simulation->audioSystemChanged();
    emit simulation->inputSignalChanged();
    QCOMPARE(built.count(), 1);
    QCOMPARE(input.count(), 1);
    simulation.reset();
    QVERIFY(!source.systemInputVoltage(0));
}

HALCYRA_WIDGET_TEST_MAIN(TestVmPresetEditor)
#include "tst_vmpreseteditor.moc"
