#pragma once

#include <QDate>
#include <QFile>
#include <QMutex>
#include <QString>
#include <QtGlobal>

namespace Pxa {

// The application log file: one file per day ("day_<ISO date>.log", kept for a
// week) or one file per run ("session.log"), in the folder "logs" of the
// per-user local application data. Lines are written whole under a mutex, in
// UTF-8, from any thread.
class LogFile
{
public:
    // The process-wide log target, created on the first call. A log folder that
    // cannot be created ends the program with a fatal message: the program's
    // start makes it first (createFolder) and tells the user when it cannot.
    static LogFile &instance();
    // Makes the log folder with every missing parent; *folder is its path, and on
    // failure *reason is the system's reason.
    static bool createFolder(QString *folder, QString *reason);

    // A log target over a folder of its own (tests, tools); the folder must exist.
    explicit LogFile(const QString &folder);
    LogFile(const LogFile &) = delete;
    LogFile &operator=(const LogFile &) = delete;

    QString folder() const { return m_folder; }
    // The path of the open file, empty before a mode opened one.
    QString fileName() const { return m_file.fileName(); }
    bool isOpen() const { return m_file.isOpen(); }

    // Removes day files older than a week, then opens the file of the day for appending.
    bool openDailyLog(const QDate &today = QDate::currentDate());
    // Opens "session.log", emptied.
    bool openSessionLog();
    // Deletes the day files whose date lies more than 7 days before today.
    void removeOldDailyLogs(const QDate &today = QDate::currentDate());

    // Writes one line when a file is open; a fatal message ends the process after it.
    void write(QtMsgType type, const QMessageLogContext &context, const QString &text);

    // Writes a zip archive of the day and session log files of the folder to
    // archivePath; false when it could not be written (an earlier archive at
    // that path is then left whole).
    bool compressLogDir(const QString &archivePath) const;

    // The line of a log file, without its line end.
    static QString formatLine(QtMsgType type, const QString &text, const QString &time,
                              const QString &threadId);

private:
    bool openFile(const QString &name, QIODevice::OpenMode mode);

    QString m_folder;
    QFile m_file;
    QMutex m_mutex;
};

// "[Debug]", "[Info]", "[Warning]", "[Critical]" or "[Fatal]"; empty for any other type.
QString levelTag(QtMsgType type);

// Makes the folder with every missing parent; on failure *reason (when given)
// is the system's reason.
bool createFolderPath(const QString &path, QString *reason);

} // namespace Pxa
