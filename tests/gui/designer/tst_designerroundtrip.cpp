#include <QObject>
#include <QString>
#include <QtTest>

#include "designerroundtrip.h"
#include "pxl/core/metatypes.h"
#include "support/screenroom.h"
#include "support/testsettings.h"
#include "support/widgettestmain.h"

// What the user edits in the designer survives File > Save Project and File >
// Open Project (designerroundtrip.h); the conversions to other device types
// are tst_designerconversionroundtrip.cpp's.
class TestDesignerRoundTrip : public QObject
{
    Q_OBJECT
    // Windows size themselves to a desktop's screen, not the offscreen one.
    HalcyraTest::ScreenRoomGuard m_screenRoom;

private slots:
    void initTestCase();
    void init();
    void editedSettingsSurviveSaveAndOpen_data();
    void editedSettingsSurviveSaveAndOpen();
    void typedAmplifierGainReachesThePrediction_data();
    void typedAmplifierGainReachesThePrediction();
};

void TestDesignerRoundTrip::initTestCase()
{
    Pxl::registerMetaTypes();
}

void TestDesignerRoundTrip::init()
{
    useEmptyTestSettings(QStringLiteral("TestDesignerRoundTrip"));
}

void TestDesignerRoundTrip::editedSettingsSurviveSaveAndOpen_data()
{
    QTest::addColumn<int>("row");
    for (int i = 0; i < roundTripEditRows().size(); ++i)
        QTest::newRow(roundTripEditRows().at(i).name) << i;
}

void TestDesignerRoundTrip::editedSettingsSurviveSaveAndOpen()
{
    QFETCH(int, row);
    roundTripEditSaveAndOpen(roundTripEditRows().at(row));
}

void TestDesignerRoundTrip::typedAmplifierGainReachesThePrediction_data()
{
    // The device type the demo is converted to, and the gain typed on the
    // Limiter page for the tweeter (Out 2).
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<double>("gain");
    QTest::newRow("generic amplifier, 20 dB") << 135 << 20.0;
    QTest::newRow("generic amplifier, 38.5 dB") << 135 << 38.5;
    QTest::newRow("ZOR 154, 26 dB") << 154 << 26.0;
}

// An amplifier without a table of channels takes the gain the user types on
// the Limiter page: the prediction plays the speaker through that gain, so the
// FIR designed afresh moves by the opposite of the typed gain's difference
// and the output's total stays on its target; after the save and the
// reopening too. (A prediction that ignored the typed gain would leave the
// FIR where it was.)
void TestDesignerRoundTrip::typedAmplifierGainReachesThePrediction()
{
    QFETCH(int, deviceType);
    QFETCH(double, gain);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("line.zorp"));
    QCOMPARE(ScenarioFiles::makeDemoProject(path), QString());
    RecordingPrompterGuard prompter;
    DesignerWindowRig rig;
    ZorDeveloperWindow *window = roundTripShownWindow(rig);
    QVERIFY(window);
    auto *openAction = window->findChild<QAction *>(QStringLiteral("openProjectAction"));
    auto *saveAction = window->findChild<QAction *>(QStringLiteral("saveAction"));
    QVERIFY(openAction && saveAction);
    prompter->fileAnswer = path;
    openAction->trigger();
    QVERIFY(roundTripIdle(rig, window));
    auto *selector = roundTripWidget<QComboBox>(window, QStringLiteral("deviceTypeSelector"));
    QVERIFY(selector);
    prompter->answer = QMessageBox::Yes;
    pickComboRow(selector, selector->findData(deviceType));
    QCOMPARE(rig.manager->deviceTypeId(), deviceType);
    QVERIFY(roundTripIdle(rig, window));

    // The tweeter's measured curve, its FIR and its total.
    PlotGroup *group = window->plotGroup();
    const QList<Pxl::FullCurveId> ids{Pxl::FullCurveId(Pxl::FullCurveId::Measurement, Pxl::FullCurveId::OutputSide, 1),
                                      Pxl::FullCurveId(Pxl::FullCurveId::Fir, Pxl::FullCurveId::OutputSide, 1),
                                      Pxl::FullCurveId(Pxl::FullCurveId::Net, Pxl::FullCurveId::OutputSide, 1)};
    for (const Pxl::FullCurveId &id : ids) {
        auto *box = group->findChild<QCheckBox *>(
            QStringLiteral("curveBox_%1_%2_%3").arg(id.type()).arg(id.side()).arg(id.index()));
        QVERIFY2(box && box->isEnabled(), qPrintable(id.toString()));
        if (!box->isChecked())
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
    }
    QVERIFY(roundTripIdle(rig, window));
    const auto levelsAt10k = [&] {
        QList<double> levels;
        for (const Pxl::FullCurveId &id : ids) {
            const QwtPlotCurve *curve = group->amplitudePlot()->curve(id);
            double level = std::nan("");
            for (size_t i = 0; curve && i < curve->dataSize(); ++i) {
                if (curve->sample(int(i)).x() >= 10000.0) {
                    level = curve->sample(int(i)).y();
                    break;
                }
            }
            levels << level;
        }
        return levels;
    };
    const QList<double> before = levelsAt10k();

    // The gain typed into Out 2's limiter editor.
    QWidget *editor = nullptr;
    roundTripShowPage(window, QStringLiteral("Limiter"));
    editor = roundTripWidget<QWidget>(window, QStringLiteral("limiterEditor1"));
    QVERIFY(editor);
    roundTripClickTabsTo(editor);
    auto *gainBox = roundTripWidget<QDoubleSpinBox>(editor, QStringLiteral("amplifierGainDoubleSpinBox"));
    QVERIFY(gainBox && gainBox->isVisible() && !gainBox->isReadOnly());
    const double gainBefore = gainBox->value();
    const Pxa::TIAddr extgain{"device", "output", 1, "extgain"};
    QCOMPARE(rig.manager->workingPreset()->value(extgain).toDouble(), gainBefore);
    typeAndEnter(gainBox, QString::number(gain, 'f', 1));
    QCOMPARE(rig.manager->workingPreset()->value(extgain).toDouble(), gain);
    QVERIFY(roundTripIdle(rig, window));
    const double step = gain - gainBefore;
    const auto judge = [&](const QString &when) {
        const QList<double> levels = levelsAt10k();
        // The measurement stays as it was. The FIR is designed again for the
        // new gain (the amplifier now adds step dB, the FIR takes them off);
        // the 512-tap design reaches its target within 0.1 dB at 10 kHz.
        const QList<double> expected{before.at(0), before.at(1) - step, before.at(2)};
        const QList<double> tolerance{0.01, 0.1, 0.1};
        for (int k = 0; k < ids.size(); ++k) {
            QVERIFY2(std::abs(levels.at(k) - expected.at(k)) <= tolerance.at(k),
                     qPrintable(QStringLiteral("%1, %2 at 10 kHz: %3 dB, expected %4 dB")
                                    .arg(when, ids.at(k).toString())
                                    .arg(levels.at(k))
                                    .arg(expected.at(k))));
        }
    };
    judge(QStringLiteral("typed"));
    if (QTest::currentTestFailed())
        return;
    const QStringList misses = roundTripTargetMisses(window, {1});
    QVERIFY2(misses.isEmpty(), qPrintable(misses.join(QLatin1Char('\n'))));

    saveAction->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!window->projectManagement()->projectDirty(), 120000);
    prompter->fileAnswer = path;
    openAction->trigger();
    QVERIFY2(prompter->boxes.isEmpty() || prompter->boxes.last().title == QStringLiteral("Changing Device Type"),
             qPrintable(prompter->describeBoxes()));
    QVERIFY(roundTripIdle(rig, window));
    QCOMPARE(rig.manager->workingPreset()->value(extgain).toDouble(), gain);
    judge(QStringLiteral("reopened"));
    SAVE_SCREENSHOT(window, QStringLiteral("designerroundtrip-typed-gain-%1").arg(deviceType));
}

HALCYRA_WIDGET_TEST_MAIN(TestDesignerRoundTrip)
#include "tst_designerroundtrip.moc"
