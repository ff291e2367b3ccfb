#pragma once

#include <QBrush>
#include <QColor>
#include <QList>
#include <QPair>
#include <QString>
#include <QVector>

#include <qwt_plot.h>

namespace PxaGui {

class PieMarker;

// A pie chart on a plot: one slice per segment, sized by its value, whose
// angles always add up to the full circle.
class PiePlot : public QwtPlot
{
    Q_OBJECT
    Q_PROPERTY(QColor separatorColor READ separatorColor WRITE setSeparatorColor)

public:
    using Segment = QPair<QBrush, QString>;

    explicit PiePlot(QWidget *parent = nullptr);

    void setSegments(const QList<Segment> &segments);
    // Missing values count as 0; values beyond the segments are ignored.
    void setValues(const QVector<double> &values);
    QColor separatorColor() const;
    void setSeparatorColor(const QColor &colour);
    PieMarker *pie() const { return m_pie; }

    // The slice angles in sixteenths of a degree: a share of 5760 each, the
    // remainders handed out largest first so the total is exactly 5760.
    static QVector<int> sliceAngles(const QVector<double> &values);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateSlices();
    void updatePieGeometry();

    int m_margin = 10;
    PieMarker *m_pie;
    QList<Segment> m_segments;
    QVector<double> m_values;
};

} // namespace PxaGui
