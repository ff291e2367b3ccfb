#pragma once

#include <QVector>

class QComboBox;
class QTableView;
class QwtPlotCurve;

namespace Pxa {
class Filter;
}

// Small functions of the scenario views and editors.

namespace PxaGui {
// The look and behaviour of an EQ table of the scenario editors.
void setUpEqTableView(QTableView *view);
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
