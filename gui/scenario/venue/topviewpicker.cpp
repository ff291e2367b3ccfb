/*
 * Writes the top view's cursor readout and decides which mouse events the picker's patterns
 * accept.
 */
#include "scenario/venue/topviewpicker.h"

#include <QLocale>
#include <QMouseEvent>

TopViewPicker::TopViewPicker(QWidget *canvas, std::function<bool()> hidesReadout)
    : StylablePlotPicker(canvas)
    , m_hidesReadout(std::move(hidesReadout))
{
}

QString TopViewPicker::trackerString(const QPointF &position) const
{
    // Without a callback the readout always shows.
    if (m_hidesReadout && m_hidesReadout())
        return QString();
    const QLocale locale;
    return QStringLiteral("x = %1 m | y = %2 m")
        .arg(locale.toString(position.x(), 'f', 2), locale.toString(position.y(), 'f', 2));
}

bool TopViewPicker::mouseMatch(const MousePattern &pattern, const QMouseEvent *event) const
{
    if (!event)
        return false;
    // Shift is taken off the event, not the pattern: a pattern that asks for Shift never matches.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeyboardModifiers(Qt::ShiftModifier);
    return event->button() == pattern.button && modifiers == pattern.modifiers;
}
