#pragma once

// Window tests that open a window on the screens of its users: a full HD and
// a small laptop screen at 100 % and 125 %, each as a desktop gives it. A
// desktop at 125 % either reports a logical DPI of 120 (the program turns
// Qt's own scaling off and scales its lengths and font by the factor it
// computes from that DPI and its 9 pt interface font) or sets
// QT_SCALE_FACTOR=1.25 (Qt draws every logical pixel with 1.25 device
// pixels, and the program sees a screen of 1093 x 614 at 96 DPI). Both come
// to the same size of texts on the screen; the second leaves the program
// fewer logical pixels and its own factor at 1.09.
//
// addScreenFitRows gives a test those rows ("scale", "screen" and "way"); a
// ScreenFitRow pretends the row's screen (less a task bar of 40 device
// pixels), scale and program font while it lives, shows a window with the
// style the program gives it, and checks that the shown window lies within
// the room with every text whole and its plots wide enough to read, and
// saves its screenshot. A table over a layer's windows and dialogs
// (addWindowScreenRows) opens each on the full HD screen at 100 % and on the
// laptop screen at 125 % both ways, and checks that it fits with its frame,
// that its buttons lie on the screen and that no text of a label, button,
// group box, spin box or tab (and, where a table asks, no title of a table's
// header) is cut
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

// How the desktop hands its scale to the program.
enum class ScaleWay {
    LogicalDpi, // a logical DPI of 96 x scale
    QtScaleFactor, // QT_SCALE_FACTOR=scale on a screen of 96 DPI
};

namespace ScreenFitRows {

inline void addColumns()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("way");
}

inline QString tag(const QSize &screen, double scale, ScaleWay way)
{
    if (way == ScaleWay::QtScaleFactor)
        return QStringLiteral("%1 x %2, QT_SCALE_FACTOR=%3").arg(screen.width()).arg(screen.height()).arg(scale);
    return QStringLiteral("%1 x %2, %3%").arg(screen.width()).arg(screen.height()).arg(qRound(scale * 100));
}

} // namespace ScreenFitRows

// The columns "scale", "screen" and "way": a full HD and a 1366 x 768 screen
// at 100 % and 125 % through the logical DPI, and (unless left out) the small
// screen at 125 % through QT_SCALE_FACTOR.
inline void addScreenFitRows(bool withQtScaleFactor = true)
{
    ScreenFitRows::addColumns();
    for (const QSize &screen : {QSize(1920, 1080), QSize(1366, 768)}) {
        for (const double scale : {1.0, 1.25}) {
            QTest::newRow(qPrintable(ScreenFitRows::tag(screen, scale, ScaleWay::LogicalDpi)))
                << scale << screen << int(ScaleWay::LogicalDpi);
        }
    }
    if (withQtScaleFactor)
        QTest::newRow(qPrintable(ScreenFitRows::tag(QSize(1366, 768), 1.25, ScaleWay::QtScaleFactor)))
            << 1.25 << QSize(1366, 768) << int(ScaleWay::QtScaleFactor);
}

// The columns "window", "scale", "screen" and "way", and for each window
// named a row on a full HD screen at 100 % and two on a 1366 x 768 screen at
// 125 % (through the logical DPI and through QT_SCALE_FACTOR).
inline void addWindowScreenRows(const QStringList &windows)
{
    QTest::addColumn<QString>("window");
    ScreenFitRows::addColumns();
    struct Row
    {
        QSize screen;
        double scale;
        ScaleWay way;
    };
    const Row rows[] = {{QSize(1920, 1080), 1.0, ScaleWay::LogicalDpi},
                        {QSize(1366, 768), 1.25, ScaleWay::LogicalDpi},
                        {QSize(1366, 768), 1.25, ScaleWay::QtScaleFactor}};
    for (const QString &window : windows) {
        for (const Row &row : rows) {
            QTest::newRow(qPrintable(window + QStringLiteral(", ") + ScreenFitRows::tag(row.screen, row.scale, row.way)))
                << window << row.scale << row.screen << int(row.way);
        }
    }
}

// The texts that verifyOnScreen checks whole: those of the labels, buttons,
// check boxes, group boxes, spin boxes and tabs, or also the titles of the
// tables' headers.
enum class Texts { Labels, LabelsAndTableTitles };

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
        , m_way(ScaleWay(*static_cast<int *>(QTest::qData("way", qMetaTypeId<int>()))))
        , m_room(roomOf(m_screen, qtScale()))
        , m_roomGuard(m_room)
        , m_scaled(m_way == ScaleWay::LogicalDpi ? m_scale : 1.0)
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

    // The room in the program's logical pixels.
    QSize room() const { return m_room; }
    // The desktop's scale (1.25 for 125 %, whichever way it is given).
    double scale() const { return m_scale; }
    ScaleWay way() const { return m_way; }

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
    // window system draws around it, every push button it shows outside a
    // scroll area (its button box, its wizard buttons, its default button)
    // lies whole within it, and no text of its labels, buttons, group boxes,
    // spin boxes and tabs is cut (nor, where the caller asks, a title of its
    // tables' headers); its screenshot as with verifyFits.
    void verifyOnScreen(QWidget *window, const QString &name, Texts texts = Texts::Labels) const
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
        const QStringList cut = LabelFit::cutTexts(window, texts == Texts::LabelsAndTableTitles);
        VERIFY_NOTHING_CUT(cut);
    }

private:
    void saveShot(QWidget *window, const QString &name) const
    {
        SAVE_SCREENSHOT(window, QStringLiteral("%1_%2x%3_%4%5")
                                    .arg(name)
                                    .arg(m_screen.width())
                                    .arg(m_screen.height())
                                    .arg(qRound(m_scale * 100))
                                    .arg(m_way == ScaleWay::QtScaleFactor ? QStringLiteral("_qt") : QString()));
    }

    double qtScale() const { return m_way == ScaleWay::QtScaleFactor ? m_scale : 1.0; }

    // The screen less a task bar of 40 device pixels, in logical pixels.
    static QSize roomOf(const QSize &screen, double qtScale)
    {
        return QSize(qRound(screen.width() / qtScale), qRound((screen.height() - 40) / qtScale));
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
    ScaleWay m_way;
    QSize m_room;
    ScreenRoomGuard m_roomGuard;
    LabelFit::ScaleGuard m_scaled;
};

} // namespace HalcyraTest
