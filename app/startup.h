#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>

class PxaApplication;
class ZorManagerWindow;

// The program's start-up: application object and single instance, command line,
// log, splash screen, device-type registry, then the script mode or the main
// window and the event loop. Returns the program's exit code.
int runHalcyra(int argc, char **argv);

// The level meters' redraw interval that an option value asks for: a decimal
// number from 1 to 1000, else 0 (refused).
int acceptedRedrawInterval(const QString &value);

// The network interface that the "--itf" option names: null without the option
// (every interface) and, after a warning, for a value that is no address; an
// address that no interface of the machine can broadcast on is kept after a
// warning that there will be no network access until it exists.
QHostAddress interfaceAddressOption(const QString &itf);

// What a start that ends without serving requests adds to its box about those
// that later starts handed over: each file that was not opened, one paragraph
// each; empty when no file was asked for.
QString unservedRequestsNote(const QList<QByteArray> &requests);

// The line a later start writes on its standard error when the first instance
// did not take its request.
QString undeliveredRequestLine(const QByteArray &request);

// Connects the manager window to the application's requests of later instances
// and file-open events, once the window's start has ended; requests that came
// during that start (while one of its boxes was open) then reach the window.
void attachManagerWindow(PxaApplication &app, ZorManagerWindow &window);
