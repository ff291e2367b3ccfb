#pragma once

#include <QString>

#include <qwt_plot_picker.h>

// Shows the coordinates under the mouse on a plot's canvas: x and y (left
// axis) in fixed notation with their decimals and units.
class CurvePlotPicker : public QwtPlotPicker
{
    Q_OBJECT
public:
    CurvePlotPicker(QWidget *canvas, const QString &xUnit, int xDecimals, const QString &yUnit, int yDecimals);

    QwtText trackerTextF(const QPointF &position) const override;

private:
    QString m_xUnit;
    int m_xDecimals;
    QString m_yUnit;
    int m_yDecimals;
};
