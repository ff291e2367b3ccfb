/*
 * Wraps the string a subclass supplies in a QwtText carrying the stored colours.
 */
#include "common/plots/stylableplotpicker.h"

#include <qwt_text.h>

QwtText StylablePlotPicker::trackerTextF(const QPointF &position) const
{
    QwtText text(trackerString(position), QwtText::AutoText);
    text.setColor(m_textColor);
    text.setBackgroundBrush(m_background);
    return text;
}
