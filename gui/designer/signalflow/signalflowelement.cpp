#include "designer/signalflow/signalflowelement.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGraphicsSceneMouseEvent>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QRectF>

#include <algorithm>
#include <cmath>

namespace {

QColor signalFlowHsv(int h, int s, int v, int a = 255)
{
    return QColor::fromHsv(h, s, v, a);
}

constexpr double padding = 4.0;
constexpr int maxLabelLines = 2;

QBrush signalFlowGradient(const QColor &top, const QColor &bottom)
{
    const QRectF frame = SignalFlowElement::frameRect();
    QLinearGradient gradient(QPointF(0, frame.top()), QPointF(0, frame.bottom()));
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    return QBrush(gradient);
}

} // namespace

SignalFlowElement::SignalFlowElement(const QString &label, const SignalFlow::ComponentId &id)
    : m_label(label), m_id(id)
{
    // The whole label, where the block shortens it.
    setToolTip(label);
}

QRectF SignalFlowElement::frameRect()
{
    // Measured with a tenth to spare: a painter on a device of another
    // resolution measures a font sized in points up to that much larger.
    const QFontMetricsF metrics(QGuiApplication::font());
    constexpr double spare = 1.1;
    // Wide enough for "Master/Room EQ" in two lines and for a picture of 65 px.
    const double width =
        std::ceil(std::max(100.0, spare * metrics.horizontalAdvance(QStringLiteral("Master/Room")) + 2 * padding + 6));
    const double height = std::ceil(spare * maxLabelLines * metrics.lineSpacing() + pictureHeight + 3 * padding);
    return QRectF(-width / 2, -height / 2, width, height);
}

QStringList SignalFlowElement::labelLines(const QString &label, const QFontMetricsF &metrics, double width)
{
    // Too wide is what elidedText() would shorten.
    const auto fits = [&metrics, width](const QString &text) {
        return metrics.elidedText(text, Qt::ElideRight, width) == text;
    };
    // The parts, each broken at spaces into lines as far as the lines allow;
    // more lines than allowed go into the last one.
    const auto wrap = [&fits](const QStringList &parts) {
        QStringList lines;
        for (const QString &part : parts) {
            QString rest = part;
            while (!fits(rest) && lines.size() < maxLabelLines - 1) {
                int cut = rest.lastIndexOf(QLatin1Char(' '));
                while (cut > 0 && !fits(rest.left(cut)))
                    cut = rest.lastIndexOf(QLatin1Char(' '), cut - 1);
                if (cut <= 0)
                    break;
                lines.append(rest.left(cut));
                rest = rest.mid(cut + 1);
            }
            lines.append(rest);
        }
        if (lines.size() > maxLabelLines) {
            lines[maxLabelLines - 1] = lines.mid(maxLabelLines - 1).join(QLatin1Char(' '));
            lines = lines.mid(0, maxLabelLines);
        }
        return lines;
    };
    const auto allFit = [&fits](const QStringList &lines) { return std::all_of(lines.cbegin(), lines.cend(), fits); };
    QStringList lines = wrap(label.split(QLatin1Char('\n')));
    if (!allFit(lines)) {
        // A part too wide for its line ("Input" over "Device Setting 1+2"):
        // the label broken as one text where that shows it whole.
        const QStringList joined = wrap({QString(label).replace(QLatin1Char('\n'), QLatin1Char(' '))});
        if (allFit(joined))
            lines = joined;
    }
    for (QString &line : lines)
        line = metrics.elidedText(line, Qt::ElideRight, width);
    return lines;
}

void SignalFlowElement::setActive(bool active)
{
    const SignalFlow::ElementState state = active ? SignalFlow::Active : SignalFlow::Normal;
    if (state == m_state)
        return;
    m_state = state;
    emit internalStateChanged(m_state);
    update();
}

void SignalFlowElement::setStateSilently(SignalFlow::ElementState state)
{
    m_state = state;
    update();
}

void SignalFlowElement::setPicture(const QPicture &picture)
{
    m_picture = picture;
    update();
}

void SignalFlowElement::makeInteractive()
{
    setAcceptHoverEvents(true);
    setFlag(QGraphicsItem::ItemIsSelectable, true);
}

QRectF SignalFlowElement::boundingRect() const
{
    return frameRect().adjusted(-0.5, -0.5, 0.5, 0.5);
}

void SignalFlowElement::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    QPen outline;
    QBrush fill;
    if (!isEnabled()) {
        outline = QPen(signalFlowHsv(37, 10, 60));
        fill = QBrush(signalFlowHsv(37, 5, 160));
    } else if (m_state == SignalFlow::Hovered) {
        outline = QPen(signalFlowHsv(37, 5, 5));
        fill = signalFlowGradient(signalFlowHsv(37, 5, 240), signalFlowHsv(37, 10, 230));
    } else if (m_state == SignalFlow::Active) {
        outline = QPen(signalFlowHsv(37, 2, 2));
        fill = signalFlowGradient(Qt::white, signalFlowHsv(54, 5, 253));
    } else {
        outline = QPen(signalFlowHsv(37, 10, 60));
        fill = signalFlowGradient(signalFlowHsv(37, 5, 230), signalFlowHsv(37, 10, 220));
    }
    painter->setPen(outline);
    painter->setBrush(fill);
    painter->drawRoundedRect(frameRect(), 3, 3);

    // The label on top, the picture below it, centred in the frame's bottom.
    const QRectF frame = frameRect();
    painter->setPen(QPen(signalFlowHsv(37, 10, 10)));
    // The font the frame was measured with.
    painter->setFont(QGuiApplication::font());
    const QFontMetricsF metrics(painter->font());
    const QRectF text = frame.adjusted(padding, padding, -padding, -(pictureHeight + 2 * padding));
    double y = text.top();
    for (const QString &line : labelLines(m_label, metrics, text.width())) {
        painter->drawText(QRectF(text.left(), y, text.width(), metrics.lineSpacing()), Qt::AlignHCenter | Qt::AlignTop,
                          line);
        y += metrics.lineSpacing();
    }

    if (!m_picture.isNull() && isEnabled()) {
        const QRect box = m_picture.boundingRect();
        const double top = frame.bottom() - padding - pictureHeight + (pictureHeight - box.height()) / 2.0;
        painter->drawPicture(QPointF(-box.width() / 2.0, top) - QPointF(box.topLeft()), m_picture);
    }
}

void SignalFlowElement::setHoverState(SignalFlow::ElementState state)
{
    if (m_state != SignalFlow::Active) {
        m_state = state;
        emit internalStateChanged(state);
    }
    update();
}

void SignalFlowElement::hoverEnterEvent(QGraphicsSceneHoverEvent *)
{
    setHoverState(SignalFlow::Hovered);
}

void SignalFlowElement::hoverLeaveEvent(QGraphicsSceneHoverEvent *)
{
    setHoverState(SignalFlow::Normal);
}

void SignalFlowElement::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // Taking the press is what lets the item see the release.
    event->accept();
}

void SignalFlowElement::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    event->accept();
    emit clicked(m_id);
}
