/*
 * Shows levels on the left axis and gains on a right axis derived from it. Edits from the axis
 * adjuster pass through applyRange() and start a timer, whose timeout writes the left range to the
 * settings. loadRange() goes the other way and uses applyRange() too, but starts no store.
 */
#include "designer/plots/eqplot.h"

#include <QCoreApplication>
#include <QPainter>
#include <QTimer>

#include "common/plots/axisadjuster.h"
#include "common/plots/curveplotcurve.h"
#include "designer/plots/curveplotpicker.h"
#include "designer/plots/plotlogcategories.h"
#include "pxl/db/projectsettings.h"

#include <qwt_graphic.h>

EqPlot::EqPlot(Pxl::ProjectSettings *settings, QWidget *parent)
    : PlotGroupPlot(QCoreApplication::translate("EqPlot", "SPL [dB]"), true, parent)
    , m_settings(settings)
    , m_adjuster(new AxisAdjuster(QwtPlot::yLeft, 0.0, 200.0, 5.0, this))
    , m_storeTimer(new QTimer(this))
{
    m_storeTimer->setSingleShot(true);
    m_storeTimer->setInterval(90);
    setAxisTitle(QwtPlot::yRight, QCoreApplication::translate("EqPlot", "gain [dB]"));
    new CurvePlotPicker(canvas(), QStringLiteral(" Hz"), 0, QStringLiteral(" dB"), 1);
    connect(m_adjuster, &AxisAdjuster::limitsChanged, this, [this](double lo, double hi) {
        applyRange(lo, hi);
        // Starting a running timer restarts it, so a quick series of edits ends in one store.
        m_storeTimer->start();
    });
    connect(m_storeTimer, &QTimer::timeout, this, &EqPlot::storeRange);
}

// Sets both axes from the left limits: 60 to 110 dB gives half = 25 and a right axis from -25 to
// 25 dB, so a decibel has the same height on both.
void EqPlot::applyRange(double lo, double hi)
{
    setAxisScale(QwtPlot::yLeft, lo, hi);
    const double half = (hi - lo) / 2.0;
    setAxisScale(QwtPlot::yRight, -half, half);
    // The ranges hold now; the drawing follows in the next turn.
    updateAxes();
    scheduleReplot();
}

void EqPlot::storeRange()
{
    if (!m_settings)
        return;
    const QwtInterval range = axisInterval(QwtPlot::yLeft);
    // The upper limit is not written if storing the lower one fails.
    if (!m_settings->setValue(QStringLiteral("spl_range_lo"), range.minValue())
        || !m_settings->setValue(QStringLiteral("spl_range_hi"), range.maxValue()))
        qCWarning(lcDesignerPlots) << "The amplitude range could not be stored.";
}

bool EqPlot::isStorePending() const
{
    return m_storeTimer->isActive();
}

void EqPlot::loadRange()
{
    // Stopped before anything else, or the timeout would write a range the user is no longer
    // editing.
    m_storeTimer->stop();
    if (!m_settings)
        return;
    const double hi = m_settings->value(QStringLiteral("spl_range_hi")).toDouble();
    const double lo = m_settings->value(QStringLiteral("spl_range_lo")).toDouble();
    applyRange(lo, hi);
}

QPixmap EqPlot::curveIcon(const Pxl::FullCurveId &id) const
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromHsv(217, 79, 43));
    painter.drawRoundedRect(QRectF(0, 0, 16, 16), 2, 2);
    // An id without a curve gets the empty badge.
    if (const CurvePlotCurve *plotCurve = curve(id))
        plotCurve->legendIcon(0, QSizeF(16, 16)).render(&painter);
    return pixmap;
}
