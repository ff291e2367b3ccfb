#pragma once

#include <QPoint>

class EqGuiPlotPicker;
class EqMarker;
class QAbstractItemModel;
class QWidget;

// What the band markers and the band tracker of an EQ plot ask of the plot they
// sit on: where a band lies on its canvas, which marker is active and the model
// of the bands. The plot implements it; markers and pickers know only this.
class EqBandPlot
{
public:
    virtual ~EqBandPlot() = default;

    // The canvas the markers and the picker sit on.
    virtual QWidget *bandCanvas() = 0;
    // The canvas point of a frequency and a (displayed) gain on the band axes.
    virtual QPoint bandPoint(double frequency, double gain) const = 0;
    // The frequency and gain under a canvas column or row, unrounded.
    virtual double frequencyAt(int canvasX) const = 0;
    virtual double gainAt(int canvasY) const = 0;

    // The model of the bands (one row per band); none while it is left out.
    virtual QAbstractItemModel *model() const = 0;
    // The first visible, enabled marker that is hovered or highlighted.
    virtual EqMarker *activeMarker() const = 0;
    // The picker made for this plot registers itself here.
    virtual void setPicker(EqGuiPlotPicker *picker) = 0;
};
