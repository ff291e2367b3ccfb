// The delay alignment model over a simulation whose futures the test
// finishes, cancels or leaves running: its texts, classes, resets and
// restarts.

#include <QAbstractItemModelTester>
#include <QFont>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include "alignmentrig.h"
#include "pxl/core/metatypes.h"
#include "pxl/scenario/audiochangeinfo.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariosignalfilter.h"
#include "scenario/analysis/delayalignmentmodel.h"
#include "support/widgettestmain.h"

using AlignmentRig::Scene;
using Sim = FakeAlignmentSimulation;

namespace {

// Finds the row by its source, so a test need not know the order. A source without a row gives a
// text that no test expects, and the comparison fails with it.
QString cellText(const DelayAlignmentModel &model, Pxl::LoudspeakerSystemObject *source, int column)
{
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.sourceAt(row) == source)
            return model.index(row, column).data().toString();
    }
    return QStringLiteral("<no row>");
}

// Finishes every running request of the kind for every system with the value of its table.
void finishAll(Sim &sim, Sim::Kind kind, const QHash<QString, double> &values, const Scene &scene)
{
    // Systems missing from the table keep running. QHash has no fixed order, so a test must not
    // depend on which system finishes first.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        sim.finish(kind, scene.system(it.key()), it.value());
}

// The absolute value of a source as the cells write it.
QString absoluteText(const DelayAlignmentModel &model, Pxl::LoudspeakerSystemObject *source, int column)
{
    // A relative cell also depends on the reference, so it can read "-" while the source itself is
    // still computing. This text shows the source's own state: "..." while running, "-" when
    // refused. Column 1 is the arrival time; any other column is taken as the level.
    return column == 1 ? DelayAlignmentModel::formatValue(model.arrivalTimeOf(source), QStringLiteral(" ms"))
                       : DelayAlignmentModel::formatValue(model.levelOf(source), QStringLiteral(" dB"));
}

} // namespace

// The fixture adds a listener to the scene but does not hand it to the model, so a test decides
// with setListener() when the first requests start. The simulation records each request and a test
// ends it with finish(); results reach the cells through the event loop, hence the QTRY macros.
// The model tester runs along and reports broken indexes or signals as test failures.
class TestDelayAlignmentModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Pxl::registerMetaTypes(); }
    void init()
    {
        m_scene = std::make_unique<Scene>();
        QVERIFY2(m_scene->ok(), qPrintable(m_scene->rig.error));
        m_listener = m_scene->addPosition(QVector3D(10, 0, 1.2), 0.0, QStringLiteral("FOH"));
        QVERIFY(m_listener);
        m_model = std::make_unique<DelayAlignmentModel>(m_scene->rig.manager.get(), &m_scene->alignment);
        m_tester = std::make_unique<QAbstractItemModelTester>(m_model.get(),
                                                               QAbstractItemModelTester::FailureReportingMode::QtTest);
    }
    void cleanup()
    {
        // The tester watches the model and the model uses the scene, so they go in reverse order
        // of creation.
        m_tester.reset();
        m_model.reset();
        m_scene.reset();
    }

    void shape();
    void classification_data();
    void classification();
    void offAndWithoutListener();
    void finishedBesideComputingReference();
    void refusedSystemReadsDash();
    void bandChangeRestartsLevelsOnly();
    void lateResultOfReplacedFutureIsIgnored();
    void sourcesRebuiltAndRenamed();
    void destroyedWithRunningFutures();

private:
    // Looks up the current name: after a rename the system is found under its new name only.
    Pxl::LoudspeakerSystemObject *sys(const char *name) const { return m_scene->system(QString::fromUtf8(name)); }

    std::unique_ptr<Scene> m_scene;
    // Not owned here; init() sets it anew for every test, together with its scene.
    Pxl::ListenerPosition *m_listener = nullptr;
    std::unique_ptr<DelayAlignmentModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

void TestDelayAlignmentModel::shape()
{
    // Main L, Main R, Delay and Sub, in rows 0 to 3. The tests below use these row numbers
    // directly.
    QCOMPARE(m_model->rowCount(), 4);
    QCOMPARE(m_model->columnCount(), 3);
    QCOMPARE(m_model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Source"));
    QCOMPARE(m_model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("\u0394t (rel)"));
    QCOMPARE(m_model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("SPL (rel)"));
    // A column beyond the last, the vertical header and a role without content give an invalid
    // QVariant, not an empty text.
    QVERIFY(!m_model->headerData(3, Qt::Horizontal).isValid());
    QVERIFY(!m_model->headerData(0, Qt::Vertical).isValid());
    QVERIFY(!m_model->headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    QCOMPARE(m_model->flags(m_model->index(0, 1)), Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren);
    QCOMPARE(m_model->index(0, 0).data(DelayAlignmentModel::SourceRole).value<Pxl::LoudspeakerSystemObject *>(),
             m_model->sourceAt(0));
    QCOMPARE(m_model->index(0, 0).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
    QCOMPARE(m_model->index(0, 2).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    // One past the last row and a negative row both give null.
    QVERIFY(!m_model->sourceAt(4));
    QVERIFY(!m_model->sourceAt(-1));
    // Without a reference every source belongs with it.
    QVERIFY(m_model->sameAutoEqAsReference(sys("Delay")));
    // The two mains belong together, while Delay and Sub each stand apart from them.
    m_model->setReference(sys("Main L"));
    QVERIFY(m_model->sameAutoEqAsReference(sys("Main R")));
    QVERIFY(!m_model->sameAutoEqAsReference(sys("Delay")));
    QVERIFY(!m_model->sameAutoEqAsReference(sys("Sub")));
    m_model->setReference(sys("Sub"));
    QVERIFY(!m_model->sameAutoEqAsReference(sys("Main R")));
    // Row 3 is the reference itself, and a source always matches itself.
    QVERIFY(m_model->index(3, 0).data(DelayAlignmentModel::SameAutoEqRole).toBool());
}

// The reference arrives at 0.0 s with 100 dB; "Main R" with the row's values.
void TestDelayAlignmentModel::classification_data()
{
    // The rows bracket the limits, which themselves still count as contributing: -20 to +10 dB and
    // 10 to 20 ms against the reference. A lower level is irrelevant; a higher one, or a time
    // outside the range, is incorrect.
    QTest::addColumn<double>("seconds");
    QTest::addColumn<double>("level");
    QTest::addColumn<int>("category");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("spl");
    QTest::newRow("20.0 below, 15 ms later") << 0.015 << 80.0 << int(DelayAlignmentModel::Contributing)
                                            << "15.0 ms" << "-20.0 dB";
    // 79.9 - 100 = -20.1 dB. The 15 ms would contribute, so the level alone decides here.
    QTest::newRow("20.1 below") << 0.015 << 79.9 << int(DelayAlignmentModel::Irrelevant) << "15.0 ms" << "-20.1 dB";
    QTest::newRow("10.0 above, 10.0 ms") << 0.010 << 110.0 << int(DelayAlignmentModel::Contributing) << "10.0 ms"
                                         << "10.0 dB";
    QTest::newRow("10.1 above") << 0.015 << 110.1 << int(DelayAlignmentModel::Incorrect) << "15.0 ms" << "10.1 dB";
    // From here on the level stays at -5 dB, well inside its range, so the time alone decides.
    QTest::newRow("9.9 ms") << 0.0099 << 95.0 << int(DelayAlignmentModel::Incorrect) << "9.9 ms" << "-5.0 dB";
    QTest::newRow("20.0 ms") << 0.020 << 95.0 << int(DelayAlignmentModel::Contributing) << "20.0 ms" << "-5.0 dB";
    QTest::newRow("20.1 ms") << 0.0201 << 95.0 << int(DelayAlignmentModel::Incorrect) << "20.1 ms" << "-5.0 dB";
    // Arriving before the reference gives a negative time and counts as incorrect, like one that
    // is too short.
    QTest::newRow("earlier") << -0.005 << 95.0 << int(DelayAlignmentModel::Incorrect) << "-5.0 ms" << "-5.0 dB";
}

void TestDelayAlignmentModel::classification()
{
    QFETCH(double, seconds);
    QFETCH(double, level);
    QFETCH(int, category);
    QFETCH(QString, time);
    QFETCH(QString, spl);
    m_model->setReference(sys("Main L"));
    m_model->setListener(m_listener);
    Sim &sim = m_scene->alignment;
    // Setting the listener asks at once for one arrival time and one level per system, 2 × 4
    // requests, all at the listener's position.
    QCOMPARE(sim.countOf(Sim::ArrivalTime), 4);
    QCOMPARE(sim.countOf(Sim::Level), 4);
    QCOMPARE(sim.requests.first().point, QVector3D(10, 0, 1.2f));
    sim.finish(Sim::ArrivalTime, sys("Main L"), 0.0);
    sim.finish(Sim::Level, sys("Main L"), 100.0);
    // The simulation answers in seconds and the cells show milliseconds: 0.015 reads "15.0 ms".
    sim.finish(Sim::ArrivalTime, sys("Main R"), seconds);
    sim.finish(Sim::Level, sys("Main R"), level);
    // This level was finished last, so once its text shows, the checks below need no further
    // waiting.
    QTRY_COMPARE(cellText(*m_model, sys("Main R"), 2), spl);
    QCOMPARE(cellText(*m_model, sys("Main R"), 1), time);
    QCOMPARE(int(m_model->category(sys("Main R"))), category);

    // The reference: 0.0 ms, 0.0 dB, bold, its colour.
    const int referenceRow = 0;
    QCOMPARE(m_model->sourceAt(referenceRow), sys("Main L"));
    QCOMPARE(m_model->index(referenceRow, 1).data().toString(), QStringLiteral("0.0 ms"));
    QCOMPARE(m_model->index(referenceRow, 2).data().toString(), QStringLiteral("0.0 dB"));
    QCOMPARE(m_model->index(referenceRow, 0).data(Qt::FontRole).value<QFont>().weight(), 75);
    QCOMPARE(m_model->index(referenceRow, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::white));
    // The category is the same in every column of a row; here it is read from the level column.
    QCOMPARE(m_model->index(referenceRow, 2).data(DelayAlignmentModel::CategoryRole).toInt(),
             int(DelayAlignmentModel::Reference));
    QVERIFY(!m_model->index(1, 0).data(Qt::FontRole).isValid());
    // The role gives the absolute level, 80.0 in the first data row, and not the relative -20.0 of
    // the cell.
    QCOMPARE(m_model->index(1, 0).data(DelayAlignmentModel::LevelRole).toDouble(), level);
    // The others are still running: against a finished reference they read "-".
    QCOMPARE(std::get<DelayAlignmentModel::Status>(m_model->arrivalTimeOf(sys("Delay"))),
             DelayAlignmentModel::Computing);
    QCOMPARE(cellText(*m_model, sys("Delay"), 1), QStringLiteral("-"));
    // While the level is still running the role gives -101.0, so its reader gets a number in
    // either case.
    QCOMPARE(m_model->index(2, 0).data(DelayAlignmentModel::LevelRole).toDouble(), -101.0);
    QCOMPARE(m_model->category(sys("Delay")), DelayAlignmentModel::Unknown);
}

void TestDelayAlignmentModel::offAndWithoutListener()
{
    Sim &sim = m_scene->alignment;
    m_model->setReference(sys("Main L"));
    // No listener: nothing is or will be computed.
    sim.rebuild();
    QCOMPARE(sim.requests.size(), 0);
    for (int row = 0; row < 4; ++row) {
        QCOMPARE(m_model->index(row, 1).data().toString(), QStringLiteral("-"));
        QCOMPARE(m_model->index(row, 2).data().toString(), QStringLiteral("-"));
    }
    QCOMPARE(m_model->category(sys("Main R")), DelayAlignmentModel::Unknown);
    // The reference keeps its category without any value; the other sources need numbers to be
    // classed.
    QCOMPARE(m_model->category(sys("Main L")), DelayAlignmentModel::Reference);

    // With a listener, values computed, then the simulation switched off.
    m_model->setListener(m_listener);
    sim.finish(Sim::ArrivalTime, sys("Main L"), 0.0);
    sim.finish(Sim::Level, sys("Main L"), 100.0);
    QTRY_COMPARE(m_model->index(0, 2).data().toString(), QStringLiteral("0.0 dB"));
    // Only the flag changes and no signal is sent, so the model has to ask for the state whenever
    // a cell is read.
    sim.on = false;
    for (int row = 0; row < 4; ++row) {
        QCOMPARE(m_model->index(row, 1).data().toString(), QStringLiteral("-"));
        QCOMPARE(m_model->index(row, 2).data().toString(), QStringLiteral("-"));
        // Row 0 is the reference, which stays in its own category even when switched off.
        if (row > 0)
            QCOMPARE(m_model->category(m_model->sourceAt(row)), DelayAlignmentModel::Unknown);
    }
    // The level of 100 dB had already arrived, yet it counts as unavailable while the simulation
    // is off.
    QCOMPARE(std::get<DelayAlignmentModel::Status>(m_model->levelOf(sys("Main L"))), DelayAlignmentModel::Unavailable);
    // Off, a restart asks nothing.
    const int asked = sim.requests.size();
    sim.rebuild();
    QCOMPARE(sim.requests.size(), asked);
}

void TestDelayAlignmentModel::finishedBesideComputingReference()
{
    Sim &sim = m_scene->alignment;
    m_model->setReference(sys("Main L"));
    m_model->setListener(m_listener);
    // Source and reference are both running, which reads "...".
    QCOMPARE(cellText(*m_model, sys("Main R"), 1), QStringLiteral("..."));
    sim.finish(Sim::ArrivalTime, sys("Main R"), 0.01);
    // The source has its number but the reference does not, so there is no difference to show yet.
    QTRY_COMPARE(cellText(*m_model, sys("Main R"), 1), QStringLiteral("-"));
    QVERIFY(DelayAlignmentModel::isNumber(m_model->arrivalTimeOf(sys("Main R"))));
    // arrivalTimeOf() gives milliseconds: 0.01 s is 10.0. The number is kept although the cell
    // reads "-".
    QCOMPARE(std::get<double>(m_model->arrivalTimeOf(sys("Main R"))), 10.0);
    sim.finish(Sim::ArrivalTime, sys("Main L"), 0.0);
    // Only the reference has finished in between: its result has to change the cells of the other
    // sources too.
    QTRY_COMPARE(cellText(*m_model, sys("Main R"), 1), QStringLiteral("10.0 ms"));
    // No reference: every relative cell "-".
    m_model->setReference(nullptr);
    QCOMPARE(cellText(*m_model, sys("Main R"), 1), QStringLiteral("-"));
    QCOMPARE(cellText(*m_model, sys("Main R"), 2), QStringLiteral("-"));
    // Once the reference is cleared, the former one is an ordinary source again and has nothing to
    // be compared with.
    QCOMPARE(m_model->category(sys("Main L")), DelayAlignmentModel::Unknown);
}

// A system the audio system does not hold reads "-" once the simulation has
// refused it, until the next restart concerns it.
void TestDelayAlignmentModel::refusedSystemReadsDash()
{
    Sim &sim = m_scene->alignment;
    m_model->setReference(sys("Main L"));
    m_model->setListener(m_listener);
    sim.finish(Sim::ArrivalTime, sys("Main L"), 0.0);
    sim.finish(Sim::Level, sys("Main L"), 100.0);
    // The delay system leaves the audio system.
    sim.refused.insert(sys("Delay"));
    QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);
    // Emitted directly in place of a real edit. Judging by the cases in this test, the first flag
    // stands for the input signal, the second for a general change, and the pointer names the one
    // system concerned.
    emit qobject_cast<Pxl::ScenarioSignalFilter *>(m_scene->rig.manager->signalFilter())
        ->audioRelevantChange(Pxl::AudioChangeInfo{false, false, sys("Delay")});
    // No event loop runs between the spy and this count, so the single signal is the reset itself.
    // It covers the time and level cells of the Delay row and leaves the name alone.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex(), m_model->index(2, 1));
    QCOMPARE(changed.first().at(1).toModelIndex(), m_model->index(2, 2));
    // Reset but not yet asked again: the value waits for the rebuilt audio system, and only then
    // does the refusal turn it into "-".
    QCOMPARE(absoluteText(*m_model, sys("Delay"), 1), QStringLiteral("..."));
    QTRY_COMPARE(cellText(*m_model, sys("Main L"), 2), QStringLiteral("0.0 dB"));
    sim.rebuild();
    QCOMPARE(absoluteText(*m_model, sys("Delay"), 1), QStringLiteral("-"));
    QCOMPARE(absoluteText(*m_model, sys("Delay"), 2), QStringLiteral("-"));
    // Only the reset system was asked again; the reference kept its values.
    QCOMPARE(sim.requestsOf(Sim::Level, sys("Main L")).size(), 1);
    // One request from setListener() and one from the restart, which is recorded although it was
    // refused.
    QCOMPARE(sim.requestsOf(Sim::Level, sys("Delay")).size(), 2);
    // Back in the audio system: the next restart computes it.
    sim.refused.clear();
    // A refused system stays due, so this restart asks for it again without another change being
    // reported.
    sim.rebuild();
    QCOMPARE(absoluteText(*m_model, sys("Delay"), 1), QStringLiteral("..."));
    sim.finish(Sim::ArrivalTime, sys("Delay"), 0.05);
    sim.finish(Sim::Level, sys("Delay"), 70.0);
    QTRY_COMPARE(absoluteText(*m_model, sys("Delay"), 1), QStringLiteral("50.0 ms"));

    // An input-signal change alone resets nothing; a general change resets all.
    auto *filter = qobject_cast<Pxl::ScenarioSignalFilter *>(m_scene->rig.manager->signalFilter());
    emit filter->audioRelevantChange(Pxl::AudioChangeInfo{true, false, nullptr});
    // The reference arrived at 0.0 s, so the relative time of Delay equals its absolute 50.0 ms.
    QCOMPARE(cellText(*m_model, sys("Delay"), 1), QStringLiteral("50.0 ms"));
    emit filter->audioRelevantChange(Pxl::AudioChangeInfo{false, true, nullptr});
    QCOMPARE(cellText(*m_model, sys("Delay"), 1), QStringLiteral("..."));
    QCOMPARE(cellText(*m_model, sys("Main L"), 2), QStringLiteral("..."));
}

void TestDelayAlignmentModel::bandChangeRestartsLevelsOnly()
{
    Sim &sim = m_scene->alignment;
    m_model->setReference(sys("Main L"));
    m_model->setListener(m_listener);
    // Delay and Sub are left running; the cells checked here need only the two mains.
    finishAll(sim, Sim::ArrivalTime, {{"Main L", 0.0}, {"Main R", 0.012}}, *m_scene);
    finishAll(sim, Sim::Level, {{"Main L", 100.0}, {"Main R", 90.0}}, *m_scene);
    QTRY_COMPARE(cellText(*m_model, sys("Main R"), 2), QStringLiteral("-10.0 dB"));
    QCOMPARE(sim.countOf(Sim::ArrivalTime), 4);
    QCOMPARE(sim.countOf(Sim::Level), 4);

    // Arrival times do not depend on the band, so only the four levels are asked again, at once
    // and without a rebuild: 4 become 8.
    sim.changeBand();
    QCOMPARE(sim.countOf(Sim::ArrivalTime), 4);
    QCOMPARE(sim.countOf(Sim::Level), 8);
    QCOMPARE(cellText(*m_model, sys("Main R"), 1), QStringLiteral("12.0 ms"));
    QCOMPARE(cellText(*m_model, sys("Main R"), 2), QStringLiteral("..."));

    // The input signal: levels reset, restarted with the rebuilt audio system.
    sim.changeInputSignal();
    // Still 8: the levels are dropped here, but asked for only when the audio system has been
    // rebuilt. Asking now would use the old input signal.
    QCOMPARE(sim.countOf(Sim::Level), 8);
    QCOMPARE(cellText(*m_model, sys("Main R"), 2), QStringLiteral("..."));
    sim.rebuild();
    QCOMPARE(sim.countOf(Sim::Level), 12);
    QCOMPARE(sim.countOf(Sim::ArrivalTime), 4);

    // The listener moves: everything at once.
    m_listener->setValue(QStringLiteral("pos_x"), 12.0);
    // Both kinds depend on the position and the audio system is unchanged, so 4 + 4 requests start
    // without a rebuild: times go from 4 to 8, levels from 12 to 16.
    QCOMPARE(sim.countOf(Sim::ArrivalTime), 8);
    QCOMPARE(sim.countOf(Sim::Level), 16);
    QCOMPARE(sim.requests.last().point, QVector3D(12, 0, 1.2f));
    // Another key of the listener resets nothing.
    m_listener->setValue(QStringLiteral("name"), QStringLiteral("Balcony"));
    QCOMPARE(sim.countOf(Sim::Level), 16);
}

void TestDelayAlignmentModel::lateResultOfReplacedFutureIsIgnored()
{
    Sim &sim = m_scene->alignment;
    m_model->setReference(sys("Main L"));
    m_model->setListener(m_listener);
    // Taken before the band change, while it is the only level request for this system.
    const Sim::Request old = sim.requestsOf(Sim::Level, sys("Main R")).first();
    sim.changeBand();
    // The model cancels a future when it replaces it, and does not merely forget it.
    QVERIFY(old.future.future().isCanceled());
    // The old computation ends anyway; its result reaches no cell.
    Pxa::DeferredFuture<double> late = old.future;
    late.complete(55.0);
    // Finishing another source gives the loop below something to wait for. When its text appears,
    // the late 55.0 has had its chance to arrive as well.
    sim.finish(Sim::Level, sys("Main L"), 100.0);
    QTRY_COMPARE(cellText(*m_model, sys("Main L"), 2), QStringLiteral("0.0 dB"));
    // The absolute text is needed here: with a finished reference the relative cell would read "-"
    // for a running source.
    QCOMPARE(absoluteText(*m_model, sys("Main R"), 2), QStringLiteral("..."));
    sim.finish(Sim::Level, sys("Main R"), 97.0);
    // The replacement request is the one that counts: 97 - 100 = -3.0 dB, where the late result
    // would have given -45.0 dB.
    QTRY_COMPARE(cellText(*m_model, sys("Main R"), 2), QStringLiteral("-3.0 dB"));
}

void TestDelayAlignmentModel::sourcesRebuiltAndRenamed()
{
    Sim &sim = m_scene->alignment;
    m_model->setReference(sys("Main L"));
    m_model->setListener(m_listener);
    finishAll(sim, Sim::ArrivalTime, {{"Main L", 0.0}, {"Main R", 0.012}}, *m_scene);
    QTRY_COMPARE(cellText(*m_model, sys("Main R"), 1), QStringLiteral("12.0 ms"));

    // A rename changes the name cell only.
    QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);
    sys("Main R")->setValue(QStringLiteral("name"), QStringLiteral("Main Right"));
    QTRY_VERIFY(!changed.isEmpty());
    // Column 0 of row 1 only. A reset of the values would have reported columns 1 and 2 and asked
    // the simulation again.
    QCOMPARE(changed.first().at(0).toModelIndex(), m_model->index(1, 0));
    QCOMPARE(m_model->index(1, 0).data().toString(), QStringLiteral("Main Right"));
    QCOMPARE(cellText(*m_model, sys("Main Right"), 1), QStringLiteral("12.0 ms"));
    QCOMPARE(sim.countOf(Sim::ArrivalTime), 4);

    // A new loudspeaker system: every value "..." until the rebuilt audio system.
    QVERIFY(m_scene->devices()->cloneDevice(sys("Sub")) > 0);
    QTRY_COMPARE(m_model->rowCount(), 5);
    // Finished values go as well, including the 12.0 ms of the renamed system, because the new
    // system makes the old audio system obsolete.
    for (int row = 0; row < 5; ++row)
        QCOMPARE(m_model->index(row, 1).data().toString(), QStringLiteral("..."));
    QCOMPARE(sim.countOf(Sim::ArrivalTime), 4);
    sim.rebuild();
    // One request for each of the five systems, 4 + 5 = 9, and none before the rebuild.
    QCOMPARE(sim.countOf(Sim::ArrivalTime), 9);
}

void TestDelayAlignmentModel::destroyedWithRunningFutures()
{
    Sim &sim = m_scene->alignment;
    m_model->setListener(m_listener);
    // No reference is set: requests need only a listener, and the reference matters just for the
    // relative cells.
    QCOMPARE(sim.countOf(Sim::Level), 4);
    // The tester must go before the model it observes.
    m_tester.reset();
    m_model.reset();
    // Every computation ends after the model is gone, so a callback still tied to the model would
    // run into freed memory here.
    for (Sim::Request &r : sim.requests)
        r.future.complete(1.0);
    QCoreApplication::processEvents();
    // processEvents() does not carry out deleteLater() requests, so they are sent explicitly to
    // cover objects that go away late.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The destructor cancels what is still running, and completing the future afterwards does not
    // undo that.
    QVERIFY(sim.requests.first().future.future().isCanceled());
}

HALCYRA_WIDGET_TEST_MAIN(TestDelayAlignmentModel)
#include "tst_delayalignmentmodel.moc"
