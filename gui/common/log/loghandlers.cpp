/*
 * Formats a Qt log message and hands it either to the process-wide log target or to a C stream.
 */
#include "common/log/loghandlers.h"

#include "common/log/logfile.h"

#include <QFileInfo>

#include <cstdlib>

namespace Pxa {

void fileMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    LogFile::instance().write(type, context, text);
}

QString consoleLine(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    const QString file = context.file ? QFileInfo(QString::fromUtf8(context.file)).fileName() : QString();
    // Negative widths pad on the right and cut nothing: "[Info]" gets five blanks, while an
    // overlong file name pushes the text along.
    return QStringLiteral("%1%2 %3").arg(levelTag(type), -11).arg(file, -25).arg(text);
}

void writeConsoleMessage(std::FILE *stream, QtMsgType type, const QMessageLogContext &context,
                         const QString &text)
{
    const QByteArray line = consoleLine(type, context, text).toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stream);
    // Must come before the abort, which need not write out buffered output.
    std::fflush(stream);
    if (type == QtFatalMsg)
        std::abort();
}

void consoleMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    writeConsoleMessage(stderr, type, context, text);
}

} // namespace Pxa
