/*
 * Adds a signal to the closing of a main window.
 */
#include "common/modules/abstractcontrollerwindow.h"

#include <QCloseEvent>

AbstractControllerWindow::AbstractControllerWindow(QWidget *parent) : QMainWindow(parent) {}

AbstractControllerWindow::~AbstractControllerWindow() = default;

void AbstractControllerWindow::closeEvent(QCloseEvent *event)
{
    QMainWindow::closeEvent(event);
    // Sent whether or not the base class accepted the event.
    emit windowClosed();
}
