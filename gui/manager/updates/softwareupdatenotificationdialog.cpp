/*
 * Shows which newer version can be had and what changed, and leads to two pages of the update
 * server. The constructor builds the widgets with a placeholder text, and setHistory replaces it
 * and fills the change log; showHistory does this and then runs the dialog. Both page buttons go
 * through openPage, which checks the address before the desktop opens it, and then close the
 * dialog. The base address and the running version are fixed at construction and shape the page
 * addresses.
 */
#include "manager/updates/softwareupdatenotificationdialog.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "common/core/logcategories.h"

namespace {

// Escapes each text, so "a<b" appears as written instead of starting a tag.
QString htmlList(const QStringList &texts)
{
    QString html = QStringLiteral("<ul>");
    for (const QString &text : texts)
        html += QStringLiteral("<li>%1</li>").arg(text.toHtmlEscaped());
    // An empty list still yields one item, a dash, so that its heading does not stand above
    // nothing.
    if (texts.isEmpty())
        html += QStringLiteral("<li>-</li>");
    return html + QStringLiteral("</ul>");
}

} // namespace

// An empty running version is replaced by the application's own, which then appears in the label
// and in the change-log address.
SoftwareUpdateNotificationDialog::SoftwareUpdateNotificationDialog(QWidget *parent, const QString &baseAddress,
                                                                   const QString &runningVersion)
    : QDialog(parent)
    , m_baseAddress(baseAddress)
    , m_runningVersion(runningVersion.isEmpty() ? QCoreApplication::applicationVersion() : runningVersion)
{
    setObjectName(QStringLiteral("SoftwareUpdateNotificationDialog"));
    resize(400, 300);
    setWindowTitle(tr("Software Update Available"));

    m_verticalLayout = new QVBoxLayout(this);
    m_verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

    // The sample text stays until setHistory receives a history with entries.
    m_infoLabel = new QLabel(
        tr("You are currently using version ABC, but version XYZ is available for download:"), this);
    m_infoLabel->setObjectName(QStringLiteral("infoLabel"));
    // Rich text means that whatever is put into the label has to be escaped, as setHistory does.
    m_infoLabel->setTextFormat(Qt::RichText);
    m_infoLabel->setWordWrap(true);
    m_verticalLayout->addWidget(m_infoLabel);

    m_changelogBrowser = new QTextBrowser(this);
    m_changelogBrowser->setObjectName(QStringLiteral("changelogBrowser"));
    // The browser follows no link by itself, so a click in the change log neither replaces the
    // text nor opens a page.
    m_changelogBrowser->setOpenLinks(false);
    m_changelogBrowser->setOpenExternalLinks(false);
    m_changelogBrowser->setToolTip(tr("Vantrel System Changelog"));
    m_verticalLayout->addWidget(m_changelogBrowser);

    m_horizontalLayout = new QHBoxLayout();
    m_horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    m_viewChangelogButton = new QPushButton(tr("View Complete Changelog"), this);
    m_viewChangelogButton->setObjectName(QStringLiteral("viewChangelogButton"));
    m_downloadButton = new QPushButton(tr("Download Latest Version"), this);
    m_downloadButton->setObjectName(QStringLiteral("downloadButton"));
    // Enter starts the download unless another button has the focus.
    m_downloadButton->setDefault(true);
    m_closeButton = new QPushButton(tr("Close"), this);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    // The first two buttons share the spare width equally; Close keeps its natural size.
    m_horizontalLayout->addWidget(m_viewChangelogButton, 1);
    m_horizontalLayout->addWidget(m_downloadButton, 1);
    m_horizontalLayout->addWidget(m_closeButton, 0);
    m_verticalLayout->addLayout(m_horizontalLayout);

    // The page is opened before the dialog closes, and the dialog closes even when openPage
    // refuses or fails.
    connect(m_viewChangelogButton, &QPushButton::clicked, this, [this] {
        viewCompleteChangelog();
        accept();
    });
    connect(m_downloadButton, &QPushButton::clicked, this, [this] {
        openDownloadPage();
        accept();
    });
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

QUrl SoftwareUpdateNotificationDialog::changelogUrl() const
{
    // For version 1.2.3 the query reads since=1.2.3&show=designer,orv. The base address is joined
    // as it stands, so a slash at its end would be doubled. Both placeholders are filled in one
    // call, so a percent sign in the version is not taken for a placeholder.
    return QUrl(m_baseAddress
                + QStringLiteral("/changelog.html?since=%1&show=%2")
                      .arg(m_runningVersion, QStringList{QStringLiteral("designer"), QStringLiteral("orv")}.join(
                                                 QLatin1Char(','))));
}

QUrl SoftwareUpdateNotificationDialog::downloadUrl() const
{
    return QUrl(m_baseAddress + QStringLiteral("/current.php"));
}

QString SoftwareUpdateNotificationDialog::changelogHtml(const SystemUpdateChecker::History &history)
{
    QString html = QStringLiteral("<h1>Changelog</h1>");
    for (const SystemUpdateChecker::Version &version : history) {
        // A version without any text is left out. One with a single filled list still gets all
        // three sections, the other two showing a dash.
        if (version.description.isEmpty() && version.descriptionDesigner.isEmpty()
            && version.descriptionOrv.isEmpty())
            continue;
        html += QStringLiteral("<h2>%1</h2>").arg(version.name.toHtmlEscaped());
        html += QStringLiteral("<h4>Manager / Controller</h4>") + htmlList(version.description);
        html += QStringLiteral("<h4>System Designer</h4>") + htmlList(version.descriptionDesigner);
        html += QStringLiteral("<h4>%1</h4>").arg(QStringLiteral("ORV")) + htmlList(version.descriptionOrv);
    }
    return html;
}

void SoftwareUpdateNotificationDialog::setHistory(const SystemUpdateChecker::History &history)
{
    // last() needs at least one entry; with none, the dialog keeps its present contents.
    if (history.isEmpty())
        return;
    // The last entry is named as the available version, so the history has to run from oldest to
    // newest.
    m_infoLabel->setText(tr("We have version %1 available for download (you're currently using %2).")
                             .arg(history.last().name.toHtmlEscaped(), m_runningVersion.toHtmlEscaped()));
    m_changelogBrowser->setHtml(changelogHtml(history));
}

void SoftwareUpdateNotificationDialog::showHistory(const SystemUpdateChecker::History &history)
{
    // Tested here too, because setHistory would just return and exec would then show the old
    // contents.
    if (history.isEmpty())
        return;
    setHistory(history);
    // Blocks until the dialog is closed; which button closed it is not passed on.
    exec();
}

void SoftwareUpdateNotificationDialog::viewCompleteChangelog()
{
    openPage(changelogUrl());
}

void SoftwareUpdateNotificationDialog::openDownloadPage()
{
    openPage(downloadUrl());
}

void SoftwareUpdateNotificationDialog::openPage(const QUrl &url)
{
    // Only pages of an accepted update server are handed to the browser.
    if (!SystemUpdateChecker::isAcceptedAddress(url)) {
        // A refusal is only logged; the user gets no message.
        qCWarning(PxaGui::lcUpdates).noquote() << "Not opening page of a refused update address:"
                                               << url.toString();
        return;
    }
    // openUrl reports whether the desktop took the request, and a failure is likewise just logged.
    if (!QDesktopServices::openUrl(url))
        qCWarning(PxaGui::lcUpdates).noquote() << "Could not open" << url.toString();
}
