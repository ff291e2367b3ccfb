#include "controller/eq/pceqgui.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QMenu>

#include <cfloat>
#include <cmath>

#include "common/plots/curveplotcurve.h"
#include "common/plots/eqresponse.h"
#include "common/styleparams/globalstyleparams.h"
#include "controller/eq/pceqguiplotpicker.h"
#include "pxa/dsp/filter.h"
#include "pxa/dsp/serialfilter.h"
#include "pxa/deviceinterface/device.h"
#include "pxl/cuscon/devicesyncer.h"
#include "pxl/cuscon/devicewatcher.h"

namespace {

QPen totalCurvePen()
{
    if (GlobalStyleParams *params = GlobalStyleParams::instance())
        return params->devCtlCusConCurvePen();
    return QPen(QBrush(Qt::red), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

} // namespace

PcEqGui::PcEqGui(QWidget *parent)
    : EqGui(parent)
    , m_picker(new PcEqGuiPlotPicker(this))
    , m_totalCurve(addCurve(totalCurvePen(), tr("Total")))
{
    // The picker lives on the plot's canvas, a child of the plot.
    updateCurveVisibility();
}

PcEqGui::~PcEqGui() = default;

QColor PcEqGui::fontColor() const
{
    return m_picker->textColor();
}

void PcEqGui::setFontColor(const QColor &colour)
{
    m_picker->setTextColor(colour);
}

QBrush PcEqGui::fontBackground() const
{
    return m_picker->backgroundBrush();
}

void PcEqGui::setFontBackground(const QBrush &brush)
{
    m_picker->setBackgroundBrush(brush);
}

void PcEqGui::setTableView(QAbstractItemView *view, const Pxa::TIAddr &channel)
{
    m_tableView = view;
    m_channelAddress = channel;
    if (!view)
        return;
    view->installEventFilter(this);
    view->setMouseTracking(true);
    connect(view, &QAbstractItemView::entered, this,
            [this](const QModelIndex &index) { setHighlightedBand(index.column()); });
}

void PcEqGui::setWatcher(Pxl::Cus::DeviceWatcher *watcher)
{
    if (m_watcher)
        disconnect(m_watcher, nullptr, this, nullptr);
    m_watcher = watcher;
    if (watcher)
        connect(watcher, &Pxl::Cus::DeviceWatcher::cusConValuesChanged, this, &PcEqGui::onCusConValuesChanged);
    refreshCusConFilter();
    // The main curve of modes 2 and 3 holds the controllers' EQ, which only
    // now is known; recomputing it also brings the total curve up to date.
    updateCurves();
    replot();
}

void PcEqGui::setMode(int mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    updateCurveVisibility();
    updateTotalCurve();
    updateCurves();
    replot();
}

std::unique_ptr<Pxa::Filter> PcEqGui::additionalFilter()
{
    if ((m_mode == 2 || m_mode == 3) && m_watcher)
        return m_watcher->cusConEqFilterAt(m_channelAddress);
    return nullptr;
}

void PcEqGui::curvesUpdated()
{
    updateTotalCurve();
}

void PcEqGui::onCusConValuesChanged(const Pxa::CusConValueAddress &address)
{
    if (!m_watcher || !m_watcher->affectsEqAt(address, m_channelAddress))
        return;
    refreshCusConFilter();
    updateTotalCurve();
    replot();
}

void PcEqGui::refreshCusConFilter()
{
    m_cusConFilter.reset();
    if (m_watcher)
        m_cusConFilter = m_watcher->cusConEqFilterAt(m_channelAddress);
    updateCurveVisibility();
}

void PcEqGui::updateCurveVisibility()
{
    m_totalCurve->setVisible(m_mode == 0 && m_cusConFilter);
    setModelHidden(m_mode == 2);
}

void PcEqGui::updateTotalCurve()
{
    if (m_mode != 0 || !m_cusConFilter)
        return;
    const std::vector<double> &grid = eqFrequencyGrid();
    const std::vector<double> &own = magnitudes();
    QVector<QPointF> points(int(grid.size()));
    for (size_t k = 0; k < grid.size(); ++k) {
        const double power = std::norm(m_cusConFilter->response(2.0 * M_PI * grid[k]));
        const double ownDb = k < own.size() ? own[k] : 0.0;
        points[int(k)] = QPointF(grid[k], ownDb + 10.0 * std::log10(std::max(power, DBL_MIN)));
    }
    m_totalCurve->setSamples(points);
}

void PcEqGui::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    syncBandActions();
    const QList<QAction *> &bands = bandActions();
    menu.addActions(bands);
    const QList<QAction *> own = actions();
    if (!bands.isEmpty() && !own.isEmpty())
        menu.addSeparator();
    menu.addActions(own);
    menu.exec(event->globalPos());
}

bool PcEqGui::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tableView && event->type() == QEvent::Leave)
        setHighlightedBand(-1);
    return EqGui::eventFilter(watched, event);
}
