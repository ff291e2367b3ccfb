// The delay alignment views' questions answered by the simulation of a
// working scenario: what it gives for a system of its audio system, and that
// it gives nothing while switched off or for a system outside it.

#include <QSignalSpy>
#include <QStringList>
#include <QThreadPool>
#include <QtTest>

#include <cmath>
#include <variant>

#include "pxl/scenario/devicesmodel.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/scenario/beamloudspeakersystemobject.h"
#include "pxl/scenario/listenerposition.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/scenariolistenermodel.h"
#include "scenario/analysis/delayalignmentmodel.h"
#include "pxl/soundfield/simulationrig.h"
#include "scenario/analysis/simulationalignment.h"
#include "support/conditionwait.h"
#include "support/widgettestmain.h"

namespace {

bool simulationAlignmentSettled(const QFuture<double> &future)
{
    const bool ended = HalcyraTest::waitForFuture(future, 60000);
    QCoreApplication::processEvents();
    return ended;
}

} // namespace

class TestSimulationAlignment : public QObject
{
    Q_OBJECT

private slots:
    void answers()
    {
        SimulationTest::Rig rig;
        QVERIFY(rig.open(SimulationTest::systemRows(5, 0, 0, 0, 0)));
        Pxl::Simulation *simulation = rig.simulation();
        SimulationAlignment alignment(simulation);
        Pxl::LoudspeakerSystemObject *system = rig.manager->devicesModel()->loudspeakerSystems().value(0);
        QVERIFY(system);
        const QVector3D at(10, 0, 1);

        // Off: nothing.
        QVERIFY(!alignment.isSimulationOn());
        QVERIFY(alignment.arrivalTime(at, system).isCanceled());
        QVERIFY(alignment.level(at, system).isCanceled());

        QSignalSpy built(&alignment, &AlignmentSimulation::audioSystemChanged);
        QSignalSpy band(&alignment, &AlignmentSimulation::frequencyBandChanged);
        simulation->setSimulationEnabled(true);
        QVERIFY(alignment.isSimulationOn());
        QVERIFY(built.wait(30000));
        simulation->setFrequencyBand(Pxa::FractionalOctaveBands(9, -12, 24));
        QCOMPARE(band.count(), 1);

        // A system of the audio system: the simulation's own answers.
        const QFuture<double> time = alignment.arrivalTime(at, system);
        const QFuture<double> direct = simulation->arrivalTime(at, system);
        const QFuture<double> level = alignment.level(at, system);
        QVERIFY(simulationAlignmentSettled(time) && simulationAlignmentSettled(direct)
                && simulationAlignmentSettled(level));
        QCOMPARE(time.result(), direct.result());
        QVERIFY(std::isfinite(level.result()));
        const std::optional<double> latency = alignment.processingDelay(system);
        QVERIFY(latency.has_value());
        // The sound starts after the latency (within one sample of the start rule).
        QVERIFY(time.result() >= *latency - 1.0 / 48000.0);
        QCOMPARE(alignment.response(at, system, Pxa::FrequencyGrid::standard()).size(), std::size_t(8193));

        // A system outside the audio system: no answer at all.
        QVERIFY(!alignment.processingDelay(nullptr));
        QVERIFY(alignment.level(at, nullptr).isCanceled());
        QVERIFY(alignment.arrivalTime(at, nullptr).isCanceled());
        QVERIFY(alignment.response(at, nullptr, Pxa::FrequencyGrid::standard()).empty());

        QThreadPool::globalInstance()->waitForDone();
        rig.manager.reset();
        QVERIFY(!alignment.isSimulationOn());
        QVERIFY(alignment.level(at, system).isCanceled());
    }

    // Two lines with their own processors, mirrored about the plane of the
    // listener "FOH" (20, 0, 1.7): their sound arrives at once, as loud. A
    // delay of the outputs or of the input channel of one of them moves its
    // arrival by that delay and leaves its level; a gain moves its level by
    // that gain and leaves its arrival; a muted one has neither.
    void alignmentFollowsTheProcessors()
    {
        SimulationTest::Rig rig;
        const QStringList boxes{QStringLiteral("BL.box"), QStringLiteral("BL.box")};
        QVERIFY(rig.open(SimulationTest::beamSystemRows(*rig.registry(), 5, 0, -3, 5, boxes)
                         + SimulationTest::beamSystemRows(*rig.registry(), 6, 0, 3, 5, boxes)));
        Pxl::DevicesModel *devices = rig.manager->devicesModel();
        auto *moved = qobject_cast<Pxl::BeamLoudspeakerSystemObject *>(devices->deviceObjectAt(devices->rowOfId(5)));
        auto *reference =
            qobject_cast<Pxl::BeamLoudspeakerSystemObject *>(devices->deviceObjectAt(devices->rowOfId(6)));
        auto *listeners = rig.manager->listenerObjectsModel();
        auto *foh = qobject_cast<Pxl::ListenerPosition *>(listeners->objectAt(listeners->rowOfId(1)));
        QVERIFY(moved && moved->beamPreset() && reference && foh);
        Pxl::Simulation *simulation = rig.simulation();
        SimulationAlignment alignment(simulation);
        DelayAlignmentModel model(rig.manager.get(), &alignment);
        QSignalSpy built(simulation, &Pxl::Simulation::audioSystemChanged);
        simulation->setSimulationEnabled(true);
        QVERIFY(built.wait(30000));
        simulation->setFrequencyBand(*Pxl::Simulation::bandOfType(2, 4));
        model.setReference(reference);
        model.setListener(foh);
        const auto cell = [&model, moved](int column) {
            for (int row = 0; row < model.rowCount(); ++row) {
                if (model.sourceAt(row) == moved)
                    return model.index(row, column).data().toString();
            }
            return QStringLiteral("<no row>");
        };
        QTRY_COMPARE_WITH_TIMEOUT(cell(1), QStringLiteral("0.0 ms"), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(cell(2), QStringLiteral("0.0 dB"), 30000);

        // Each step as the device editor sets it; the cells are checked once
        // a setting holds on every channel it is made on.
        const struct
        {
            const char *tag;
            int index;
            const char *item;
            QVariant value;
            const char *time;
            const char *level;
        } steps[] = {{"output", 0, "delay", 48, nullptr, nullptr},
                     {"output", 1, "delay", 48, nullptr, nullptr},
                     {"output", 2, "delay", 48, nullptr, nullptr},
                     {"output", 3, "delay", 48, "1.0 ms", "0.0 dB"},
                     {"input", 0, "delay", 2400, "51.0 ms", "0.0 dB"},
                     {"output", 0, "gain", -6.0, nullptr, nullptr},
                     {"output", 1, "gain", -6.0, nullptr, nullptr},
                     {"output", 2, "gain", -6.0, nullptr, nullptr},
                     {"output", 3, "gain", -6.0, "51.0 ms", "-6.0 dB"},
                     {"input", 0, "gain", 4.5, "51.0 ms", "-1.5 dB"},
                     {"input", 0, "mute", true, "-", "-"}};
        for (const auto &step : steps) {
            QVERIFY(moved->beamPreset()->setValue(
                Pxa::TIAddr::deviceRoot().child(QLatin1String(step.tag), step.index).child(QLatin1String(step.item)),
                step.value));
            if (!step.time)
                continue;
            QTRY_COMPARE_WITH_TIMEOUT(cell(1), QLatin1String(step.time), 30000);
            if (step.level)
                QTRY_COMPARE_WITH_TIMEOUT(cell(2), QLatin1String(step.level), 30000);
        }
        // Silent: neither a time, nor a level (the simulation's floor is no
        // level to show), nor a class.
        QVERIFY(!std::holds_alternative<double>(model.levelOf(moved)));
        QCOMPARE(model.category(moved), DelayAlignmentModel::Unknown);
        QThreadPool::globalInstance()->waitForDone();
    }

    // After a move of one system (and back to the reference's place), every
    // cell of the table the view kept shows what a table made afresh shows.
    void movedTableEqualsAFreshOne()
    {
        SimulationTest::Rig rig;
        const QStringList boxes{QStringLiteral("BL.box"), QStringLiteral("BL.box")};
        QVERIFY(rig.open(SimulationTest::beamSystemRows(*rig.registry(), 5, 0, -3, 5, boxes)
                         + SimulationTest::beamSystemRows(*rig.registry(), 6, 0, 3, 5, boxes)));
        Pxl::DevicesModel *devices = rig.manager->devicesModel();
        auto *moved = qobject_cast<Pxl::LoudspeakerSystemObject *>(devices->deviceObjectAt(devices->rowOfId(5)));
        auto *reference = qobject_cast<Pxl::LoudspeakerSystemObject *>(devices->deviceObjectAt(devices->rowOfId(6)));
        auto *listeners = rig.manager->listenerObjectsModel();
        auto *foh = qobject_cast<Pxl::ListenerPosition *>(listeners->objectAt(listeners->rowOfId(1)));
        QVERIFY(moved && reference && foh);
        Pxl::Simulation *simulation = rig.simulation();
        SimulationAlignment alignment(simulation);
        QSignalSpy built(simulation, &Pxl::Simulation::audioSystemChanged);
        simulation->setSimulationEnabled(true);
        QVERIFY(built.wait(30000));
        simulation->setFrequencyBand(*Pxl::Simulation::bandOfType(2, 4));
        const auto cells = [](const DelayAlignmentModel &model) {
            QStringList texts;
            for (int row = 0; row < model.rowCount(); ++row) {
                for (int column = 0; column < model.columnCount(); ++column)
                    texts << model.index(row, column).data().toString();
            }
            return texts;
        };
        // No value still computing: a relative cell reads "-" while only
        // one of its two values has come, so the texts alone do not say it.
        const auto settled = [&cells](const DelayAlignmentModel &model) {
            const auto computing = [](const DelayAlignmentModel::Value &value) {
                return !DelayAlignmentModel::isNumber(value)
                       && std::get<DelayAlignmentModel::Status>(value) == DelayAlignmentModel::Computing;
            };
            for (int row = 0; row < model.rowCount(); ++row) {
                Pxl::LoudspeakerSystemObject *source = model.sourceAt(row);
                if (computing(model.arrivalTimeOf(source)) || computing(model.levelOf(source)))
                    return false;
            }
            const QStringList texts = cells(model);
            return !texts.isEmpty() && !texts.contains(QStringLiteral("..."));
        };
        DelayAlignmentModel kept(rig.manager.get(), &alignment);
        kept.setReference(reference);
        kept.setListener(foh);
        QTRY_VERIFY_WITH_TIMEOUT(!simulation->isBuilding() && settled(kept), 30000);
        const QStringList before = cells(kept);

        const struct
        {
            double x;
            double y;
        } places[] = {{8.0, -1.0}, {0.0, -3.0}};
        for (const auto &place : places) {
            built.clear();
            moved->setValue(QStringLiteral("ls.pos_x"), place.x);
            moved->setValue(QStringLiteral("ls.pos_y"), place.y);
            QVERIFY(built.wait(30000));
            QTRY_VERIFY_WITH_TIMEOUT(!simulation->isBuilding() && settled(kept), 30000);
            DelayAlignmentModel fresh(rig.manager.get(), &alignment);
            fresh.setReference(reference);
            fresh.setListener(foh);
            // A value asked while a build ran is asked again once it ends.
            QTRY_COMPARE_WITH_TIMEOUT(cells(kept), cells(fresh), 30000);
        }
        // Back where it stood: the values of the start.
        QTRY_COMPARE_WITH_TIMEOUT(cells(kept), before, 30000);
        QThreadPool::globalInstance()->waitForDone();
    }
};

HALCYRA_WIDGET_TEST_MAIN(TestSimulationAlignment)
#include "tst_simulationalignment.moc"
