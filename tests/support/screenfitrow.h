#pragma once

// Window tests that open a window on the screens of its users: a full HD and
// a small laptop screen, each at 100 % and 125 %. addScreenFitRows gives a
// test those rows ("scale" and "screen"); a ScreenFitRow pretends the row's
// screen (less a task bar of 40 pixels) and scale while it lives, with the
// program's font, shows a window with the style the program gives it, and
// checks that the shown window lies within the room with every text whole
// and its plots wide enough to read, and saves its screenshot. A table over
// a layer's windows and dialogs (addWindowScreenRows) opens each on the full
// HD screen at 100 % and on the laptop screen at 125 % and checks that it
// fits with its frame and that its buttons lie on the screen
// (ScreenFitRow::verifyOnScreen).

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFont>
#include <QPushButton>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QtTest/QtTest>

#include "common/style/applicationstyle.h"
#include "common/utils/screenfit.h"
#include "common/utils/uiscaler.h"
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

// The columns "window", "scale" and "screen", and for each window named a
// row on a full HD screen at 100 % and one on a 1366 x 768 screen at 125 %.
inline void addWindowScreenRows(const QStringList &windows)
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QSize>("screen");
    for (const QString &window : windows) {
        QTest::addRow("%s, 1920 x 1080, 100%%", qPrintable(window)) << window << 1.0 << QSize(1920, 1080);
        QTest::addRow("%s, 1366 x 768, 125%%", qPrintable(window)) << window << 1.25 << QSize(1366, 768);
    }
}

// The style sheet a window has in the program: the application's, which the
// manager window sets on the scenario tool (and its dialogs inherit), or only
// the window's own (the designer sets its own sheet, and the manager none).
enum class ProgramStyle { Application, Own };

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
        // The program's font: the manager window gives the application font
        // a pixel size that follows the scale, unhinted (the scale guard puts
        // the desktop's font back at the end).
        QFont font = QApplication::font();
        font.setPixelSize(PxaGui::px(12));
        font.setHintingPreference(QFont::PreferNoHinting);
        QApplication::setFont(font);
    }
    ScreenFitRow(const ScreenFitRow &) = delete;
    ScreenFitRow &operator=(const ScreenFitRow &) = delete;

    QSize room() const { return m_room; }
    double scale() const { return m_scale; }

    // Gives the window the style sheet it has in the program and shows it.
    static void show(QWidget *window, ProgramStyle style)
    {
        if (style == ProgramStyle::Application)
            window->setStyleSheet(loadApplicationStyle(window));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    // The shown window, laid out, lies within the room, shows every text
    // whole and no plot canvas narrower than plotWidth (unscaled pixels),
    // nor any of the caller's further findings; its screenshot is
    // "<name>_<width>x<height>_<percent>".
    void verifyFits(QWidget *window, const QString &name, int plotWidth = 200, const QStringList &more = {}) const
    {
        LabelFit::settle(window);
        saveShot(window, name);
        QVERIFY2(window->width() <= m_room.width() && window->height() <= m_room.height(),
                 qPrintable(QStringLiteral("%1 x %2 in %3 x %4")
                                .arg(window->width())
                                .arg(window->height())
                                .arg(m_room.width())
                                .arg(m_room.height())));
        QStringList faults;
        LabelFit::collect(window, plotWidth, &faults, more);
        VERIFY_NOTHING_CUT(faults);
    }

    // The shown window, laid out, fits the room with the frame that the
    // window system draws around it, and every push button it shows outside
    // a scroll area (its button box, its wizard buttons, its default button)
    // lies whole within it; its screenshot as with verifyFits.
    void verifyOnScreen(QWidget *window, const QString &name) const
    {
        LabelFit::settle(window);
        saveShot(window, name);
        const QSize room = PxaGui::availableWindowSize(nullptr);
        QVERIFY2(window->width() <= room.width() && window->height() <= room.height(),
                 qPrintable(QStringLiteral("%1 x %2 in a room of %3 x %4 within its frame")
                                .arg(window->width())
                                .arg(window->height())
                                .arg(room.width())
                                .arg(room.height())));
        QStringList off;
        for (QPushButton *button : window->findChildren<QPushButton *>()) {
            if (!button->isVisible() || inScrollArea(button, window))
                continue;
            const QRect shown(button->mapTo(window, QPoint(0, 0)), button->size());
            if (!window->rect().contains(shown))
                off << QStringLiteral("\"%1\" (%2) at %3, %4, %5 x %6")
                           .arg(button->text(), button->objectName())
                           .arg(shown.x())
                           .arg(shown.y())
                           .arg(shown.width())
                           .arg(shown.height());
        }
        QVERIFY2(off.isEmpty(), qPrintable(QStringLiteral("buttons off the window: ") + off.join(QStringLiteral("; "))));
    }

private:
    void saveShot(QWidget *window, const QString &name) const
    {
        SAVE_SCREENSHOT(window, QStringLiteral("%1_%2x%3_%4")
                                    .arg(name)
                                    .arg(m_screen.width())
                                    .arg(m_screen.height())
                                    .arg(qRound(m_scale * 100)));
    }

    // Whether the widget lies in a scroll area's viewport below the window
    // (the user scrolls to it).
    static bool inScrollArea(const QWidget *widget, const QWidget *window)
    {
        for (const QWidget *w = widget->parentWidget(); w && w != window; w = w->parentWidget()) {
            const auto *area = qobject_cast<const QAbstractScrollArea *>(w->parentWidget());
            if (area && area->viewport() == w)
                return true;
        }
        return false;
    }

    double m_scale;
    QSize m_screen;
    QSize m_room;
    ScreenRoomGuard m_roomGuard;
    LabelFit::ScaleGuard m_scaled;
};

} // namespace HalcyraTest
