// The "Spectrum" tab: when its exports are offered, the band box and axis
// titles, the stored SPL range, and an export through its menu.

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLocale>
#include <QMenu>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <qwt_scale_widget.h>

#include <qwt_plot_curve.h>
#include <qwt_plot_legenditem.h>
#include <qwt_scale_map.h>
#include <qwt_scale_div.h>
#include <qwt_text.h>

#include <cmath>
#include <limits>
#include <memory>

#include "alignmentrig.h"
#include "common/models/eqtablemodel.h"
#include "common/plots/axisadjuster.h"
#include "common/plots/curveplotcurve.h"
#include "common/indicators/clickableicon.h"
#include "common/plots/hideablelegend.h"
#include "common/styleparams/globalstyleparams.h"
#include "pxa/dsp/gaindelayphasefilter.h"
#include "pxl/core/metatypes.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariorow.h"
#include "scenario/analysis/spectrum.h"
#include "scenario/analysis/spectrumcontrols.h"
#include "scenario/venue/listenercurve.h"
#include "support/recordingprompter.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

using AlignmentRig::Scene;

class TestSpectrumPlot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Pxl::registerMetaTypes();
        QStandardPaths::setTestModeEnabled(true);
    }
    void init()
    {
        m_scene = std::make_unique<Scene>();
        QVERIFY2(m_scene->ok(), qPrintable(m_scene->rig.error));
        m_scene->simulation.spectrum = {{125.0, 90.0}, {250.0, 85.5}};
        m_foh = m_scene->addPosition(QVector3D(10, 0, 1.2f), 0.0, QStringLiteral("FOH"));
        m_balcony = m_scene->addPosition(QVector3D(20, 0, 5.0f), 0.0, QStringLiteral("Balcony"));
        QVERIFY(m_foh && m_balcony);
        m_spectrum = std::make_unique<Spectrum>(m_scene->rig.manager.get(), &m_scene->simulation,
                                                &m_scene->alignment);
        m_spectrum->resize(700, 400);
        m_spectrum->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_spectrum.get()));
    }
    void cleanup()
    {
        m_spectrum.reset();
        m_scene.reset();
    }

    void actions();
    void bandBoxAndTitle();
    void splRange();
    void exportThroughMenu();
    void eqCurveAndLegendHover();
    void markupNameIsPlainInTheLegend();
    void legendNeverCoversTheCurves();
    void hiddenSpectrumComputesNothingUntilShown();

private:
    void engageBand()
    {
        m_scene->alignment.on = true;
        m_scene->alignment.inputSignal = true;
        m_scene->alignment.changeInputSignal();
        m_scene->simulation.rebuild();
    }
    bool allShown() const
    {
        for (ListenerCurve *curve : m_spectrum->listenerCurves()) {
            if (curve->state() == AbstractSpectrumCurveUpdater::Pending)
                return false;
        }
        return true;
    }

    std::unique_ptr<Scene> m_scene;
    Pxl::ListenerPosition *m_foh = nullptr;
    Pxl::ListenerPosition *m_balcony = nullptr;
    std::unique_ptr<Spectrum> m_spectrum;
};

void TestSpectrumPlot::actions()
{
    QCOMPARE(m_spectrum->listenerCurves().size(), 2);
    QVERIFY(!m_spectrum->areaSpkAction()->isEnabled());
    QVERIFY(!m_spectrum->firSpkAction()->isEnabled());
    // Simulation off: complete curves, but nothing to export.
    m_scene->alignment.on = false;
    m_scene->alignment.changeInputSignal();
    QTRY_VERIFY(allShown());
    QVERIFY(!m_spectrum->csvAction()->isEnabled());
    QVERIFY(!m_spectrum->positionSpkAction()->isEnabled());
    QVERIFY(!m_spectrum->controls()->bandTypeBox()->isEnabled());

    engageBand();
    QVERIFY(m_spectrum->isBandMode());
    QVERIFY(m_spectrum->controls()->bandTypeBox()->isEnabled());
    QCOMPARE(m_spectrum->bandType(), Pxa::Din::TwelfthOctave);
    // Pending after the rebuild: disabled until every curve is complete.
    QVERIFY(!m_spectrum->csvAction()->isEnabled());
    QTRY_VERIFY(m_spectrum->csvAction()->isEnabled());
    QVERIFY(m_spectrum->positionSpkAction()->isEnabled());
    // One pending blocks.
    m_spectrum->listenerCurves().first()->update();
    QVERIFY(!m_spectrum->csvAction()->isEnabled());
    QTRY_VERIFY(m_spectrum->csvAction()->isEnabled());
    // An object that is not computed (state 0) neither enables nor blocks.
    m_balcony->setValue(QStringLiteral("is_computed"), false);
    QTRY_VERIFY(allShown());
    QTRY_VERIFY(m_spectrum->csvAction()->isEnabled());
    m_foh->setValue(QStringLiteral("is_computed"), false);
    QTRY_VERIFY(!m_spectrum->csvAction()->isEnabled());

    // FIR set and cleared.
    m_spectrum->setFirFilter(std::make_shared<Pxa::GainDelayPhaseFilter>(0.0, 0.5, 0.0));
    QVERIFY(m_spectrum->firSpkAction()->isEnabled());
    QVERIFY(m_spectrum->firCurve()->isVisible());
    QCOMPARE(m_spectrum->firCurve()->yAxis(), int(QwtPlot::yRight));
    QVERIFY(std::abs(m_spectrum->firCurve()->sample(0).y() - 20.0 * std::log10(0.5)) < 1e-6);
    m_spectrum->setFirFilter(nullptr);
    QVERIFY(!m_spectrum->firSpkAction()->isEnabled());

    // Switched off again: the band disengages.
    m_scene->alignment.on = false;
    m_scene->alignment.changeInputSignal();
    QVERIFY(!m_spectrum->isBandMode());
    QVERIFY(!m_spectrum->controls()->bandTypeBox()->isEnabled());
}

void TestSpectrumPlot::bandBoxAndTitle()
{
    QComboBox *box = m_spectrum->findChild<QComboBox *>(QStringLiteral("bandTypeBox"));
    QVERIFY(box);
    QCOMPARE(box->count(), 6);
    QCOMPARE(box->currentData().toInt(), int(Pxa::Din::TwelfthOctave));
    QCOMPARE(m_spectrum->axisTitle(QwtPlot::yLeft).text(),
             QStringLiteral("SPL per %1 [dB]").arg(Pxa::Din::bandTypeName(Pxa::Din::TwelfthOctave)));
    QCOMPARE(m_spectrum->axisTitle(QwtPlot::yRight).text(), QStringLiteral("gain [dB]"));
    engageBand();
    box->setFocus();
    const int third = box->findData(int(Pxa::Din::Third));
    while (box->currentIndex() > third)
        QTest::keyClick(box, Qt::Key_Up);
    QCOMPARE(box->currentIndex(), third);
    QCOMPARE(m_spectrum->axisTitle(QwtPlot::yLeft).text(), QStringLiteral("SPL per third [dB]"));
    QCOMPARE(m_spectrum->bandType(), Pxa::Din::Third);
    // Every curve is computed anew, in thirds.
    QTRY_VERIFY(allShown());
    QCOMPARE(m_scene->simulation.lastBandType, Pxa::Din::Third);
    SAVE_SCREENSHOT(m_spectrum.get(), QStringLiteral("spectrum_thirds"));
}

void TestSpectrumPlot::splRange()
{
    Pxl::Scenario *row = m_scene->rig.manager->scenario();
    QVERIFY(row);
    // The new scenario's 60..110 dB: the gain axis spans -25..+25 dB.
    QVERIFY(row->setValues({{QStringLiteral("spectrum_splrange_lo"), 60.0},
                            {QStringLiteral("spectrum_splrange_hi"), 110.0}}));
    emit m_scene->rig.manager->modelsReloaded();
    QCOMPARE(m_spectrum->axisScaleDiv(QwtPlot::yLeft).lowerBound(), 60.0);
    QCOMPARE(m_spectrum->axisScaleDiv(QwtPlot::yLeft).upperBound(), 110.0);
    QCOMPARE(m_spectrum->axisScaleDiv(QwtPlot::yRight).lowerBound(), -25.0);
    QCOMPARE(m_spectrum->axisScaleDiv(QwtPlot::yRight).upperBound(), 25.0);
    m_spectrum->replot();
    // The gain is read at the pixel of the level: within one pixel (50 dB
    // over the canvas height) of the gain axis' middle.
    const QString tracker = m_spectrum->trackerText(QPointF(1000.4, 85.04));
    const QString head = QStringLiteral("%1 Hz\n%2 dB (abs) | ").arg(QLocale().toString(1000.0, 'f', 0),
                                                                     QLocale().toString(85.0, 'f', 1));
    QVERIFY2(tracker.startsWith(head) && tracker.endsWith(QStringLiteral(" dB (rel)")), qPrintable(tracker));
    const double gain = QLocale().toDouble(tracker.mid(head.size()).section(QLatin1Char(' '), 0, 0));
    QVERIFY2(std::abs(gain) <= 50.0 / m_spectrum->canvas()->height() + 0.05, qPrintable(tracker));

    // Edited on the axis: stored in the scenario.
    auto *adjuster = m_spectrum->findChild<AxisAdjuster *>();
    QVERIFY(adjuster);
    // A user finds it there: the axis tells, and a click opens its boxes,
    // in which a new floor is typed.
    QwtScaleWidget *axis = m_spectrum->axisWidget(QwtPlot::yLeft);
    QCOMPARE(axis->toolTip(), QStringLiteral("Click to edit the range of this axis"));
    QCOMPARE(axis->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(!adjuster->lowerBox()->isVisible());
    QTest::mouseClick(axis, Qt::LeftButton, Qt::NoModifier, axis->rect().center());
    QVERIFY(adjuster->lowerBox()->isVisible() && adjuster->upperBox()->isVisible());
    adjuster->lowerBox()->setFocus();
    adjuster->lowerBox()->selectAll();
    QTest::keyClicks(adjuster->lowerBox(), QStringLiteral("35"));
    QTest::keyClick(adjuster->lowerBox(), Qt::Key_Return);
    QCOMPARE(m_spectrum->axisScaleDiv(QwtPlot::yLeft).lowerBound(), 35.0);
    QCOMPARE(row->value(QStringLiteral("spectrum_splrange_lo")).toDouble(), 35.0);
    SAVE_SCREENSHOT(m_spectrum.get(), QStringLiteral("spectrum_range_edited"));
    emit adjuster->limitsChanged(40.0, 120.0);
    QCOMPARE(row->value(QStringLiteral("spectrum_splrange_lo")).toDouble(), 40.0);
    QCOMPARE(row->value(QStringLiteral("spectrum_splrange_hi")).toDouble(), 120.0);
    QCOMPARE(m_spectrum->axisScaleDiv(QwtPlot::yRight).upperBound(), 40.0);

    // Reloading reads the stored range and writes nothing.
    QVERIFY(row->setValues({{QStringLiteral("spectrum_splrange_lo"), 50.0},
                            {QStringLiteral("spectrum_splrange_hi"), 90.0}}));
    QSignalSpy written(row, &Pxa::SqlSingeltonTable::somethingChanged);
    emit m_scene->rig.manager->modelsReloaded();
    QCOMPARE(written.size(), 0);
    QCOMPARE(m_spectrum->axisScaleDiv(QwtPlot::yLeft).lowerBound(), 50.0);

    // A reversed range shows 60..110 and stays stored as it was.
    QVERIFY(row->setValues({{QStringLiteral("spectrum_splrange_lo"), 120.0},
                            {QStringLiteral("spectrum_splrange_hi"), 80.0}}));
    written.clear();
    emit m_scene->rig.manager->modelsReloaded();
    QCOMPARE(written.size(), 0);
    QCOMPARE(m_spectrum->axisScaleDiv(QwtPlot::yLeft).lowerBound(), 60.0);
    QCOMPARE(m_spectrum->axisScaleDiv(QwtPlot::yLeft).upperBound(), 110.0);
    QCOMPARE(row->value(QStringLiteral("spectrum_splrange_lo")).toDouble(), 120.0);
}

void TestSpectrumPlot::exportThroughMenu()
{
    QSettings().clear();
    QTemporaryDir folder;
    RecordingPrompterGuard prompter;
    prompter->fileAnswer = folder.filePath(QStringLiteral("spectra.csv"));
    engageBand();
    QTRY_VERIFY(m_spectrum->csvAction()->isEnabled());
    const QList<QAction *> menu = m_spectrum->actions();
    QCOMPARE(menu.size(), 2);
    QCOMPARE(menu.at(0)->text(), QStringLiteral("Export Curves to CSV..."));
    QCOMPARE(menu.at(1)->text(), QStringLiteral("Export Curves to SPK from..."));
    QCOMPARE(menu.at(1)->menu()->actions().size(), 3);
    QCOMPARE(m_spectrum->contextMenuPolicy(), Qt::ActionsContextMenu);
    menu.at(0)->trigger();
    QFile file(prompter->fileAnswer);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY2(text == "f [Hz]\tFOH\tBalcony\n125.00\t90.00\t90.00\n250.00\t85.50\t85.50\n"
                 || text == "f [Hz]\tBalcony\tFOH\n125.00\t90.00\t90.00\n250.00\t85.50\t85.50\n",
             text.constData());
    QVERIFY(prompter->boxes.isEmpty());
}


// The spectrum is the EQ plot: the EQ curve the window hands in is drawn on
// the gain axis, dimmed; hovering a legend entry draws that curve (listener,
// EQ or FIR) at full strength until the mouse leaves it.
void TestSpectrumPlot::eqCurveAndLegendHover()
{
    QVERIFY(m_spectrum->legend()->legendItem());
    QCOMPARE(m_spectrum->mainCurve()->yAxis(), int(QwtPlot::yRight));
    QVERIFY(!m_spectrum->mainCurve()->isVisible());
    EqTableModel eq;
    m_spectrum->setModel(&eq);
    QVERIFY(m_spectrum->mainCurve()->isVisible());
    const QPen dimmed = m_spectrum->mainCurve()->pen();
    QCOMPARE(dimmed, dimmedPen(QPen(QBrush(m_spectrum->mainCurveColor()), m_spectrum->mainCurveWidth(), Qt::SolidLine,
                                  Qt::SquareCap, Qt::BevelJoin)));

    m_spectrum->setFirCurveColor(QColor(223, 72, 200));
    const QPen firPen = curvePenAndFill(QColor(223, 72, 200)).first;
    QCOMPARE(m_spectrum->firCurve()->pen(), dimmedPen(firPen));
    QCOMPARE(m_spectrum->firCurve()->yAxis(), int(QwtPlot::yRight));

    ListenerCurve *listener = m_spectrum->listenerCurves().value(0);
    QVERIFY(listener);
    QCOMPARE(m_spectrum->listenerCurveFor(listener->curve()), listener);
    QCOMPARE(m_spectrum->listenerCurveFor(m_spectrum->firCurve()), nullptr);

    HideableLegend *legend = m_spectrum->legend();
    const struct
    {
        QwtPlotItem *item;
        QPen hovered;
        QPen left;
    } cases[] = {
        {m_spectrum->mainCurve(), QPen(QBrush(m_spectrum->mainCurveColor()), m_spectrum->mainCurveWidth(),
                                       Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin),
         dimmed},
        {m_spectrum->firCurve(), firPen, dimmedPen(firPen)},
        {listener->curve(), listener->basePen(), dimmedPen(listener->basePen())},
    };
    for (const auto &entry : cases) {
        emit legend->hoveredItemChanged(entry.item, nullptr);
        QCOMPARE(static_cast<QwtPlotCurve *>(entry.item)->pen(), entry.hovered);
        emit legend->hoveredItemChanged(nullptr, entry.item);
        QCOMPARE(static_cast<QwtPlotCurve *>(entry.item)->pen(), entry.left);
    }
    m_spectrum->setModel(nullptr);
    QVERIFY(!m_spectrum->mainCurve()->isVisible());
}

// A listener's name is shown as it was typed: markup in it is neither drawn
// bold nor does it load a local image into the legend.
void TestSpectrumPlot::markupNameIsPlainInTheLegend()
{
    const QString markup = QStringLiteral("<b>Gallery</b><img src=\"file:///etc/hosts\">");
    QVERIFY(m_scene->addPosition(QVector3D(30, 0, 8.0f), 0.0, markup));
    engageBand();
    QTRY_VERIFY(m_spectrum->listenerCurves().size() == 3 && allShown());
    ListenerCurve *gallery = nullptr;
    for (ListenerCurve *curve : m_spectrum->listenerCurves()) {
        if (curve->curve()->title().text() == markup)
            gallery = curve;
    }
    QVERIFY(gallery);
    // Plain text: the markup is drawn as typed.
    QVERIFY(gallery->curve()->title() == QwtText(markup, QwtText::PlainText));
    SAVE_SCREENSHOT(m_spectrum.get(), QStringLiteral("spectrum_markup_listener_name"));
}

// The legend lies in the canvas's bottom left corner, where the levels of the
// low bands lie when the range's floor is just below them: the level axes end
// above the legend, so that no curve runs under it, and take the whole canvas
// again while the legend is hidden behind its icon.
void TestSpectrumPlot::legendNeverCoversTheCurves()
{
    engageBand();
    QTRY_VERIFY(allShown());
    // The curves' 85.5 dB at 250 Hz just above the floor.
    emit m_spectrum->findChild<AxisAdjuster *>()->limitsChanged(85.0, 95.0);
    QwtPlotLegendItem *item = m_spectrum->legend()->legendItem();
    QVERIFY(item->isVisible());
    const QRect canvas = m_spectrum->canvas()->contentsRect();
    const QRect legend = item->geometry(canvas);
    QVERIFY(!legend.isEmpty());
    const QwtScaleMap levels = m_spectrum->canvasMap(QwtPlot::yLeft);
    const QwtScaleMap frequencies = m_spectrum->canvasMap(QwtPlot::xBottom);
    // The floor, and every level above it, lies above the legend's top.
    QVERIFY2(levels.transform(85.0) < legend.top(),
             qPrintable(QStringLiteral("floor at %1 px, legend from %2 px").arg(levels.transform(85.0)).arg(legend.top())));
    QVERIFY(m_spectrum->curveArea().bottom() < legend.top());
    // The gain axis ends where the level axis does.
    const QwtScaleMap gain = m_spectrum->canvasMap(QwtPlot::yRight);
    QCOMPARE(gain.p1(), levels.p1());
    int points = 0;
    for (ListenerCurve *curve : m_spectrum->listenerCurves()) {
        for (size_t i = 0; i < curve->curve()->dataSize(); ++i) {
            const QPointF sample = curve->curve()->sample(int(i));
            if (!std::isfinite(sample.y()))
                continue;
            const QPointF pixel(frequencies.transform(sample.x()), levels.transform(sample.y()));
            QVERIFY2(!legend.contains(pixel.toPoint()),
                     qPrintable(QStringLiteral("%1 Hz, %2 dB").arg(sample.x()).arg(sample.y())));
            ++points;
        }
    }
    QVERIFY(points > 0);
    SAVE_SCREENSHOT(m_spectrum.get(), QStringLiteral("spectrum_legend_below_the_curves"));

    // Hidden behind its icon: the level axis takes the whole canvas.
    QTest::mouseClick(m_spectrum->canvas(), Qt::LeftButton, Qt::NoModifier, legend.center());
    QVERIFY(!item->isVisible());
    QVERIFY(m_spectrum->legend()->icon()->isVisible());
    const double floor = m_spectrum->canvasMap(QwtPlot::yLeft).transform(85.0);
    QVERIFY2(floor >= canvas.bottom() - 3, qPrintable(QStringLiteral("floor at %1 px of %2").arg(floor).arg(canvas.bottom())));
    SAVE_SCREENSHOT(m_spectrum.get(), QStringLiteral("spectrum_legend_hidden"));
    // Shown again: the room comes back.
    QTest::mouseClick(m_spectrum->legend()->icon(), Qt::LeftButton);
    QVERIFY(item->isVisible());
    QVERIFY(m_spectrum->canvasMap(QwtPlot::yLeft).transform(85.0) < item->geometry(canvas).top());
}

// Behind another tab the spectrum's curves cost nothing: a change of the
// model asks the simulation for no curve while the spectrum is hidden (each
// curve waits, pending), and showing the tab computes every curve once.
void TestSpectrumPlot::hiddenSpectrumComputesNothingUntilShown()
{
    m_spectrum.reset();
    QTabWidget tabs;
    auto *side = new QWidget;
    tabs.addTab(side, QStringLiteral("Side View"));
    auto *spectrum = new Spectrum(m_scene->rig.manager.get(), &m_scene->simulation, &m_scene->alignment);
    tabs.addTab(spectrum, QStringLiteral("Spectrum"));
    tabs.resize(700, 400);
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));
    QVERIFY(!spectrum->isShowingCurves());
    const QList<ListenerCurve *> curves = spectrum->listenerCurves();
    QCOMPARE(curves.size(), 2);
    const auto asked = [this]() {
        return m_scene->simulation.spectrumRequests + m_scene->simulation.bandSpectrumRequests;
    };
    const auto allWaiting = [&curves]() {
        for (ListenerCurve *curve : curves) {
            if (!curve->isWaitingForShow() || curve->state() != AbstractSpectrumCurveUpdater::Pending)
                return false;
        }
        return true;
    };
    // The curves made with the spectrum wait for it, and so do those of a
    // new model.
    QTRY_VERIFY(allWaiting());
    const int before = asked();
    m_scene->simulation.rebuild();
    QTRY_VERIFY(allWaiting());
    m_scene->simulation.rebuild();
    QTRY_VERIFY(allWaiting());
    QCOMPARE(asked(), before);
    tabs.setCurrentWidget(spectrum);
    QVERIFY(spectrum->isShowingCurves());
    QTRY_COMPARE(asked(), before + 2);
    for (ListenerCurve *curve : curves)
        QTRY_COMPARE(curve->state(), int(AbstractSpectrumCurveUpdater::Shown));
    SAVE_SCREENSHOT(&tabs, QStringLiteral("spectrum_shown_after_hidden"));
    // Hidden again: the next change waits again.
    tabs.setCurrentWidget(side);
    m_scene->simulation.rebuild();
    QTRY_VERIFY(allWaiting());
    QCOMPARE(asked(), before + 2);
}

HALCYRA_WIDGET_TEST_MAIN(TestSpectrumPlot)
#include "tst_spectrumplot.moc"
