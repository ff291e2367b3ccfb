#pragma once

#include <QObject>

class QDoubleSpinBox;
class QwtPlot;
class QwtScaleWidget;

// Two spin boxes on a plot axis that edit its range in place: a click on the
// axis shows them at its ends, leaving focus hides them again. The axis shows
// the pointing hand and a tool tip that says so.
class AxisAdjuster : public QObject
{
    Q_OBJECT

public:
    AxisAdjuster(int axis, double lowestLimit, double highestLimit, double step, QwtPlot *plot);

    void setLimits(double lower, double upper);
    void showEditors(bool show);

    QDoubleSpinBox *lowerBox() const { return m_lower; }
    QDoubleSpinBox *upperBox() const { return m_upper; }

signals:
    void limitsChanged(double lower, double upper);
    void editedByUser();

public slots:
    void setLoLimit(double x);
    void setHiLimit(double x);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateEditedStyle();

    QwtScaleWidget *m_axisWidget;
    QwtPlot *m_plot;
    int m_axis;
    double m_lowest;
    double m_highest;
    double m_step;
    QDoubleSpinBox *m_lower;
    QDoubleSpinBox *m_upper;
    bool m_hovered = false;
};
