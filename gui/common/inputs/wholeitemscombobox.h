#pragma once

#include <QComboBox>
#include <QSize>

class QWidget;

// A combo box that shows each of its items whole: at least as wide as the
// style's field for the text (within the frame, beside the arrow, with the
// padding a style sheet gives it) needs for the widest item. The style's own
// size hint can fall a pixel short of that at a fractional scale.
class WholeItemsComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit WholeItemsComboBox(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    QSize wideEnough(QSize hint) const;
};
