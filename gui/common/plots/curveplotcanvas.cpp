#include "common/plots/curveplotcanvas.h"

#include <QPainter>
#include <QStyle>

CurvePlotCanvas::CurvePlotCanvas(QwtPlot *plot) : QwtPlotCanvas(plot)
{
}

void CurvePlotCanvas::drawBorder(QPainter *painter)
{
    m_lastBorderCopied = false;
    // Style sheets and rounded borders draw through paths and clips of their
    // own; a painter that scales or turns (a rendering into another device)
    // draws the border itself.
    if (borderRadius() > 0.0 || testAttribute(Qt::WA_StyledBackground) || !painter->transform().isIdentity()
        || painter->hasClipping()) {
        QwtPlotCanvas::drawBorder(painter);
        return;
    }
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const BorderKey key{size(), ratio, frameStyle(), lineWidth(), midLineWidth(), palette().cacheKey(), style()};
    if (m_border.isNull() || !(key == m_borderKey)) {
        m_border = QPixmap(size() * ratio);
        m_border.setDevicePixelRatio(ratio);
        m_border.fill(Qt::transparent);
        QPainter border(&m_border);
        border.setRenderHints(painter->renderHints());
        QwtPlotCanvas::drawBorder(&border);
        m_borderKey = key;
    }
    // The border lies outside the contents; only those strips are copied.
    const QRect all = rect();
    const QRect inner = contentsRect();
    const QRect strips[] = {QRect(all.left(), all.top(), all.width(), inner.top() - all.top()),
                            QRect(all.left(), inner.bottom() + 1, all.width(), all.bottom() - inner.bottom()),
                            QRect(all.left(), inner.top(), inner.left() - all.left(), inner.height()),
                            QRect(inner.right() + 1, inner.top(), all.right() - inner.right(), inner.height())};
    for (const QRect &strip : strips) {
        if (strip.isEmpty())
            continue;
        const QRectF source(strip.x() * ratio, strip.y() * ratio, strip.width() * ratio, strip.height() * ratio);
        painter->drawPixmap(QRectF(strip), m_border, source);
    }
    m_lastBorderCopied = true;
}
