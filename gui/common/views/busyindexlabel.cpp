#include "common/views/busyindexlabel.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QLabel>
#include <QMovie>
#include <QPointer>

namespace PxaGui {

namespace {

// Every busy cell shows the same animation: one movie, read and decoded once,
// whose single timer moves every label to the next frame in the same turn, so
// that a table of busy rows is repainted once per frame rather than once per
// label. It lives as long as the application.
QMovie *sharedBusyMovie()
{
    static QPointer<QMovie> movie;
    if (!movie) {
        movie = new QMovie(QStringLiteral("://resources/minibusy.gif"), QByteArray(), QCoreApplication::instance());
        movie->setCacheMode(QMovie::CacheAll);
        movie->start();
    }
    return movie;
}

} // namespace

QWidget *busyIndexLabel(QAbstractItemView *view, const QModelIndex &index, QSizePolicy::Policy sizePolicy)
{
    if (QWidget *existing = view->indexWidget(index))
        return existing;
    auto *label = new QLabel(view);
    label->setMovie(sharedBusyMovie());
    label->setSizePolicy(sizePolicy, sizePolicy);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setStyleSheet(QStringLiteral("padding-right: 5px;"));
    view->setIndexWidget(index, label);
    return label;
}

} // namespace PxaGui
