/*
 * Paints the combo box itself so that a placeholder can stand in for the missing current text.
 * Only the style option and the painter's font change; the items and the current index stay as
 * they are.
 */
#include "common/inputs/placeholdercombobox.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

PlaceholderComboBox::PlaceholderComboBox(QWidget *parent)
    : CautiousComboBox(parent)
{
}

void PlaceholderComboBox::setPlaceholderText(const QString &text)
{
    m_placeholderText = text;
    update();
}

void PlaceholderComboBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The index is also -1 when the box has no items.
    if (currentIndex() < 0) {
        QFont font = painter.font();
        font.setItalic(true);
        painter.setFont(font);
        option.currentText = m_placeholderText;
    }
    // The frame and the arrow come first, because the label is drawn over them.
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
