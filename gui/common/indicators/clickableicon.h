/*
 * Declares a label whose two colours are Qt properties, so that a style sheet can set them through
 * qproperty-colour and qproperty-colourHover; either setter rebuilds both pixmaps.
 */
#pragma once

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QPixmap>

// An icon that takes one colour normally and another under the mouse, and reports
// presses on it as clicks.
class ClickableIcon : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QColor colour READ colour WRITE setColour)
    Q_PROPERTY(QColor colourHover READ colourHover WRITE setColourHover)

public:
    explicit ClickableIcon(const QImage &image, QWidget *parent = nullptr);

    QColor colour() const { return m_colour; }
    void setColour(const QColor &colour);
    QColor colourHover() const { return m_colourHover; }
    void setColourHover(const QColor &colour);
    bool isHovered() const { return m_hovered; }

    // The preferred size is that of the image in pixels, whichever pixmap is showing.
    QSize sizeHint() const override;

signals:
    void clicked();

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void recolour();

    // Each tint starts from this image, so repeated colour changes do not build on each other.
    QImage m_image;
    QColor m_colour = QColor(Qt::gray);
    QColor m_colourHover = QColor(Qt::white);
    QPixmap m_normal;
    QPixmap m_hover;
    bool m_hovered = false;
};
