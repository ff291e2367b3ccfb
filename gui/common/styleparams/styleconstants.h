#pragma once

#include <QBrush>
#include <QColor>
#include <QIcon>
#include <QList>
#include <QString>

namespace PxaGui {

// Further style constants beside GlobalStyleParams: a selection brush, two text
// colours and the drawn number icons with their sizes. One process-wide record.
struct StyleConstants
{
    static StyleConstants *instance();

    QBrush selectionBrush = QBrush(QColor(220, 255, 220), Qt::SolidPattern);
    QColor alertTextColour = QColor(Qt::red);
    QColor weakTextColour = QColor(Qt::gray);
    // Position i shows the number i + 1.
    QList<QIcon> numberIcons;
    QString tableSelectionStyle = QStringLiteral(
        "QTableView { selection-background-color: #dcffdc; selection-color: black; }"
        "QTableView:disabled { selection-background-color: #969696; }");
    QIcon icon;
    QString text;
    int numberIconSize = 14;
    int hoveredNumberIconSize = 14;

    void setNumberIconSize(int size) { numberIconSize = size; }
    void setHoveredNumberIconSize(int size) { hoveredNumberIconSize = size; }
};

} // namespace PxaGui
