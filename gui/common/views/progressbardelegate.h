#pragma once

#include <QStyledItemDelegate>

class QProgressBar;

namespace PxaGui {

// Paints a progress bar into cells whose ProgressRole holds a fraction from 0
// to 1 (negative: an ordinary cell). A hidden progress bar, a child of the
// parent widget, lends its style, so style-sheet rules for progress bars apply.
class ProgressBarDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit ProgressBarDelegate(QWidget *parent);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QProgressBar *m_bar;
};

} // namespace PxaGui
