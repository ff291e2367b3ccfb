/*
 * Free functions shared by scenario views: they configure an EQ table, number combo box entries,
 * fill plot curves with dB values and relay object changes to a list. Both curve functions go
 * through viewHelpersPowerDb(), which takes power, so they square the magnitude first.
 * connectListedChanges() asks changesListedObject() before it maps a source row to a proxy row.
 */
#include "scenario/views/scenarioviewhelpers.h"

#include <QComboBox>
#include <QHeaderView>
#include <QPointF>
#include <QSortFilterProxyModel>
#include <QTableView>

#include <qwt_plot_curve.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/views/fixedrelativecolumnsizetableview.h"
#include "pxa/dsp/filter.h"
#include "pxl/scenario/abstractpersistentobjectsmodel.h"
#include "pxl/scenario/loudspeakersystemobject.h"

namespace {

// Takes power, not amplitude, hence the factor 10: 0.01 gives -20 dB. The floor keeps zero out of
// log10, which would put minus infinity into the curve.
double viewHelpersPowerDb(double power)
{
    return 10.0 * std::log10(std::max(power, std::numeric_limits<double>::min()));
}

} // namespace

namespace PxaGui {

void setUpEqTableView(FixedRelativeColumnSizeTableView *view)
{
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setEditTriggers(QAbstractItemView::AllEditTriggers);
    view->setFocusPolicy(Qt::NoFocus);
    view->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QHeaderView *horizontal = view->horizontalHeader();
    horizontal->setSectionsClickable(false);
    horizontal->setSectionResizeMode(QHeaderView::Fixed);
    horizontal->setMinimumSectionSize(20);
    QHeaderView *vertical = view->verticalHeader();
    vertical->setDefaultSectionSize(25);
    vertical->hide();
    view->keepHeaderTitlesWhole();
}

} // namespace PxaGui

void numberComboItems(QComboBox *box)
{
    for (int i = 0; i < box->count(); ++i)
        box->setItemData(i, i, Qt::UserRole);
}

void numberComboItemsEven(QComboBox *box)
{
    for (int i = 0; i < box->count(); ++i)
        box->setItemData(i, 2 * i + 2, Qt::UserRole);
}

void setMagnitudeCurveSamples(QwtPlotCurve *curve, const Pxa::Filter &filter, const QVector<double> &frequencies)
{
    QVector<QPointF> points;
    // std::norm() is the squared magnitude: a response of 0.5 passes 0.25 and gives about -6 dB.
    points.reserve(frequencies.size());
    for (double f : frequencies)
        points.append(QPointF(f, viewHelpersPowerDb(std::norm(filter.response(2.0 * M_PI * f)))));
    curve->setSamples(points);
}

void setDbCurveSamples(QwtPlotCurve *curve, const QVector<double> &magnitudes, double omegaStep)
{
    QVector<QPointF> points;
    points.reserve(magnitudes.size());
    // Dividing by 2 pi turns the angular grid into Hz: with omegaStep = 20 pi, point 3 lies at 30
    // Hz.
    for (int i = 0; i < magnitudes.size(); ++i)
        points.append(QPointF(i * omegaStep / (2.0 * M_PI), viewHelpersPowerDb(magnitudes[i] * magnitudes[i])));
    curve->setSamples(points);
}

bool changesListedObject(const QString &key)
{
    // A loudspeaker system's place and aim, a listener object's ("pos_x",
    // "dir_phi"), and a listener position's computed level.
    return !(Pxl::LoudspeakerSystemObject::isPositionKey(key) || key.startsWith(QLatin1String("pos_"))
             || key == QLatin1String("dir_phi") || key == QLatin1String("calc.spl_total"));
}

bool connectListedChanges(QSortFilterProxyModel *proxy, QObject *context, std::function<void(int row)> changed)
{
    // A null proxy and a source of another class both end as null here.
    auto *objects = proxy ? qobject_cast<Pxl::AbstractPersistentObjectsModel *>(proxy->sourceModel()) : nullptr;
    if (!objects)
        return false;
    // The source model is looked up once, so the connection does not follow a later
    // setSourceModel(). The lambda holds the proxy as a plain pointer, so the proxy must live as
    // long as the context does.
    QObject::connect(objects, &Pxl::AbstractPersistentObjectsModel::objectChanged, context,
                     [proxy, objects, changed = std::move(changed)](int row, const QString &key) {
                         if (!changesListedObject(key))
                             return;
                         // The signal counts rows in the source model. An object that the proxy
                         // filters out maps to an invalid index and is dropped.
                         const QModelIndex at = proxy->mapFromSource(objects->index(row, 0));
                         if (at.isValid())
                             changed(at.row());
                     });
    return true;
}
