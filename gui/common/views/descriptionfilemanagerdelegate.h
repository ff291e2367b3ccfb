#pragma once

#include <QStyledItemDelegate>

class QAbstractItemView;

// Puts an uninstall button into the "button" cells of a list of installed
// description files (cell kind in Qt::UserRole, the file's id in UserRole + 1,
// the button's tool tip in Qt::ToolTipRole); a click asks for the uninstall.
class DescriptionFileManagerDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit DescriptionFileManagerDelegate(QAbstractItemView *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

signals:
    void uninstallRequested(const QString &id);

private:
    QAbstractItemView *m_view;
};
