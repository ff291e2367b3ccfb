/*
 * Keeps the text before the first dot blue by feeding the line edit a format through an input
 * method event.
 */
#include "designer/editors/globalideditor.h"

#include <QBrush>
#include <QInputMethodEvent>
#include <QTextCharFormat>

GlobalIdEditor::GlobalIdEditor(QWidget *parent) : PxaGui::LineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, &GlobalIdEditor::highlight);
}

int GlobalIdEditor::leadingSectionLength(const QString &text)
{
    // "ab.cd" gives 2; an empty text still splits into one empty part, so first() is valid and the
    // length is 0.
    return text.split(QLatin1Char('.'), Qt::KeepEmptyParts).first().length();
}

void GlobalIdEditor::inputMethodEvent(QInputMethodEvent *event)
{
    PxaGui::LineEdit::inputMethodEvent(event);
    highlight(text());
}

void GlobalIdEditor::highlight(const QString &text)
{
    QTextCharFormat format;
    format.setForeground(QBrush(Qt::blue));
    // Attribute positions count from the cursor: minus the cursor is character 0.
    m_attributes = {QInputMethodEvent::Attribute(QInputMethodEvent::TextFormat, -cursorPosition(),
                                                 leadingSectionLength(text), format)};
    QInputMethodEvent event(QString(), m_attributes);
    // The base class is called directly, because this class's own override would call highlight
    // again without end.
    PxaGui::LineEdit::inputMethodEvent(&event);
}
