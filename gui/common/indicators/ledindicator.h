#pragma once

#include <QBrush>
#include <QColor>
#include <QSize>
#include <QWidget>

class QPropertyAnimation;

// A round (or rectangular) LED that shows one colour or blinks between two.
class LedIndicator : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor)

public:
    explicit LedIndicator(QWidget *parent = nullptr);

    QSize sizeHint() const override { return m_size; }
    QSize minimumSizeHint() const override { return m_size; }
    void setLedSize(const QSize &size);
    QSize ledSize() const { return m_size; }
    void setRectangle(bool rectangle);
    bool isRectangle() const { return m_rectangle; }

    QBrush brush() const { return m_brush; }
    QColor color() const { return m_brush.color(); }
    void setColor(const QColor &colour);

    // Stops any blinking and shows the brush at once.
    void setColorImmediately(const QBrush &brush);
    // Blinks between the two colours, one full cycle per period (ms), until
    // setColorImmediately.
    void animateColor(const QColor &from, const QColor &to, int periodMs);
    bool isAnimating() const;
    QPropertyAnimation *animation() const { return m_animation; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void onAnimationFinished();

    QSize m_size = QSize(24, 24);
    QBrush m_brush;
    bool m_rectangle = false;
    QPropertyAnimation *m_animation;
};
