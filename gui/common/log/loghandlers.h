#pragma once

#include <QString>
#include <QtGlobal>

#include <cstdio>

namespace Pxa {

// The message handler of the file modes: writes to the process-wide log target.
void fileMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &text);

// The message handler of the console mode: writes to the standard error stream.
void consoleMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &text);

// The console line of a message, without its line end: the level tag in a field
// of 11, the source file's name in a field of 25, a blank and the text.
QString consoleLine(QtMsgType type, const QMessageLogContext &context, const QString &text);

// Writes the console line in UTF-8 to the stream; a fatal message ends the process.
void writeConsoleMessage(std::FILE *stream, QtMsgType type, const QMessageLogContext &context,
                         const QString &text);

} // namespace Pxa
