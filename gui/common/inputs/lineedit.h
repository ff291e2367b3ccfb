#pragma once

#include <QLineEdit>

namespace PxaGui {

// A line edit whose edit can be cancelled: Escape, or leaving it with a text
// that its validator (or input mask) does not accept, emits editingCancelled so
// that the owner can restore the previous text.
class LineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit LineEdit(QWidget *parent = nullptr);

signals:
    void editingCancelled();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

} // namespace PxaGui
