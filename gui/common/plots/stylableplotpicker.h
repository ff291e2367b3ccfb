#pragma once

#include <QBrush>
#include <QColor>

#include <qwt_plot_picker.h>

// A plot picker whose tracker text takes its colours from the owning plot's style.
class StylablePlotPicker : public QwtPlotPicker
{
    Q_OBJECT

public:
    using QwtPlotPicker::QwtPlotPicker;

    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &colour) { m_textColor = colour; }
    QBrush backgroundBrush() const { return m_background; }
    void setBackgroundBrush(const QBrush &brush) { m_background = brush; }

    QwtText trackerTextF(const QPointF &position) const override;
    virtual QString trackerString(const QPointF &position) const = 0;

private:
    QColor m_textColor;
    QBrush m_background;
};
