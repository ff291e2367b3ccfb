#pragma once

#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

// Clicks across the label, as a user looking for the link would, until one
// click lands on it; false when none did.
inline bool clickOnLink(QLabel *label)
{
    QSignalSpy activated(label, &QLabel::linkActivated);
    const QRect area = label->contentsRect();
    for (int y = area.top() + 2; y < area.bottom(); y += 4) {
        for (int x = area.left() + 2; x < area.right(); x += 6) {
            QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
            if (!activated.isEmpty())
                return true;
        }
    }
    return false;
}
