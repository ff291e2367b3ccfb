#include "common/views/busyindexlabel.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QMovie>

namespace PxaGui {

QWidget *busyIndexLabel(QAbstractItemView *view, const QModelIndex &index, QSizePolicy::Policy sizePolicy)
{
    if (QWidget *existing = view->indexWidget(index))
        return existing;
    auto *label = new QLabel(view);
    auto *movie = new QMovie(QStringLiteral("://resources/minibusy.gif"), QByteArray(), label);
    label->setMovie(movie);
    movie->start();
    label->setSizePolicy(sizePolicy, sizePolicy);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setStyleSheet(QStringLiteral("padding-right: 5px;"));
    view->setIndexWidget(index, label);
    return label;
}

} // namespace PxaGui
