#pragma once

// Window tests that open a window on the screens of its users: a full HD and
// a small laptop screen, each at 100 % and 125 %. addScreenFitRows gives a
// test those rows ("scale" and "screen"); a ScreenFitRow pretends the row's
// screen (less a task bar of 40 pixels) and scale while it lives, and checks
// that a shown window lies within the room and saves its screenshot.

#include <QSize>
#include <QString>
#include <QWidget>
#include <QtTest/QtTest>

#include "support/labelfit.h"
#include "support/screenroom.h"
#include "support/screenshots.h"

namespace HalcyraTest {

inline void addScreenFitRows()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<QSize>("screen");
    for (const QSize &screen : {QSize(1920, 1080), QSize(1366, 768)}) {
        for (const double scale : {1.0, 1.25})
            QTest::addRow("%d x %d, %d%%", screen.width(), screen.height(), qRound(scale * 100)) << scale << screen;
    }
}

class ScreenFitRow
{
public:
    ScreenFitRow()
        : m_scale(*static_cast<double *>(QTest::qData("scale", qMetaTypeId<double>())))
        , m_screen(*static_cast<QSize *>(QTest::qData("screen", qMetaTypeId<QSize>())))
        , m_room(m_screen.width(), m_screen.height() - 40)
        , m_roomGuard(m_room)
        , m_scaled(m_scale)
    {
    }
    ScreenFitRow(const ScreenFitRow &) = delete;
    ScreenFitRow &operator=(const ScreenFitRow &) = delete;

    QSize room() const { return m_room; }
    double scale() const { return m_scale; }

    // The shown window, laid out, lies within the room; its screenshot is
    // "<name>_<width>x<height>_<percent>".
    void verifyFits(QWidget *window, const QString &name) const
    {
        LabelFit::settle(window);
        QVERIFY2(window->width() <= m_room.width() && window->height() <= m_room.height(),
                 qPrintable(QStringLiteral("%1 x %2 in %3 x %4")
                                .arg(window->width())
                                .arg(window->height())
                                .arg(m_room.width())
                                .arg(m_room.height())));
        SAVE_SCREENSHOT(window, QStringLiteral("%1_%2x%3_%4")
                                    .arg(name)
                                    .arg(m_screen.width())
                                    .arg(m_screen.height())
                                    .arg(qRound(m_scale * 100)));
    }

private:
    double m_scale;
    QSize m_screen;
    QSize m_room;
    ScreenRoomGuard m_roomGuard;
    LabelFit::ScaleGuard m_scaled;
};

} // namespace HalcyraTest
