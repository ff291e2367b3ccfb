#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QMainWindow>
#include <QStringList>

class QLabel;

namespace Pxl {
class DCRUniversal;
}

// The main window that start-up shows until the manager window exists: it
// takes the manager's start-up arguments, answers start requests of later
// instances and lists the files it was asked to open.
class PlainMainWindow : public QMainWindow
{
    Q_OBJECT
public:
    PlainMainWindow(Pxl::DCRUniversal *registry, int flashSizeMbit, const QHostAddress &interfaceAddress,
                    QWidget *parent = nullptr);

    Pxl::DCRUniversal *registry() const { return m_registry; }
    int flashSizeMbit() const { return m_flashSizeMbit; }
    QHostAddress interfaceAddress() const { return m_interfaceAddress; }
    QStringList openedFiles() const { return m_openedFiles; }

public slots:
    // "raise" brings the window to the front; "open:" and a UTF-8 path opens the
    // file when the path is absolute and names an existing regular file.
    void handleApplicationMessage(const QByteArray &message);
    void openFile(const QString &path);

private:
    Pxl::DCRUniversal *m_registry;
    int m_flashSizeMbit;
    QHostAddress m_interfaceAddress;
    QStringList m_openedFiles;
    QLabel *m_files;
};
