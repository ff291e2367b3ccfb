/*
 * Keeps the frame as an image and composes it over the canvas instead of asking the style each
 * time. drawBorder() first checks whether the frame and painter allow a copy, redraws the image if
 * its key no longer matches, then copies either the border strips or the whole image. Drawing that
 * takes the direct route leaves image and key untouched for a later paint.
 */
#include "common/plots/keptbordercanvas.h"

#include <QPaintEngine>
#include <QPainter>
#include <QStyleOption>
#include <QTransform>

#include <cmath>

KeptBorderCanvas::KeptBorderCanvas(QwtPlot *plot) : QwtPlotCanvas(plot) {}

bool KeptBorderCanvas::Key::operator==(const Key &other) const
{
    return rect == other.rect && frameStyle == other.frameStyle && lineWidth == other.lineWidth &&
           midLineWidth == other.midLineWidth && palette == other.palette && colourGroup == other.colourGroup &&
           state == other.state && style == other.style && ratio == other.ratio;
}

bool KeptBorderCanvas::copiesPixelForPixel(const QPainter *painter)
{
    const QPaintEngine *engine = painter->paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || painter->opacity() != 1.0 ||
        painter->compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QTransform device = painter->deviceTransform();
    // The comparisons are exact on purpose: at ratio 1 an offset of 10.5 device pixels is refused,
    // since the image would fall between pixels.
    return device.type() <= QTransform::TxScale && device.m11() == ratio && device.m22() == ratio &&
           device.dx() == std::round(device.dx()) && device.dy() == std::round(device.dy());
}

void KeptBorderCanvas::drawBorder(QPainter *painter)
{
    m_used = false;
    // An opaque frame copied over the canvas leaves the pixels the style
    // draws; a rounded frame, a style sheet's frame (drawn through paths and
    // clips of its own), a painter that would not copy pixel for pixel, or a
    // vector device draws through the style.
    if (borderRadius() > 0.0 || testAttribute(Qt::WA_StyledBackground) || !copiesPixelForPixel(painter)) {
        QwtPlotCanvas::drawBorder(painter);
        return;
    }
    const qreal ratio = painter->device()->devicePixelRatioF();
    QStyleOption option;
    option.initFrom(this);
    Key key;
    key.rect = rect();
    key.frameStyle = frameStyle();
    key.lineWidth = lineWidth();
    key.midLineWidth = midLineWidth();
    // A palette's cache key changes when the palette is modified, so one number stands in for
    // comparing its brushes.
    key.palette = option.palette.cacheKey();
    key.colourGroup = int(option.palette.currentColorGroup());
    key.state = int(option.state);
    key.style = style();
    key.ratio = ratio;
    if (m_border.isNull() || !(key == m_key)) {
        m_key = key;
        m_memory.make(m_border, size() * ratio, ratio);
        // The key is already stored, but the null image alone makes the next call try again.
        if (m_border.isNull()) {
            QwtPlotCanvas::drawBorder(painter);
            return;
        }
        // The scan below takes any pixel that is not transparent as part of the frame, so the
        // image has to start out clear.
        m_border.fill(Qt::transparent);
        {
            QPainter image(&m_border);
            image.setRenderHints(painter->renderHints());
            QwtPlotCanvas::drawBorder(&image);
        }
        // Most styles draw the frame in the strips around the contents:
        // then only those are copied.
        const QRect inside(contentsRect().topLeft() * ratio, contentsRect().size() * ratio);
        // One drawn pixel within the contents is enough to need the whole image. Reading a line as
        // QRgb relies on 32-bit pixels.
        m_stripsOnly = true;
        for (int y = inside.top(); m_stripsOnly && y <= inside.bottom(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(m_border.constScanLine(y));
            for (int x = inside.left(); x <= inside.right(); ++x) {
                if (qAlpha(line[x]) != 0) {
                    m_stripsOnly = false;
                    break;
                }
            }
        }
    }
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (m_stripsOnly) {
        const QRect all = rect();
        const QRect inside = contentsRect();
        // Top and bottom span the full width, left and right only the height between them, so no
        // corner is composed twice, which would show with translucent colours. A 100 by 50 canvas
        // with a frame of 1 gives two strips of 100 by 1 and two of 1 by 48.
        const QRect strips[] = {QRect(all.left(), all.top(), all.width(), inside.top() - all.top()),
                                QRect(all.left(), inside.bottom() + 1, all.width(), all.bottom() - inside.bottom()),
                                QRect(all.left(), inside.top(), inside.left() - all.left(), inside.height()),
                                QRect(inside.right() + 1, inside.top(), all.right() - inside.right(), inside.height())};
        for (const QRect &strip : strips) {
            // A side without a frame gives an empty strip. Targets are in widget units, sources in
            // image pixels, hence the ratio.
            if (!strip.isEmpty())
                painter->drawImage(strip, m_border,
                                   QRect(strip.topLeft() * ratio, strip.size() * ratio));
        }
    } else {
        painter->drawImage(QPoint(0, 0), m_border);
    }
    painter->restore();
    m_used = true;
}
