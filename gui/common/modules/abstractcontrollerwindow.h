#pragma once

#include <QMainWindow>

class QCloseEvent;

// The common base of the per-device controller window and the custom
// controller's runtime window. Closing such a window only hides it; its owner
// learns of it through windowClosed and shows the same window again later.
class AbstractControllerWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit AbstractControllerWindow(QWidget *parent = nullptr);
    ~AbstractControllerWindow() override;

signals:
    void windowClosed();

protected:
    // Lets QMainWindow handle the event first, then tells that the window closed.
    void closeEvent(QCloseEvent *event) override;
};
