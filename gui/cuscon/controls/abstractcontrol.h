#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QVariant>

class QWidget;

namespace CusConUI {

// One control of a custom controller on the control panel. It is no widget
// itself: it makes its widgets with the panel as their parent, and the panel
// places them. valueEdited carries only what the user changed; values shown
// through setValue are never sent back.
class AbstractControl : public QObject
{
    Q_OBJECT
public:
    // A widget of the control and the number of grid columns it spans.
    using PlacedWidget = QPair<QWidget *, int>;

    explicit AbstractControl(QObject *parent = nullptr);

    virtual void setOverflow(bool overflow) = 0;
    virtual void setValue(const QVariant &value) = 0;
    // In display order.
    virtual QList<PlacedWidget> widgets() const = 0;
    virtual void setEnabled(bool enabled) = 0;

signals:
    void valueEdited(const QVariant &value);
};

} // namespace CusConUI
