#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPen>
#include <QPixmap>
#include <QSize>
#include <QString>

// The drawn number badges of the EQ bands and lists.

QPixmap drawNumberBadge(const QSize &size, const QPen &outline, const QBrush &fill, const QFont &font,
                        const QColor &textColour, const QString &text, double dy);
QIcon makeNumberIcon(int number);
QIcon makeHighlightedNumberIcon(int number);
