#pragma once

#include <QGraphicsObject>
#include <QPicture>
#include <QString>

#include "designer/signalflow/signalflowtypes.h"

// One block of a signal-flow diagram: a rounded frame with its label and an
// optional picture of the component's live state. Clicking it reports its
// component; hovering it shows it hovered unless it is the active one.
class SignalFlowElement : public QGraphicsObject
{
    Q_OBJECT
public:
    SignalFlowElement(const QString &label, const SignalFlow::ComponentId &id);

    static QRectF frameRect() { return QRectF(-50, -30, 100, 60); }

    QString label() const { return m_label; }
    SignalFlow::ComponentId componentId() const { return m_id; }
    SignalFlow::ElementState state() const { return m_state; }
    const QPicture &picture() const { return m_picture; }

    void setActive(bool active);
    void setStateSilently(SignalFlow::ElementState state);
    void setPicture(const QPicture &picture);
    void makeInteractive();

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    void clicked(const SignalFlow::ComponentId &id);
    void internalStateChanged(SignalFlow::ElementState state);

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    void setHoverState(SignalFlow::ElementState state);

    QString m_label;
    SignalFlow::ElementState m_state = SignalFlow::Normal;
    QPicture m_picture;
    SignalFlow::ComponentId m_id;
};
