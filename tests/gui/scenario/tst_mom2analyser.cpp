// The MOM analyser over a real optimiser on a small line rig: nothing before a
// result, one update per finished run however often it was shown, delay
// curves of a beam only some elements have, the FIR taps of an element past
// the count, the C-weighted mean against NumPy, and an analyser that outlives
// its optimiser.

#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

#include <cmath>
#include <memory>

#include <qwt_plot_barchart.h>
#include <qwt_plot_curve.h>

#include "common/plots/plotfrequencygrid.h"
#include "common/styleparams/globalstyleparams.h"
#include "pxa/acoustics/beamsteeringpatchedmodulationfilter.h"
#include "pxl/scenario/beamsteeringalgomom.h"
#include "scenario/beamsteering/mom2analyser.h"
#include "support/beamsweeprig.h"
#include "support/pythonoracle.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace {

const QString meanScript = QStringLiteral(SCENARIO_TEST_DIR "/cweighted_mean.py");

double fieldValue(QWidget *analyser, const char *name)
{
    auto *box = analyser->findChild<QDoubleSpinBox *>(QLatin1String(name));
    return box ? box->value() : std::nan("");
}

bool runOnce(Pxl::BeamsteeringAlgoMom &optimizer)
{
    QSignalSpy finished(&optimizer, &Pxl::BeamsteeringAlgoMom::computationFinished);
    return optimizer.run().isEmpty() && finished.wait(60000);
}

} // namespace

class TestMom2Analyser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false")); }

    void followsItsOptimiser()
    {
        QWidget host;
        auto optimizer = std::make_unique<Pxl::BeamsteeringAlgoMom>();
        const Pxl::Mom::OptimizerInput input = HalcyraTest::smallBeamInput(6);
        optimizer->setArray(input.array->clone());
        optimizer->setVirtualAreas(input.areas);
        optimizer->setParams(input.params);
        auto *analyser = new Mom2Analyser(optimizer.get(), &host);
        auto *beams = analyser->findChild<QSpinBox *>(QStringLiteral("beamSelector"));
        auto *elements = analyser->findChild<QSpinBox *>(QStringLiteral("elementSelector"));
        QVERIFY(beams && elements);

        // Before any result: nothing to show.
        analyser->show();
        QVERIFY(QTest::qWaitForWindowExposed(analyser));
        QCOMPARE(analyser->updateCount(), 0);
        QVERIFY(analyser->delayCurves().isEmpty());
        QCOMPARE(fieldValue(analyser, "totalDoubleSpinBox"), 0.0);
        QTest::keyClick(beams, Qt::Key_Up);
        QCOMPARE(analyser->updateCount(), 0);
        QTest::keyClick(beams, Qt::Key_Down);

        // Shown, hidden and shown again: one update per finished run.
        QVERIFY(runOnce(*optimizer));
        QCOMPARE(analyser->updateCount(), 1);
        analyser->hide();
        analyser->show();
        const int shown = analyser->updateCount();
        QVERIFY(runOnce(*optimizer));
        QCOMPARE(analyser->updateCount(), shown + 1);
        QCOMPARE(analyser->delayCurves().size(), 6);
        QCOMPARE(analyser->ratingCurves().at(0)->dataSize(), size_t(plotFrequencyGrid().size()));
        QCOMPARE(fieldValue(analyser, "goScoreDoubleSpinBox"),
                 qBound(-10000.0, std::round(optimizer->optimizerResult().globalValue * 100.0) / 100.0, 100000.0));
        SAVE_SCREENSHOT(analyser, QStringLiteral("mom2analyser_result"));

        // A closed analyser ignores results until shown again.
        analyser->close();
        const int closed = analyser->updateCount();
        QVERIFY(runOnce(*optimizer));
        QCOMPARE(analyser->updateCount(), closed);
        analyser->show();
        QCOMPARE(analyser->updateCount(), closed + 1);

        // Beam 1 only on elements 1 and 4: their curves in their own colours.
        const auto &filters = optimizer->optimizerResult().filters;
        for (size_t i : {size_t(1), size_t(4)})
            filters[i]->addBeam(std::make_shared<Pxa::BeamsteeringPatchedModulationFilter>(*filters[i]->beams()[0]));
        QTest::keyClick(beams, Qt::Key_Up);
        QCOMPARE(beams->value(), 1);
        QCOMPARE(analyser->delayCurves().size(), 2);
        QCOMPARE(analyser->delayCurves().at(0)->pen().color(), GlobalStyleParams::instance()->colourCycleColour(1));
        QCOMPARE(analyser->delayCurves().at(1)->pen().color(), GlobalStyleParams::instance()->colourCycleColour(4));
        QTest::keyClick(beams, Qt::Key_Up);
        QVERIFY(analyser->delayCurves().isEmpty());

        // An element past the count: 512 zero bars; a real one has taps.
        elements->setValue(3);
        QCOMPARE(analyser->firChart()->dataSize(), size_t(512));
        bool anyTap = false;
        for (size_t k = 0; k < 512; ++k)
            anyTap = anyTap || analyser->firChart()->sample(k).y() != 0.0;
        QVERIFY(anyTap);
        elements->setFocus();
        elements->selectAll();
        QTest::keyClicks(elements, QStringLiteral("30"));
        QCOMPARE(elements->value(), 30);
        QCOMPARE(analyser->firChart()->dataSize(), size_t(512));
        for (size_t k = 0; k < 512; ++k)
            QCOMPARE(analyser->firChart()->sample(k).y(), 0.0);

        // The optimiser goes, the analyser stays and shows nothing.
        optimizer.reset();
        QVERIFY(analyser->delayCurves().isEmpty());
        QCOMPARE(analyser->firChart()->dataSize(), size_t(0));
        QCOMPARE(fieldValue(analyser, "totalDoubleSpinBox"), 0.0);
        QTest::keyClick(beams, Qt::Key_Down);
        elements->setValue(1);
        analyser->hide();
        analyser->show();
        QVERIFY(analyser->delayCurves().isEmpty());
    }

    // Against NumPy over the same grid, for values that change sign and span
    // orders of magnitude; both sums run in double precision over 1000 terms.
    void cWeightedMeanAgainstNumPy()
    {
        QVector<double> values;
        QJsonArray json;
        for (int k = 0; k < plotFrequencyGrid().size(); ++k) {
            values.append(std::sin(0.01 * k) * 30.0 + std::exp(-0.005 * k));
            json.append(values.back());
        }
        const HalcyraTest::PythonOracleOutput out =
            HalcyraTest::runPythonOracle(meanScript, QJsonDocument(QJsonObject{{"values", json}}));
        QVERIFY2(out.error.isEmpty(), qPrintable(out.error));
        const double expected = out.json.object().value(QStringLiteral("mean")).toDouble();
        QVERIFY(std::abs(Mom2Analyser::cWeightedMean(values) - expected) <= 1e-12 * std::max(1.0, std::abs(expected)));
        // The weighting peaks near 1 kHz below 1.
        QVector<double> ones(plotFrequencyGrid().size(), 1.0);
        const double mean = Mom2Analyser::cWeightedMean(ones);
        QVERIFY(mean > 0.5 && mean < 1.0);
    }
};

HALCYRA_WIDGET_TEST_MAIN(TestMom2Analyser)
#include "tst_mom2analyser.moc"
