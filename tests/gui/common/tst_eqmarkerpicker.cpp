#include <QAction>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest/QtTest>

#include <qwt_plot.h>
#include <qwt_text.h>

#include "common/plots/eqbandplot.h"
#include "common/plots/eqguiplotpicker.h"
#include "common/plots/eqmarker.h"
#include "support/widgettestmain.h"

namespace {

// A plot with simple straight maps (10 Hz and a quarter dB per pixel, 0 dB at
// row 100) that records what markers and pickers ask of it.
class StandInPlot : public EqBandPlot
{
public:
    StandInPlot() : bands(3, 5) {}

    QWidget *bandCanvas() override { return plot.canvas(); }
    QPoint bandPoint(double frequency, double gain) const override
    {
        return QPoint(int(frequency / 10.0), int(100.0 - 4.0 * gain));
    }
    double frequencyAt(int canvasX) const override { return canvasX * 10.0; }
    double gainAt(int canvasY) const override { return (100.0 - canvasY) / 4.0; }
    QAbstractItemModel *model() const override { return &bands; }
    EqMarker *activeMarker() const override { return active; }
    void setPicker(EqGuiPlotPicker *picker) override { registered = picker; }

    QwtPlot plot;
    mutable QStandardItemModel bands;
    EqMarker *active = nullptr;
    EqGuiPlotPicker *registered = nullptr;
};

class TrackerPicker : public EqGuiPlotPicker
{
public:
    using EqGuiPlotPicker::EqGuiPlotPicker;
    QString trackerString(const QPointF &position) const override
    {
        return QStringLiteral("at %1").arg(position.x());
    }
    QString bandTrackerString(double frequency, double gain, int type) const override
    {
        return QStringLiteral("%1 Hz %2 dB type %3").arg(frequency).arg(gain).arg(type);
    }
};

} // namespace

// The band marker and the band picker on a stand-in plot: each needs of its
// plot only the band plot's answers.
class TestEqMarkerPicker : public QObject
{
    Q_OBJECT

private slots:
    void markerLiesWhereThePlotMapsItsBand_data();
    void markerLiesWhereThePlotMapsItsBand();
    void markerSignalsWhatTheUserDoes();
    void pickerRegistersAndShowsTheActiveBand();
};

void TestEqMarkerPicker::markerLiesWhereThePlotMapsItsBand_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("frequency");
    QTest::addColumn<double>("gain");
    QTest::addColumn<QPoint>("hotSpot");
    QTest::addColumn<double>("readFrequency");
    QTest::addColumn<double>("readGain");
    // Pass filters sit at -3 dB and read back their fixed gain, allpasses sit
    // and read at 0 dB, the others at their gain rounded to a tenth.
    QTest::newRow("bell") << 4 << 1000.0 << -6.0 << QPoint(100, 124) << 1000.0 << -6.0;
    QTest::newRow("low shelf 12") << 6 << 120.0 << 2.5 << QPoint(12, 90) << 120.0 << 2.5;
    QTest::newRow("bell off the pixel grid") << 4 << 1234.0 << 1.3 << QPoint(123, 94) << 1230.0 << 1.5;
    QTest::newRow("low pass 12") << 1 << 500.0 << 5.0 << QPoint(50, 112) << 500.0 << -12.0;
    QTest::newRow("high pass 6") << 2 << 2000.0 << 5.0 << QPoint(200, 112) << 2000.0 << -6.0;
    QTest::newRow("allpass 6") << 9 << 300.0 << 4.0 << QPoint(30, 100) << 300.0 << 0.0;
}

void TestEqMarkerPicker::markerLiesWhereThePlotMapsItsBand()
{
    QFETCH(int, type);
    QFETCH(double, frequency);
    QFETCH(double, gain);
    QFETCH(QPoint, hotSpot);
    QFETCH(double, readFrequency);
    QFETCH(double, readGain);
    StandInPlot plot;
    EqMarker marker(2, &plot, plot.bandCanvas());
    marker.setTypeId(type);
    QCOMPARE(marker.typeId(), type);
    marker.setPosition(frequency, gain);
    QCOMPARE(marker.position(), hotSpot);
    QCOMPARE(marker.frequency(), readFrequency);
    QCOMPARE(marker.gain(), readGain);
}

void TestEqMarkerPicker::markerSignalsWhatTheUserDoes()
{
    StandInPlot plot;
    EqMarker marker(2, &plot, plot.bandCanvas());
    QSignalSpy hover(&marker, &EqMarker::hoverChanged);
    QSignalSpy typeChosen(&marker, &EqMarker::typeChosen);
    QSignalSpy menuRequested(&marker, &EqMarker::contextMenuRequested);

    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(&marker, &enter);
    QVERIFY(marker.isHovered());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&marker, &leave);
    QVERIFY(!marker.isHovered());
    QCOMPARE(hover.count(), 2);
    QCOMPARE(hover.at(0).at(0).toBool(), true);
    QCOMPARE(hover.at(1).at(0).toBool(), false);

    // A type chosen in the menu is the band's new type: the marker says so and
    // leaves the write to whoever owns the band.
    marker.typeActions()->actions().at(7)->trigger();
    QCOMPARE(typeChosen.count(), 1);
    QCOMPARE(typeChosen.at(0).at(0).toInt(), 2);
    QCOMPARE(typeChosen.at(0).at(1).toInt(), 7);

    auto *band = new QAction(QStringLiteral("EQ 3"), &marker);
    marker.setBandAction(band);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(1, 1), QPoint(1, 1));
    QCoreApplication::sendEvent(&marker, &menuEvent);
    QCOMPARE(menuRequested.count(), 1);
    QMenu *menu = marker.findChild<QMenu *>();
    QVERIFY(menu);
    QCOMPARE(menu->actions().size(), 13);
    QCOMPARE(menu->actions().at(0), band);
    menu->close();
}

void TestEqMarkerPicker::pickerRegistersAndShowsTheActiveBand()
{
    StandInPlot plot;
    plot.bands.setData(plot.bands.index(1, 2), 2500.0, Qt::EditRole);
    plot.bands.setData(plot.bands.index(1, 3), -4.5, Qt::EditRole);
    TrackerPicker picker(&plot);
    QCOMPARE(plot.registered, &picker);
    QCOMPARE(picker.canvas(), plot.bandCanvas());
    QCOMPARE(picker.trackerMode(), QwtPicker::ActiveOnly);
    QCOMPARE(picker.trackerTextF(QPointF(500, 0)).text(), QStringLiteral("at 500"));

    // The band comes from the model's row of the active marker, its type from the marker.
    EqMarker marker(1, &plot, plot.bandCanvas());
    marker.setTypeId(5);
    plot.active = &marker;
    const QwtText text = picker.trackerTextF(QPointF(500, 0));
    QCOMPARE(text.text(), QStringLiteral("2500 Hz -4.5 dB type 5"));
}

HALCYRA_WIDGET_TEST_MAIN(TestEqMarkerPicker)

#include "tst_eqmarkerpicker.moc"
