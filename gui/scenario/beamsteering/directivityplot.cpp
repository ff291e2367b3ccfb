/*
 * Draws the level matrix as a spectrogram with a matching colour bar and reacts to the control
 * strip on its canvas. setArray() creates the data, and the control's signals then lead down two
 * paths: a normalisation change reuses the stored levels, while a geometry change or reset
 * rebuilds the circle and evaluates the array again in refresh(). That evaluation blocks the GUI
 * thread, so on a hidden plot setArray() and refreshWhenVisible() only set m_refreshPending, which
 * showEvent() acts on.
 */
#include "scenario/beamsteering/directivityplot.h"

#include <QApplication>
#include <QLocale>

#include <cmath>

#include <qwt_color_map.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_layout.h>
#include <qwt_plot_spectrogram.h>
#include <qwt_scale_engine.h>
#include <qwt_scale_widget.h>

#include "common/plots/frequencyscaledraw.h"
#include "common/plots/plotscales.h"
#include "common/plots/stylableplotpicker.h"
#include "pxl/scenario/beamsteeringarray.h"
#include "scenario/beamsteering/directivitydata.h"
#include "scenario/beamsteering/directivityplotcontol.h"
#include "scenario/views/scenariologcategories.h"

namespace {

// Eleven fixed colours from dark blue to red, each covering 3 dB of -30..3 dB.
class HardStepColorMap : public QwtLinearColorMap
{
public:
    HardStepColorMap() : QwtLinearColorMap(QColor(0, 0, 170), QColor(255, 0, 0), QwtColorMap::RGB)
    {
        setMode(QwtLinearColorMap::FixedColors);
        static const QColor stops[] = {QColor(0, 0, 170),    QColor(0, 0, 255),   QColor(0, 85, 255),
                                       QColor(0, 170, 255),  QColor(0, 255, 255), QColor(85, 255, 170),
                                       QColor(170, 255, 85), QColor(255, 255, 0), QColor(255, 170, 0),
                                       QColor(255, 85, 0),   QColor(255, 0, 0)};
        // Stop k opens a band at -30 + 3k dB, as the interval is 33 dB wide. FixedColors paints a
        // value in the colour of the last stop at or below it: -4 dB lies at 26/33, about 0.79,
        // between stops 8 and 9 (0.73 and 0.82), and gets stops[8].
        for (int k = 0; k < 11; ++k)
            addColorStop(k / 11.0, stops[k]);
    }
};

class DirectivityPicker : public StylablePlotPicker
{
public:
    explicit DirectivityPicker(QWidget *canvas)
        : StylablePlotPicker(QwtPlot::xBottom, QwtPlot::yLeft, QwtPicker::NoRubberBand, QwtPicker::AlwaysOn,
                             canvas)
    {
    }

    QString trackerString(const QPointF &position) const override
    {
        // The numbers follow the default locale: 1000.4 and -12.34 read "1,000 Hz | -12.3°" in a
        // US English one.
        const QLocale locale;
        return QStringLiteral("%1 Hz | %2°")
            .arg(locale.toString(position.x(), 'f', 0), locale.toString(position.y(), 'f', 1));
    }
};

} // namespace

DirectivityPlot::DirectivityPlot(QWidget *parent) : QwtPlot(parent)
{
    setObjectName(QStringLiteral("DirectivityPlot"));
    m_control = new DirectivityPlotContol(canvas());
    m_spectrogram = new QwtPlotSpectrogram(QString());
    m_grid = new QwtPlotGrid();
    m_picker = new DirectivityPicker(canvas());
    m_spectrogram->attach(this);
    m_grid->attach(this);

    for (int axis = 0; axis < QwtPlot::axisCnt; ++axis)
        plotLayout()->setCanvasMargin(0, axis);
    setAxisTitle(QwtPlot::yLeft, tr("angle [°]"));
    setAxisTitle(QwtPlot::xBottom, tr("frequency [Hz]"));
    setAxisScaleEngine(QwtPlot::xBottom, new QwtLogScaleEngine(10));
    setAxisScaleDiv(QwtPlot::xBottom, frequencyScaleDivFrom100Hz());
    setAxisScaleDraw(QwtPlot::xBottom, new PxaGui::FrequencyScaleDraw());
    enableAxis(QwtPlot::yRight);
    axisWidget(QwtPlot::yRight)->setColorBarEnabled(true);
    setAxisTitle(QwtPlot::yRight, tr("SPL [normalized]"));
    // The spectrogram deletes its colour map and the scale widget does the same, so the colour bar
    // gets an instance of its own in setArray().
    m_spectrogram->setColorMap(new HardStepColorMap());

    connect(m_control, &DirectivityPlotContol::normalizationChanged, this,
            &DirectivityPlot::onNormalizationChanged);
    connect(m_control, &DirectivityPlotContol::geometryChanged, this, &DirectivityPlot::onGeometryChanged);
    connect(m_control, &DirectivityPlotContol::resetGeometryRequested, this,
            &DirectivityPlot::onResetGeometryRequested);
}

DirectivityPlot::~DirectivityPlot() = default;

void DirectivityPlot::setArray(std::shared_ptr<Pxl::BeamsteeringArray> array)
{
    m_data = new DirectivityData(std::move(array));
    // The spectrogram takes ownership and deletes the previous data, so m_data only observes and
    // has to be replaced together with it.
    m_spectrogram->setData(m_data);
    m_control->setGeometry(m_data->centre(), m_data->radius());
    const QwtInterval z = m_data->interval(Qt::ZAxis);
    axisWidget(QwtPlot::yRight)->setColorMap(z, new HardStepColorMap());
    setAxisScale(QwtPlot::yRight, z.minValue(), z.maxValue());
    setAxisScale(QwtPlot::yLeft, -90.0, 90.0);
    // The fixed ticks of 100 Hz to 20 kHz, not the engine's own division.
    setAxisScaleDiv(QwtPlot::xBottom, frequencyScaleDivFrom100Hz());
    if (isVisible())
        refresh();
    else
        m_refreshPending = true;
}

void DirectivityPlot::refreshWhenVisible()
{
    if (isVisible())
        refresh();
    else
        m_refreshPending = true;
}

void DirectivityPlot::showEvent(QShowEvent *event)
{
    if (m_refreshPending) {
        m_refreshPending = false;
        refresh();
    }
    QwtPlot::showEvent(event);
}

void DirectivityPlot::refresh()
{
    m_refreshPending = false;
    if (!m_data)
        return;
    qCDebug(lcScenarioViews) << "Refreshing directivity plot...";
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Lets the wait cursor and outstanding paints appear before the thread blocks, with user input
    // held back. Other events can still run here.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_data->computeLevels();
    replot();
    QApplication::restoreOverrideCursor();
}

void DirectivityPlot::onNormalizationChanged()
{
    if (!m_data)
        return;
    m_data->setNormalisation(m_control->normalisation());
    m_data->setAxisAngle(m_control->axisAngle());
    // The stored levels suffice, so there is no refresh(). If none are computed yet, normalise()
    // returns without effect and the settings just stored apply at the next computeLevels().
    m_data->normalise();
    replot();
}

void DirectivityPlot::onGeometryChanged()
{
    if (!m_data)
        return;
    m_data->setRadius(m_control->radius());
    const Pxa::Point c = m_control->centre();
    m_data->setCentre(Pxa::Point{c.x, 0.0, c.z});
    // This has to precede refresh(), since computeLevels() evaluates the stored points and does
    // not look at the centre or radius.
    m_data->rebuildPoints();
    refresh();
}

void DirectivityPlot::onResetGeometryRequested()
{
    if (!m_data)
        return;
    m_data->setRadius(1000.0);
    m_data->setCentre(m_data->array() ? m_data->array()->defaultCentre() : Pxa::Point{});
    m_data->rebuildPoints();
    {
        // Keeps the new box values from coming back through onGeometryChanged(), so the levels are
        // computed once, by the refresh() below.
        const QSignalBlocker blocker(m_control);
        m_control->setGeometry(m_data->centre(), m_data->radius());
    }
    refresh();
}

QColor DirectivityPlot::gridColor() const
{
    return m_grid->majorPen().color();
}

void DirectivityPlot::setGridColor(const QColor &colour)
{
    // Width 0 gives a cosmetic pen, one pixel wide at any scale. The call sets major and minor
    // lines alike, so gridColor() can read just the major pen.
    m_grid->setPen(colour, 0.0, Qt::SolidLine);
}

QColor DirectivityPlot::fontColor() const
{
    return m_picker->textColor();
}

void DirectivityPlot::setFontColor(const QColor &colour)
{
    m_picker->setTextColor(colour);
}

QBrush DirectivityPlot::fontBackground() const
{
    return m_picker->backgroundBrush();
}

void DirectivityPlot::setFontBackground(const QBrush &brush)
{
    m_picker->setBackgroundBrush(brush);
}
