#pragma once

#include "common/inputs/lineedit.h"

#include <QList>
#include <QTextLayout>

class QInputMethodEvent;

// The line edit of a speaker preset's dot-separated global id. It draws the
// leading section (everything before the first ".") in blue while the user
// types; text, cursor and undo history stay untouched.
class GlobalIdEditor : public PxaGui::LineEdit
{
    Q_OBJECT

public:
    explicit GlobalIdEditor(QWidget *parent = nullptr);

    // The length of the leading section of a text: 0 for an empty text or one
    // that begins with ".".
    static int leadingSectionLength(const QString &text);
    // The format attributes the editor last handed to the line edit.
    const QList<QInputMethodEvent::Attribute> &highlightAttributes() const { return m_attributes; }

protected:
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    void highlight(const QString &text);

    QList<QInputMethodEvent::Attribute> m_attributes;
};
