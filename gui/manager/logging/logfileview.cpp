/*
 * Shows the application's log file in a read-only dialog and exports the logs to a zip archive.
 * The constructor only builds the widgets and notes the path; the text appears when refresh runs,
 * which reads the file anew each time. The outcome of refresh also decides whether the export
 * button is enabled. The export works through the log file object and not through the text on
 * show, so it does not depend on what refresh left out.
 */
#include "manager/logging/logfileview.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <stdexcept>

#include "common/core/logcategories.h"
#include "common/dialogs/savefiledialog.h"
#include "common/log/logfile.h"
#include "common/prompt/prompter.h"
#include "common/styleparams/globalstyleparams.h"

namespace {

// Raised by the reload when the log file cannot be opened, and caught there.
class NoLogException : public std::runtime_error
{
public:
    NoLogException() : std::runtime_error("Failed to read logfile.") {}
};

QIcon styleIcon(const QString &name)
{
    GlobalStyleParams *style = GlobalStyleParams::instance();
    // Without a style instance the buttons get an empty icon and show just their text.
    return style ? style->icon(name, false, QString()) : QIcon();
}

} // namespace

LogFileView::LogFileView(QWidget *parent) : LogFileView(Pxa::LogFile::instance(), parent) {}

LogFileView::LogFileView(Pxa::LogFile &logFile, QWidget *parent)
    : QDialog(parent)
    , m_logFile(logFile)
    , m_path(logFile.fileName())
{
    setObjectName(QStringLiteral("LogFileView"));
    resize(736, 446);
    setWindowTitle(tr("ORV Logfile"));

    m_verticalLayout = new QVBoxLayout(this);
    m_verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

    m_textView = new QPlainTextEdit(this);
    m_textView->setObjectName(QStringLiteral("textView"));
    m_textView->setReadOnly(true);
    m_textView->setTabChangesFocus(true);
    m_textView->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_textView->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_verticalLayout->addWidget(m_textView);

    m_horizontalLayout = new QHBoxLayout();
    m_horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    m_refreshButton = new QPushButton(tr("Refresh"), this);
    m_refreshButton->setObjectName(QStringLiteral("refreshButton"));
    m_exportButton = new QPushButton(tr("Export..."), this);
    m_exportButton->setObjectName(QStringLiteral("exportButton"));
    m_horizontalLayout->addWidget(m_refreshButton);
    m_horizontalLayout->addWidget(m_exportButton);
    m_verticalLayout->addLayout(m_horizontalLayout);

    m_refreshButton->setIcon(styleIcon(QStringLiteral("exchange32")));
    m_exportButton->setIcon(styleIcon(QStringLiteral("bag32")));

    connect(m_refreshButton, &QPushButton::clicked, this, &LogFileView::refresh);
    connect(m_exportButton, &QPushButton::clicked, this, &LogFileView::exportLogs);
}

void LogFileView::refresh()
{
    // Cleared before the file is tried, so that after a failure the message stands alone and no
    // old text looks current.
    m_textView->clear();
    try {
        // A local object, so the file is closed on every way out of the block, the exception
        // included.
        QFile file(m_path);
        if (m_path.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
            throw NoLogException();
        // A long day log would block the window: only its end is shown, from
        // the first line that starts within the last MaxShownBytes bytes.
        const qint64 size = file.size();
        if (size > MaxShownBytes) {
            // A failed seek is handled like a file that cannot be opened.
            if (!file.seek(size - MaxShownBytes))
                throw NoLogException();
            const QByteArray tail = file.readAll();
            // Cuts off the line that the seek landed in, which could also begin in the middle of a
            // UTF-8 character. For a file of 1000 bytes and a tail of 300 with its first newline
            // at index 19, lineStart is 20 and the note reports 720 of 1000 bytes left out.
            // Without a newline indexOf gives -1, lineStart is 0 and the whole tail is shown.
            const int lineStart = tail.indexOf('\n') + 1;
            m_textView->appendPlainText(
                tr("[The start of the log file (%1 of %2 bytes) is left out here; the export holds the whole file.]")
                    .arg(size - tail.size() + lineStart)
                    .arg(size));
            m_textView->appendPlainText(QString::fromUtf8(tail.constData() + lineStart, tail.size() - lineStart));
        } else {
            m_textView->appendPlainText(QString::fromUtf8(file.readAll()));
        }
        // Undoes the disabling by an earlier failed refresh.
        m_exportButton->setEnabled(true);
    } catch (const NoLogException &e) {
        qCDebug(PxaGui::lcLog) << e.what() << m_path;
        m_textView->appendPlainText(tr("Failed to open logfile."));
        m_exportButton->setEnabled(false);
    }
}

void LogFileView::exportLogs()
{
    // In the user's documents folder, as the program's other files are. A
    // folder that does not exist yet is made: a file dialog would start in
    // the working folder instead.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // mkpath also succeeds when the folder is already there. A failure is only logged, and the
    // user can still choose another place in the dialog.
    if (!QDir().mkpath(documents))
        qCWarning(PxaGui::lcLog).noquote() << "Cannot create the documents folder" << documents;
    // Both names go into one arg call, so a percent sign and digit inside the first name is not
    // taken for a placeholder of the second.
    const QString proposed = QDir(documents).filePath(
        QStringLiteral("%1 %2 - logs.zip").arg(QCoreApplication::organizationName(), QCoreApplication::applicationName()));
    const QString archive = PxaGui::getSaveFileNameWithSuffix(this, tr("Export application logs"), proposed,
                                                              tr("zip-Archives (*.zip)"));
    // No path chosen means nothing is written and nothing is reported.
    if (archive.isEmpty())
        return;
    // Only a failure is reported to the user; after a successful export the dialog simply stays
    // open.
    if (!m_logFile.compressLogDir(archive)) {
        qCWarning(PxaGui::lcLog).noquote() << "Failed to write the log archive" << archive;
        PxaGui::Prompter::critical(this, tr("Export application logs"),
                                   tr("The log archive could not be written to %1.").arg(QDir::toNativeSeparators(archive)));
    }
}
