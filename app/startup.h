#pragma once

#include <QString>

// The program's start-up: application object and single instance, command line,
// log, splash screen, device-type registry, then the script mode or the main
// window and the event loop. Returns the program's exit code.
int runHalcyra(int argc, char **argv);

// The level meters' redraw interval that an option value asks for: a decimal
// number from 1 to 1000, else 0 (refused).
int acceptedRedrawInterval(const QString &value);
