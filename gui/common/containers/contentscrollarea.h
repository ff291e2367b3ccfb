#pragma once

#include <QScrollArea>
#include <QSize>

class QEvent;
class QMainWindow;
class QObject;

namespace PxaGui {

// A frameless scroll area over one content widget that asks for the
// content's whole size: where its window has that room it shows the content
// as before, and where it has less (a small screen at 125 %) the content
// keeps its minimum size and scrolls, instead of the window running off the
// screen.
class ContentScrollArea : public QScrollArea
{
    Q_OBJECT

public:
    explicit ContentScrollArea(QWidget *content, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Whether the area is at least as wide as its content's minimum, with
    // room for the vertical scroll bar, so that only the height scrolls
    // (false by default: both scroll). The window's layout follows the
    // content's width as it changes.
    void setWidthFollowsContent(bool follows);

    // Puts the window's central widget into a content scroll area, bounds
    // the window's minimum size to its screen's room and sizes the window to
    // what its content asks for, as far as the screen has room. A content
    // that later needs more width than the window gives it (a page with
    // more controls shown) widens the window, as far as the screen has room.
    static void scrollCentralWidget(QMainWindow *window, const QSize &minimum);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Widens the window by what the content's minimum width lacks in the
    // viewport, as far as the screen has room.
    void widenWindowToContent();

    bool m_widthFollowsContent = false;
    bool m_windowFollowsContentWidth = false;
    bool m_wideningPosted = false;
};

} // namespace PxaGui
