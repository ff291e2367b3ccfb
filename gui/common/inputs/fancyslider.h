#pragma once

#include <QColor>
#include <QSlider>

namespace PxaGui {

// A slider that can show a marker at a second value (filled over the groove in
// the marker colour) and, beside it, a sum indicator: an arrow left of the
// groove and the sign "Σ" right of it. The sizes are properties in pixels that
// the style sheet sets with qproperty- declarations.
class FancySlider : public QSlider
{
    Q_OBJECT
    Q_PROPERTY(int markerWidth MEMBER m_markerWidth)
    Q_PROPERTY(QColor markerColor MEMBER m_markerColor)
    Q_PROPERTY(int arrowHeight MEMBER m_arrowHeight)
    Q_PROPERTY(int arrowWidth MEMBER m_arrowWidth)
    Q_PROPERTY(int arrowPad MEMBER m_arrowPad)
    Q_PROPERTY(int textPad MEMBER m_textPad)

public:
    explicit FancySlider(QWidget *parent = nullptr);
    explicit FancySlider(Qt::Orientation orientation, QWidget *parent = nullptr);

    // Repaints only when something visible changes.
    void setMarker(int value, bool shown);
    int markerValue() const { return m_markerValue; }
    bool isMarkerShown() const { return m_markerShown; }
    void setSumIndicatorVisible(bool visible);
    bool isSumIndicatorVisible() const { return m_sumIndicatorShown; }
    // Pixels between the groove's right edge and the widget's right edge.
    int spaceRightOfGroove() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_markerValue = 0;
    bool m_markerShown = false;
    bool m_sumIndicatorShown = false;
    int m_markerWidth = 5;
    QColor m_markerColor = Qt::black;
    int m_arrowHeight = 6;
    int m_arrowWidth = 4;
    int m_arrowPad = 2;
    int m_textPad = 2;
};

} // namespace PxaGui
