/*
 * Widens the style's size hints until the text field holds the widest item. Both hints go through
 * wideEnough, so a layout that respects the minimum does not squeeze the box below that width
 * either.
 */
#include "common/inputs/wholeitemscombobox.h"

#include <algorithm>

#include <QFontMetrics>
#include <QIcon>
#include <QPoint>
#include <QRect>
#include <QStyle>
#include <QStyleOptionComboBox>

WholeItemsComboBox::WholeItemsComboBox(QWidget *parent) : QComboBox(parent)
{
}

QSize WholeItemsComboBox::sizeHint() const
{
    return wideEnough(QComboBox::sizeHint());
}

QSize WholeItemsComboBox::minimumSizeHint() const
{
    return wideEnough(QComboBox::minimumSizeHint());
}

QSize WholeItemsComboBox::wideEnough(QSize hint) const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The style lays out a box of exactly the hinted size, which shows how much of it remains for
    // the text.
    option.rect = QRect(QPoint(0, 0), hint);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    int widest = 0;
    for (int i = 0; i < count(); ++i) {
        // The text is drawn a pixel inside the field, after its icon.
        int width = fontMetrics().horizontalAdvance(itemText(i)) + 2;
        if (!itemIcon(i).isNull())
            width += iconSize().width() + 4;
        widest = std::max(widest, width);
    }
    // Only the shortfall is added: a hint of 100 with a field of 76 and a widest item of 80
    // becomes 104.
    if (field.width() < widest)
        hint.rwidth() += widest - field.width();
    return hint;
}
