#pragma once

#include <QObject>
#include <QString>
#include <QVector>

#include <functional>

class FixedRelativeColumnSizeTableView;
class QComboBox;
class QSortFilterProxyModel;
class QwtPlotCurve;

namespace Pxa {
class Filter;
}

// Small functions of the scenario views and editors.

namespace PxaGui {
// The look and behaviour of an EQ table of the scenario editors; its
// columns keep their header titles whole.
void setUpEqTableView(FixedRelativeColumnSizeTableView *view);
} // namespace PxaGui

// Item i gets the Qt::UserRole data i (for binding a box by data).
void numberComboItems(QComboBox *box);
// Item i gets the Qt::UserRole data 2i + 2 (2, 4, 6, ...).
void numberComboItemsEven(QComboBox *box);

// The filter's magnitude in dB at each frequency (Hz); a zero response is
// floored at the smallest normal double (about -3076.5 dB).
void setMagnitudeCurveSamples(QwtPlotCurve *curve, const Pxa::Filter &filter, const QVector<double> &frequencies);
// Linear magnitudes on a uniform angular-frequency grid (point i at
// i * omegaStep) in dB over frequency in Hz, floored as above.
void setDbCurveSamples(QwtPlotCurve *curve, const QVector<double> &magnitudes, double omegaStep);

// Whether a change of a scenario object's value (the key that
// Pxl::AbstractPersistentObjectsModel::objectChanged names) can change what
// a list of the objects by name shows, their names and icons: a move or turn
// of the object, or its computed level, cannot.
bool changesListedObject(const QString &key);
// Calls `changed` with the row of `proxy` (a filter over a
// Pxl::AbstractPersistentObjectsModel) whose object changed in a way that
// changesListedObject() names, while `context` lives. A drag of one object
// among a hundred changes every row's model many times a second; a list of
// names follows the changes of its names only. Nothing is connected, and
// false returned, when the proxy's source is no such model.
bool connectListedChanges(QSortFilterProxyModel *proxy, QObject *context, std::function<void(int row)> changed);
