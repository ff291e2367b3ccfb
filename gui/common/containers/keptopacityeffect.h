#pragma once

#include <QGraphicsOpacityEffect>
#include <QPixmap>
#include <QPoint>
#include <QTransform>

class QPainter;

// An opacity effect for a widget laid over a plot that repaints often: the
// widget and its children are drawn into a pixmap once and that pixmap is
// drawn at the effect's opacity until the widget or one of its children asks
// to be repainted, instead of drawing the whole widget again (and sending the
// whole window's pending move and resize events) each time the plot under it
// repaints. What is drawn is what QGraphicsOpacityEffect draws.
//
// The widget's repaint requests drop the pixmap that Qt keeps for the source
// in QPixmapCache; the effect holds the same pixmap, and finds it no longer
// shared once Qt dropped it. A pixmap dropped for any other reason (the
// cache's limit) is drawn again: never a stale one.
class KeptOpacityEffect : public QGraphicsOpacityEffect
{
    Q_OBJECT
public:
    explicit KeptOpacityEffect(QObject *parent = nullptr);

    // Whether the last draw() used the kept pixmap (for tests).
    bool drewKeptPixmap() const { return m_used; }

protected:
    void draw(QPainter *painter) override;
    void sourceChanged(ChangeFlags flags) override;

private:
    QPixmap m_kept;
    QPoint m_offset;
    QTransform m_transform;
    qreal m_ratio = 0.0;
    bool m_used = false;
};
