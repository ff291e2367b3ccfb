#pragma once

#include <QGraphicsObject>
#include <QPicture>
#include <QFontMetricsF>
#include <QString>
#include <QStringList>

#include "designer/signalflow/signalflowtypes.h"

// One block of a signal-flow diagram: a rounded frame with its label and an
// optional picture of the component's live state. Clicking it reports its
// component; hovering it shows it hovered unless it is the active one.
class SignalFlowElement : public QGraphicsObject
{
    Q_OBJECT
public:
    SignalFlowElement(const QString &label, const SignalFlow::ComponentId &id);

    // The frame, centred on the element's position: room for two lines of
    // the application's font above the tallest picture (a state picture or
    // the speaker symbol), so that neither covers the other.
    static QRectF frameRect();
    // The label's lines as drawn: each line of the label on one line, a line
    // too wide broken at its last space that fits, at most two lines; where
    // that shortens a line, the label broken as one text if that shows it
    // whole; each line elided to the width.
    static QStringList labelLines(const QString &label, const QFontMetricsF &metrics, double width);
    // The picture's area at the bottom of the frame.
    static constexpr int pictureHeight = 32;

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
