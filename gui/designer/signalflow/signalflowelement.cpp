#include "designer/signalflow/signalflowelement.h"

#include <QGraphicsSceneMouseEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QTextOption>

namespace {

QColor signalFlowHsv(int h, int s, int v, int a = 255)
{
    return QColor::fromHsv(h, s, v, a);
}

QBrush signalFlowGradient(const QColor &top, const QColor &bottom)
{
    QLinearGradient gradient(QPointF(0, -20), QPointF(0, 20));
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    return QBrush(gradient);
}

} // namespace

SignalFlowElement::SignalFlowElement(const QString &label, const SignalFlow::ComponentId &id)
    : m_label(label), m_id(id)
{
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

    painter->setPen(QPen(signalFlowHsv(37, 10, 10)));
    painter->drawText(frameRect().adjusted(6, 0, -6, 0), m_label, QTextOption());

    if (!m_picture.isNull() && isEnabled()) {
        const QRect box = m_picture.boundingRect();
        const int halfWidth = qRound(box.width() / 2.0);
        const int halfHeight = qRound(box.height() / 2.0);
        const int halfFont = painter->fontMetrics().height() / 2;
        painter->drawPicture(QPoint(-halfWidth, halfFont - halfHeight), m_picture);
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
