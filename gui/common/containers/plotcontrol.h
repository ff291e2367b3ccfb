#pragma once

#include <QWidget>

class QGraphicsOpacityEffect;

// A small semi-transparent control box laid over a plot in one of its corners;
// it becomes nearly opaque while the mouse is over it.
class PlotControl : public QWidget
{
    Q_OBJECT

public:
    enum Corner { TopLeft = 0, TopRight = 1, BottomRight = 2 };
    // The distance from the plot's edges.
    static constexpr int edgeMargin = 5;

    explicit PlotControl(QWidget *parent);
    PlotControl(Corner corner, QWidget *parent);

    Corner corner() const { return m_corner; }
    double opacity() const;
    // Moves the control into its corner, 5 pixels from the edges; a control of
    // the top right corner goes below a top left one it would lie over.
    void place();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QGraphicsOpacityEffect *m_opacity;
    Corner m_corner = TopLeft;
};
