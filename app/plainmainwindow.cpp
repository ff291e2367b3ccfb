/*
 * Shows a simple window with the program's name and a growing list of opened files. Messages
 * arrive as raw bytes in handleApplicationMessage, which either raises the window or passes a
 * checked path to openFile; openFile extends the list and redraws the label from it. The registry
 * pointer is only stored and handed out, not deleted here.
 */
#include "plainmainwindow.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>

#include "common/utils/guiutils.h"
#include "logcategories.h"

PlainMainWindow::PlainMainWindow(Pxl::DCRUniversal *registry, int flashSizeMbit,
                                 const QHostAddress &interfaceAddress, QWidget *parent)
    : QMainWindow(parent)
    , m_registry(registry)
    , m_flashSizeMbit(flashSizeMbit)
    , m_interfaceAddress(interfaceAddress)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("%1 %2").arg(QCoreApplication::organizationName(),
                                                QCoreApplication::applicationName()));
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    auto *title = new QLabel(QStringLiteral("%1 %2 %3").arg(QCoreApplication::organizationName(),
                                                           QCoreApplication::applicationName(),
                                                           QCoreApplication::applicationVersion()),
                             central);
    title->setProperty("ver4_style", QStringLiteral("heading"));
    m_files = new QLabel(central);
    m_files->setObjectName(QStringLiteral("openedFiles"));
    // Paths are shown literally; with automatic format detection, a name containing something like
    // "<b>" could be taken for markup.
    m_files->setTextFormat(Qt::PlainText);
    layout->addWidget(title);
    layout->addWidget(m_files, 1, Qt::AlignTop);
    setCentralWidget(central);
    resize(640, 400);
    qCDebug(lcStartup).noquote() << "Main window created with flash size" << flashSizeMbit << "MBit and interface"
                                 << (interfaceAddress.isNull() ? QStringLiteral("none") : interfaceAddress.toString());
}

void PlainMainWindow::handleApplicationMessage(const QByteArray &message)
{
    qCDebug(lcStartup) << "Received application message:" << message;
    if (message.startsWith("raise")) {
        PxaGui::bringToFront(this);
    } else if (message.startsWith("open:")) {
        // "open:" is five bytes long, so "open:/tmp/a.hysd" yields "/tmp/a.hysd".
        const QString path = QString::fromUtf8(message.mid(5));
        const QFileInfo info(path);
        // A relative path would be resolved against this process's working folder, not the
        // sender's, so it is refused.
        if (info.isAbsolute() && info.isFile())
            openFile(path);
        else
            qCWarning(lcStartup).noquote() << "Ignoring the request to open" << path
                                           << "- it is no absolute path of an existing file";
    } else {
        qCWarning(lcStartup) << "Message is not understood. Ignoring.";
    }
}

// Makes no check of its own; the path test belongs to the message handler. A file opened twice is
// listed twice.
void PlainMainWindow::openFile(const QString &path)
{
    qCDebug(lcStartup).noquote() << "Opening file" << path;
    m_openedFiles.append(path);
    m_files->setText(m_openedFiles.join(QLatin1Char('\n')));
}
