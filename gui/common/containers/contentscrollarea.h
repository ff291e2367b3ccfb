#pragma once

#include <QScrollArea>
#include <QSize>

class QMainWindow;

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

    // Puts the window's central widget into a content scroll area, bounds
    // the window's minimum size to its screen's room and sizes the window to
    // what its content asks for, as far as the screen has room.
    static void scrollCentralWidget(QMainWindow *window, const QSize &minimum);
};

} // namespace PxaGui
