// The EQ plot editor while a band marker is dragged, with 20 bands on, at a
// 720 × 420 plot on the offscreen platform. Each iteration is one mouse move
// with the left button held (through the window, as the mouse delivers it)
// followed by the paint it causes. Goal: below 4 ms per move, so that a 240 Hz
// display never waits.
//
// - LiveDragMove: live editing on, so each move writes the band into the model
//   and recomputes the whole response of the 20 bands at the 1000 plot points,
//   the highlight curve of the dragged band and all markers, then redraws.
// - DragMove: live editing off: the marker and the highlight curve follow, the
//   response is recomputed once at the release.
// - Response: the response computation alone (20 band filters from the model,
//   multiplied at the 1000 points, converted to dB), without any drawing.
// - Replot: one redraw of the plot with its curves, without any computation.
#include <benchmark/benchmark.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QTest>

#include <array>
#include <vector>

#include <qwt_plot_canvas.h>

#include "common/plots/eqgui.h"
#include "common/plots/eqmarker.h"
#include "common/plots/eqmodelrowfilter.h"
#include "common/plots/eqresponse.h"
#include "common/style/applicationstyle.h"

namespace {

// Bands as the plot reads them: every role of a cell gives the same value.
class BandTable : public QAbstractTableModel
{
public:
    explicit BandTable(int rows) : m_rows(size_t(rows))
    {
        for (int i = 0; i < rows; ++i) {
            // Bells and shelves spread over the audio band.
            const double frequency = 30.0 * std::pow(600.0, i / double(rows - 1));
            const int type = i == 0 ? 3 : i == rows - 1 ? 8 : 4;
            m_rows[size_t(i)] = {1.0, double(type), frequency, (i % 2 ? 3.0 : -4.0), 1.0 + 0.2 * (i % 5)};
        }
    }
    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : 5; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == EqSampleRateRole)
            return 48000.0;
        const double v = m_rows[size_t(index.row())][size_t(index.column())];
        switch (index.column()) {
        case 0: return v != 0.0;
        case 1: return int(v);
        default: return v;
        }
    }
    bool setData(const QModelIndex &index, const QVariant &value, int) override
    {
        m_rows[size_t(index.row())][size_t(index.column())] = value.toDouble();
        emit dataChanged(index, index);
        return true;
    }

private:
    std::vector<std::array<double, 5>> m_rows;
};

struct DragRig
{
    BandTable table{20};
    EqGui plot;
    EqMarker *marker = nullptr;
    QPoint start;

    explicit DragRig(bool live)
    {
        plot.setAxisScale(QwtPlot::yLeft, -24, 24);
        plot.resize(720, 420);
        plot.setModel(&table);
        plot.liveEditing = live;
        plot.show();
        if (!QTest::qWaitForWindowExposed(&plot))
            qFatal("The plot was not shown");
        marker = plot.markers().at(10);
        start = marker->position();
        // The mouse comes in over the plot's corner, then onto the marker.
        QTest::mouseMove(window(), QPoint(2, 2));
        QTest::mouseMove(window(), QPoint(1, 1));
        QTest::mouseMove(window(), at(start));
        QApplication::processEvents();
        if (plot.activeMarker() != marker)
            qFatal("The mouse is not over the marker");
        QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, at(start));
    }
    ~DragRig() { QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, at(marker->position())); }

    QWindow *window() { return plot.windowHandle(); }
    QPoint at(const QPoint &canvasPoint) { return plot.canvas()->mapTo(&plot, canvasPoint); }
};

void runDrag(benchmark::State &state, bool live)
{
    DragRig rig(live);
    int step = 0;
    int missed = 0;
    for (auto _ : state) {
        // Back and forth over 80 × 60 pixels, a new place at every move.
        const int k = step++ % 40;
        const int d = k < 20 ? k : 40 - k;
        const QPoint to = rig.start + QPoint(4 * d, -3 * d);
        QTest::mouseMove(rig.window(), rig.at(to));
        QApplication::processEvents();
        if ((rig.marker->position() - to).manhattanLength() > 2)
            ++missed;
    }
    // Moves that the marker did not follow (must be 0 for the figures to count).
    state.counters["moves_missed"] = missed;
}

void BM_EqPlot_LiveDragMove_20Bands_1000Points_RecomputeAndRedraw(benchmark::State &state)
{
    runDrag(state, true);
}

void BM_EqPlot_DragMove_20Bands_1000Points_HighlightAndRedraw(benchmark::State &state)
{
    runDrag(state, false);
}

void BM_EqResponse_20Bands_1000Points_ComputeOnly(benchmark::State &state)
{
    BandTable table(20);
    const std::vector<double> &grid = eqFrequencyGrid();
    for (auto _ : state) {
        ComplexResponse response(grid.size(), std::complex<double>(1.0, 0.0));
        for (int i = 0; i < table.rowCount(); ++i) {
            const std::unique_ptr<Pxa::Filter> filter = eqModelRowFilter(&table, i);
            multiplyByFilterResponse(response, *filter, grid);
        }
        benchmark::DoNotOptimize(mapResponse(response, responseToDb));
    }
}

void BM_EqPlot_Replot_20Bands_1000Points_DrawOnly(benchmark::State &state)
{
    BandTable table(20);
    EqGui plot;
    plot.setAxisScale(QwtPlot::yLeft, -24, 24);
    plot.resize(720, 420);
    plot.setModel(&table);
    plot.show();
    if (!QTest::qWaitForWindowExposed(&plot))
        qFatal("The plot was not shown");
    for (auto _ : state) {
        plot.replot();
        QApplication::processEvents();
    }
}

BENCHMARK(BM_EqPlot_LiveDragMove_20Bands_1000Points_RecomputeAndRedraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EqPlot_DragMove_20Bands_1000Points_HighlightAndRedraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EqResponse_20Bands_1000Points_ComputeOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EqPlot_Replot_20Bands_1000Points_DrawOnly)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The markers are the style's number icons.
    initApplicationStyle(QString());
    loadApplicationStyle();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
