/*
 * Shows group delay over frequency and keeps the left range in the project settings. An edit
 * through the axis adjuster is applied at once and starts a timer; its timeout calls storeRange(),
 * which reads the limits back from the axis. loadRange() sets the axis directly, so loading does
 * not cause a store.
 */
#include "designer/plots/groupdelayplot.h"

#include <QCoreApplication>
#include <QTimer>

#include "common/plots/axisadjuster.h"
#include "designer/plots/curveplotpicker.h"
#include "designer/plots/plotlogcategories.h"
#include "pxl/db/projectsettings.h"

GroupDelayPlot::GroupDelayPlot(Pxl::ProjectSettings *settings, QWidget *parent)
    : PlotGroupPlot(QCoreApplication::translate("GroupDelayPlot", "group delay [ms]"), false, parent)
    , m_settings(settings)
    , m_adjuster(new AxisAdjuster(QwtPlot::yLeft, -1.0, 50.0, 0.1, this))
    , m_storeTimer(new QTimer(this))
{
    m_storeTimer->setSingleShot(true);
    m_storeTimer->setInterval(90);
    // Holds until loadRange() or the first edit replaces it.
    setAxisScale(QwtPlot::yLeft, 0.0, 14.0);
    new CurvePlotPicker(canvas(), QStringLiteral(" Hz"), 0, QStringLiteral(" ms"), 1);
    connect(m_adjuster, &AxisAdjuster::limitsChanged, this, [this](double lo, double hi) {
        setAxisScale(QwtPlot::yLeft, lo, hi);
        updateAxes();
        scheduleReplot();
        // Each further edit restarts the interval, so dragging through many values stores the last
        // one.
        m_storeTimer->start();
    });
    connect(m_storeTimer, &QTimer::timeout, this, &GroupDelayPlot::storeRange);
}

void GroupDelayPlot::storeRange()
{
    if (!m_settings)
        return;
    const QwtInterval range = axisInterval(QwtPlot::yLeft);
    // If the lower limit cannot be stored, the upper one is not tried.
    if (!m_settings->setValue(QStringLiteral("group_delay_range_lo"), range.minValue())
        || !m_settings->setValue(QStringLiteral("group_delay_range_hi"), range.maxValue()))
        qCWarning(lcDesignerPlots) << "The group delay range could not be stored.";
}

bool GroupDelayPlot::isStorePending() const
{
    return m_storeTimer->isActive();
}

void GroupDelayPlot::loadRange()
{
    // A pending store is cancelled even without settings; otherwise it would fire after the load.
    m_storeTimer->stop();
    if (!m_settings)
        return;
    const double hi = m_settings->value(QStringLiteral("group_delay_range_hi")).toDouble();
    const double lo = m_settings->value(QStringLiteral("group_delay_range_lo")).toDouble();
    setAxisScale(QwtPlot::yLeft, lo, hi);
    updateAxes();
    scheduleReplot();
}
