#pragma once

#include <QDialog>
#include <QString>
#include <QUrl>

#include "manager/updates/systemupdatechecker.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QTextBrowser;
class QVBoxLayout;

// Tells the user about newer program versions: names the newest, lists the
// changes of each newer version and opens the change-log or download page of the
// update server in the desktop's web browser. Texts from the server are escaped.
class SoftwareUpdateNotificationDialog : public QDialog
{
    Q_OBJECT

public:
    // baseAddress: the update server's folder, as configured; the pages are
    // built from it. runningVersion: the program's version.
    explicit SoftwareUpdateNotificationDialog(QWidget *parent = nullptr,
                                              const QString &baseAddress = SystemUpdateChecker::configuredAddress(),
                                              const QString &runningVersion = QString());

    // The change-log page and the download page of the update server.
    QUrl changelogUrl() const;
    QUrl downloadUrl() const;

    // The change log of a history as HTML, one section per version with changes.
    static QString changelogHtml(const SystemUpdateChecker::History &history);

public slots:
    // Fills the dialog from the history and runs it modally; an empty history does nothing.
    void showHistory(const SystemUpdateChecker::History &history);
    // Fills the label and the change log without showing the dialog.
    void setHistory(const SystemUpdateChecker::History &history);
    void viewCompleteChangelog();
    void openDownloadPage();

private:
    void openPage(const QUrl &url);

    QString m_baseAddress;
    QString m_runningVersion;
    QVBoxLayout *m_verticalLayout;
    QLabel *m_infoLabel;
    QTextBrowser *m_changelogBrowser;
    QHBoxLayout *m_horizontalLayout;
    QPushButton *m_viewChangelogButton;
    QPushButton *m_downloadButton;
    QPushButton *m_closeButton;
};
