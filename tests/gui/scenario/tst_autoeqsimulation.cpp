// The auto-EQ's apply page over the program's own simulation: a line with
// its own processor (two boxes of two point sources 1 m apart, whose comb
// puts a null at 1.25 kHz into the 750 .. 1500 Hz midband at the listener)
// in subsystem 1, judged at the listener position "FOH" (20, 0, 1.7). Its
// input FIR realises the model curve at the model's level, and a subsystem
// that has nothing to realise designs nothing.

#include <QPushButton>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>

#include <cmath>

#include "common/plots/curveplotcurve.h"
#include "pxa/dsp/firfilter.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/scenario/autoeqobject.h"
#include "pxl/scenario/autoeqsmodel.h"
#include "pxl/scenario/beamloudspeakersystemobject.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/soundfield/simulationrig.h"
#include "scenario/autoeq/applyautoeqwidget.h"
#include "support/autoeqfiroracle.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace {

// The scenario: line 5 of two boxes in subsystem 1, which its listener
// judges (or, without listener, nothing judges).
QStringList autoEqSimulationRows(Pxl::DCRUniversal &registry, bool listener, bool targetBands)
{
    const QStringList boxes{QStringLiteral("BL.box"), QStringLiteral("BL.box")};
    QStringList rows = SimulationTest::beamSystemRows(registry, 5, 0, -3, 5, boxes);
    rows << QStringLiteral("UPDATE device_loudspeaker_system SET auto_eq_id = 1 WHERE device_id = 5;");
    if (listener)
        rows << QStringLiteral("UPDATE auto_eq SET listener_object_id = 1 WHERE id = 1;");
    if (!targetBands)
        rows << QStringLiteral("DELETE FROM auto_eq_biquad;");
    return rows;
}

Pxl::AutoEqObject *autoEqSimulationSubsystem(SimulationTest::Rig &rig)
{
    auto *model = qobject_cast<Pxl::AutoEqsModel *>(rig.manager->autoEqsModel());
    return model ? model->autoEqAt(model->rowOfId(1)) : nullptr;
}

// The log lines of FIR designs that failed.
QStringList autoEqSimulationFirFailures(const SimulationTest::AcousticLog &log)
{
    return log.lines().filter(QRegularExpression(QStringLiteral("^No FIR of ")));
}

double autoEqSimulationMidbandMeanDb(const QVector<double> &curve)
{
    // Points 256 .. 511 of the standard grid: 750 Hz up to 1500 Hz.
    double sum = 0.0;
    for (int k = 256; k < 512; ++k)
        sum += curve.value(k);
    return 20.0 * std::log10(sum / 256.0);
}

} // namespace

class TestAutoEqSimulation : public QObject
{
    Q_OBJECT

private slots:
    void inputFirRealisesTheModelCurve_data();
    void inputFirRealisesTheModelCurve();
    void nothingToRealiseDesignsNothing_data();
    void nothingToRealiseDesignsNothing();
};

void TestAutoEqSimulation::inputFirRealisesTheModelCurve_data()
{
    QTest::addColumn<bool>("targetBands");
    // The model curve's own midband mean lies above 0 dB, where the comb's
    // null is lifted towards the target.
    QTest::newRow("flat target") << false;
    // The fixture's subsystem has two bands in its target, which lower the
    // model around 1 kHz.
    QTest::newRow("target with bands") << true;
}

void TestAutoEqSimulation::inputFirRealisesTheModelCurve()
{
    QFETCH(bool, targetBands);
    SimulationTest::Rig rig;
    QVERIFY(rig.open(autoEqSimulationRows(*rig.registry(), true, targetBands)));
    QVERIFY(rig.enableAndWait());
    Pxl::AutoEqObject *object = autoEqSimulationSubsystem(rig);
    QVERIFY(object);
    SimulationTest::AcousticLog log;
    object->hold();
    QTRY_VERIFY_WITH_TIMEOUT(object->isModelCurveReady() && !object->curves().modelCurve.isEmpty(), 30000);
    const Pxl::Orv::AutoEqCurves curves = object->curves();
    QCOMPARE(curves.modelCurve.size(), int(curves.grid.pointCount));
    // The case this test is about: a model whose midband is not at 0 dB, so
    // that a FIR levelled to its own midband would miss it everywhere.
    const double modelMidband = autoEqSimulationMidbandMeanDb(curves.modelCurve);
    QVERIFY2(std::abs(modelMidband) > 1.0, qPrintable(QString::number(modelMidband)));

    ApplyAutoEqWidget page(rig.manager.get(), nullptr);
    page.setAutoEqObject(object);
    page.resize(900, 600);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // The line's processor takes an input FIR of 1024 taps.
    QCOMPARE(page.mode(), 1);
    const Pxa::FirFilter *fir = page.firForTaps(1024);
    QVERIFY(fir);
    QCOMPARE(page.firItem()->title().text(), QStringLiteral("FIR (1024 Taps)"));
    QVERIFY2(autoEqSimulationFirFailures(log).isEmpty(), qPrintable(autoEqSimulationFirFailures(log).join('\n')));

    // Against NumPy, the FIR's magnitude is the model curve at its level
    // within 0.5 dB from 200 Hz to 20 kHz: 1024 taps smooth the model's
    // notches and the steep cut-offs a little; a FIR levelled to its own
    // midband sits the model's midband mean away from it everywhere.
    QString error;
    const double deviation = HalcyraTest::autoEqFirDeviationDb(*fir, curves.modelCurve, int(curves.grid.pointCount),
                                                               &error, 200.0, 20000.0);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY2(deviation < 0.5, qPrintable(QStringLiteral("%1 dB (model midband %2 dB)").arg(deviation).arg(modelMidband)));
    SAVE_SCREENSHOT(&page, QStringLiteral("autoeq-apply-page-line-fir-%1").arg(targetBands ? "bands" : "flat"));
    object->release();
    QThreadPool::globalInstance()->waitForDone();
}

void TestAutoEqSimulation::nothingToRealiseDesignsNothing_data()
{
    QTest::addColumn<bool>("listener");
    QTest::addColumn<bool>("muted");
    // Nothing to judge at: the simulation's neutral curves.
    QTest::newRow("subsystem without listener") << false << false;
    // Every output of the line muted: nothing arrives at the listener.
    QTest::newRow("every output of the line muted") << true << true;
}

void TestAutoEqSimulation::nothingToRealiseDesignsNothing()
{
    QFETCH(bool, listener);
    QFETCH(bool, muted);
    SimulationTest::Rig rig;
    QVERIFY(rig.open(autoEqSimulationRows(*rig.registry(), listener, false)));
    QVERIFY(rig.enableAndWait());
    if (muted) {
        Pxl::DevicesModel *devices = rig.manager->devicesModel();
        auto *line = qobject_cast<Pxl::BeamLoudspeakerSystemObject *>(devices->deviceObjectAt(devices->rowOfId(5)));
        QVERIFY(line && line->beamPreset());
        for (int k = 0; k < 4; ++k)
            QVERIFY(line->beamPreset()->setValue(
                Pxa::TIAddr::deviceRoot().child(QStringLiteral("output"), k).child(QStringLiteral("mute")), true));
    }
    Pxl::AutoEqObject *object = autoEqSimulationSubsystem(rig);
    QVERIFY(object);
    SimulationTest::AcousticLog log;
    object->hold();
    QTRY_VERIFY_WITH_TIMEOUT(object->isModelCurveReady() && !object->curves().sourceCurve.isEmpty(), 30000);
    // Silence everywhere, as numbers: no gain to realise.
    const Pxl::Orv::AutoEqCurves curves = object->curves();
    for (int k = 0; k < curves.sourceCurve.size(); ++k)
        QVERIFY2(curves.sourceCurve[k] == 0.0 && curves.modelCurve.value(k) == 0.0,
                 qPrintable(QStringLiteral("point %1: source %2, model %3")
                                .arg(k)
                                .arg(curves.sourceCurve[k])
                                .arg(curves.modelCurve.value(k))));
    QVERIFY(!Pxl::autoEqModelCurveRealisable(curves));

    ApplyAutoEqWidget page(rig.manager.get(), nullptr);
    page.setAutoEqObject(object);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(page.mode(), 1);
    QVERIFY2(autoEqSimulationFirFailures(log).isEmpty(), qPrintable(autoEqSimulationFirFailures(log).join('\n')));
    QVERIFY(!page.firForTaps(1024));
    QCOMPARE(page.firItem()->dataSize(), size_t(0));
    QVERIFY(!page.resultItem()->isVisible());
    auto *recompute = page.findChild<QPushButton *>(QStringLiteral("recomputeButton"));
    QVERIFY(recompute);
    QVERIFY(!recompute->isEnabled());
    object->release();
    QThreadPool::globalInstance()->waitForDone();
}

HALCYRA_WIDGET_TEST_MAIN(TestAutoEqSimulation)
#include "tst_autoeqsimulation.moc"
