#include "manager/monitoring/simplemonitoringwindow.h"

#include <cmath>

#include <QStyle>

#include <QScreen>
#include <QShowEvent>

#include <QTextDocument>

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "common/containers/contentscrollarea.h"
#include "common/indicators/ledindicator.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/utils/guiutils.h"
#include "common/utils/screenfit.h"
#include "manager/monitoring/devicemeterwidget.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/identity/devicedata.h"
#include "pxa/identity/modelrecords.h"
#include "pxl/core/devicetypes.h"
#include "pxl/devicemanager/synccategorydemand.h"
#include "pxl/deviceinfo/devicetexts.h"
#include "pxl/sync/abstractsyncmanager.h"

namespace {

// Lays out the widget and everything in it, the innermost layouts first, so
// that each size hint above them is current (a layout that changes tells the
// one above it only in a later turn of the event loop).
void activateInnermostFirst(QWidget *widget)
{
    for (QWidget *child : widget->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow())
            activateInnermostFirst(child);
    }
    if (QLayout *layout = widget->layout())
        layout->activate();
}

} // namespace

SimpleMonitoringWindow::SimpleMonitoringWindow(Pxl::AbstractSyncManager *syncManager, Pxl::DCRUniversal *registry,
                                               QWidget *parent)
    : QDialog(parent), m_syncManager(syncManager), m_registry(registry)
{
    buildForm();
    updateTitle();
    updateDiagnostics();
    showDspReport();
    updateLinkState();

    m_meteringWidget->setRegistry(registry);
    m_meteringWidget->setDevice(device());

    if (Pxa::Device *d = device()) {
        connect(d, &Pxa::Device::deviceDataChanged, this, [this] {
            updateTitle();
            updateDiagnostics();
            showDspReport();
        });
        connect(d, &Pxa::Device::onlineStateChanged, this, &SimpleMonitoringWindow::updateLinkState);
    }
    if (syncManager)
        connect(syncManager, &Pxl::AbstractSyncManager::linkStateChanged, this,
                &SimpleMonitoringWindow::updateLinkState);
}

SimpleMonitoringWindow::~SimpleMonitoringWindow() = default;

void SimpleMonitoringWindow::buildForm()
{
    setObjectName(QStringLiteral("SimpleMonitoringWindow"));
    PxaGui::resizeWithinScreen(this, QSize(400, 627));
    auto *layout = new QVBoxLayout(this);

    m_heading = new QLabel(this);
    m_heading->setObjectName(QStringLiteral("heading"));
    m_heading->setProperty("ver4_style", QStringLiteral("heading"));
    layout->addWidget(m_heading);

    // The meters stack four scales per component: where the screen is lower
    // than they ask for (a laptop at 125 %), they scroll, as wide as they
    // are, instead of the window running off the screen.
    auto *meters = new QGroupBox(tr("Meters"));
    meters->setObjectName(QStringLiteral("groupBox"));
    meters->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto *metersLayout = new QVBoxLayout(meters);
    m_meteringWidget = new DeviceMeterWidget(meters);
    m_meteringWidget->setObjectName(QStringLiteral("meteringWidget"));
    m_meteringWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    metersLayout->addWidget(m_meteringWidget);
    m_metersArea = new PxaGui::ContentScrollArea(meters, this);
    m_metersArea->setObjectName(QStringLiteral("metersScrollArea"));
    m_metersArea->setWidthFollowsContent(true);
    m_metersArea->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    layout->addWidget(m_metersArea);

    auto *info = new QGroupBox(tr("Device Info"), this);
    info->setObjectName(QStringLiteral("groupBox_2"));
    auto *grid = new QGridLayout(info);
    grid->setObjectName(QStringLiteral("gridLayout"));
    auto *dspLabel = new QLabel(tr("DSPs"), info);
    dspLabel->setObjectName(QStringLiteral("label"));
    grid->addWidget(dspLabel, 0, 0);
    m_dspReportDisplay = new QTextBrowser(info);
    m_dspReportDisplay->setObjectName(QStringLiteral("dspReportDisplay"));
    grid->addWidget(m_dspReportDisplay, 1, 0, 3, 2);
    auto *linkLabel = new QLabel(tr("Link State"), info);
    linkLabel->setObjectName(QStringLiteral("label_3"));
    grid->addWidget(linkLabel, 0, 2, 1, 2);
    m_linkStateLed = new LedIndicator(info);
    m_linkStateLed->setObjectName(QStringLiteral("linkStateLed"));
    m_linkStateLed->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_linkStateLed->setMinimumSize(24, 24);
    grid->addWidget(m_linkStateLed, 1, 2);
    m_linkStateDisplay = new QLineEdit(info);
    m_linkStateDisplay->setObjectName(QStringLiteral("linkStateDisplay"));
    m_linkStateDisplay->setReadOnly(true);
    grid->addWidget(m_linkStateDisplay, 1, 3);
    auto *diagnosticLabel = new QLabel(tr("Self Diagnostic"), info);
    diagnosticLabel->setObjectName(QStringLiteral("label_2"));
    grid->addWidget(diagnosticLabel, 2, 2, 1, 2);
    m_diagnosticDisplay = new QTextBrowser(info);
    m_diagnosticDisplay->setObjectName(QStringLiteral("diagnosticDisplay"));
    grid->addWidget(m_diagnosticDisplay, 3, 2, 1, 2);
    for (QTextBrowser *browser : {m_dspReportDisplay, m_diagnosticDisplay})
        browser->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The DSP list and the link state share the width.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(3, 1);
    layout->addWidget(info);
}

void SimpleMonitoringWindow::showDspReport()
{
    const QString report = deviceReport(device());
    m_dspReportDisplay->setHtml(report);
    // The report's width without wrapping, and room for the frame, the
    // document's margins and a vertical scroll bar.
    QTextDocument unwrapped;
    unwrapped.setDefaultFont(m_dspReportDisplay->document()->defaultFont());
    unwrapped.setDefaultStyleSheet(m_dspReportDisplay->document()->defaultStyleSheet());
    unwrapped.setDocumentMargin(m_dspReportDisplay->document()->documentMargin());
    unwrapped.setHtml(report);
    unwrapped.setTextWidth(-1);
    const int width = int(std::ceil(unwrapped.size().width())) + 2 * m_dspReportDisplay->frameWidth()
        + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_dspReportDisplay);
    int limit = width;
    if (const QScreen *screen = this->screen())
        limit = qMin(width, screen->availableGeometry().width() * 2 / 3);
    // The window's layout widens the window to it.
    m_dspReportDisplay->setMinimumWidth(limit);
}

Pxa::Device *SimpleMonitoringWindow::device() const
{
    return m_syncManager ? m_syncManager->device() : nullptr;
}

void SimpleMonitoringWindow::showEvent(QShowEvent *event)
{
    m_demand = std::make_unique<Pxl::SyncCategoryDemand>(m_syncManager.data(),
                                                         QSet<int>{Pxl::AbstractSyncManager::Monitoring});
    QDialog::showEvent(event);
    if (!event->spontaneous() && !m_fittedOnce) {
        m_fittedOnce = true;
        fitMetersWithinScreen();
    }
}

void SimpleMonitoringWindow::fitMetersWithinScreen()
{
    // The meters' scales know their length only once they are shown (their
    // ends follow the bars). As far as the screen has room, the meters keep
    // the height they ask for, as without scrolling; they scroll only by
    // what the screen lacks.
    activateInnermostFirst(this);
    const int meters = m_metersArea->widget()->minimumSizeHint().height();
    const int rest = minimumSizeHint().height() - m_metersArea->minimumSizeHint().height();
    const QSize room = PxaGui::availableFirstShowSize(this);
    const int fitting = room.isValid() ? qMin(meters, room.height() - rest) : meters;
    m_metersArea->setMinimumHeight(qMax(fitting, m_metersArea->minimumSizeHint().height()));
    // The window takes its new minimum before the window system shows it.
    layout()->activate();
}

void SimpleMonitoringWindow::hideEvent(QHideEvent *event)
{
    m_demand.reset();
    QDialog::hideEvent(event);
}

void SimpleMonitoringWindow::updateTitle()
{
    const Pxa::Device *d = device();
    const QString title = tr("Monitoring: %1").arg(d ? d->displayName() : QString());
    setWindowTitle(title);
    // The name comes from the device.
    m_heading->setText(QStringLiteral("<h2>%1</h2>").arg(title.toHtmlEscaped()));
}

void SimpleMonitoringWindow::updateDiagnostics()
{
    const QStringList messages = Pxl::deviceProblems(device());
    if (messages.isEmpty()) {
        m_diagnosticDisplay->setText(tr("Device self diagnostic reports no errors"));
    } else {
        QString html = QStringLiteral("<ul>");
        for (const QString &message : messages)
            html += QStringLiteral("<li>") + message.toHtmlEscaped() + QStringLiteral("</li>");
        html += QStringLiteral("</ul>");
        m_diagnosticDisplay->setHtml(html);
    }
    PxaGui::setBoolStyleProperty(m_diagnosticDisplay, "isAlert", !messages.isEmpty());
}

QString SimpleMonitoringWindow::deviceReport(const Pxa::Device *device) const
{
    if (!device)
        return QString();
    const Pxa::DeviceData data = device->deviceData();
    const QVector<QByteArray> elements = device->deviceDataExtensions();
    QString typeName = Pxl::deviceTypeName(device->deviceTypeId());
    if (typeName.isEmpty())
        typeName = QStringLiteral("0x%1").arg(device->deviceTypeId(), 0, 16);

    const bool uniform = data.hasUniformFirmware();
    QString html = tr("<strong>Device Model</strong>: %1<br/>").arg(typeName.toHtmlEscaped());
    html += tr("<strong>Firmware</strong>: %1<br/>")
                .arg(uniform ? data.firmwareVersion().toDisplayString() : tr("inconsistent"));

    const int claimed = data.ddeCount();
    if (claimed == 0)
        return html;
    if (data.count() != claimed)
        return html + tr("<p>Mismatch of component count: %1 claimed, %2 found</p>").arg(claimed).arg(data.count());
    if (elements.size() != claimed)
        return html
            + tr("<p>Mismatch of component count (2): %1 claimed, %2 found</p>").arg(claimed).arg(elements.size());

    html += tr("<h3>%1 DSPs:</h3>").arg(data.count()) + QStringLiteral("<ol>");
    for (int t = 0; t < data.count(); ++t) {
        const Pxa::DeviceData component = data.componentData(t);
        html += QStringLiteral("<li>")
            + Pxa::formatDeviceIdentity(component.vendorId(), component.deviceTypeId(),
                                        Pxa::modelIdOf(elements, t));
        const QString name = Pxa::modelNameOf(elements, t);
        if (!name.isEmpty())
            html += QStringLiteral(" (") + name.toHtmlEscaped() + QStringLiteral(")");
        if (!uniform)
            html += QStringLiteral(", FW: ") + component.firmwareVersion().toDisplayString();
        html += QStringLiteral("</li>");
    }
    return html + QStringLiteral("</ol>");
}

void SimpleMonitoringWindow::updateLinkState()
{
    const GlobalStyleParams *style = GlobalStyleParams::instance();
    const Pxa::Device *d = device();
    QColor colour;
    QString text;
    if (!d || !d->isOnline() || !m_syncManager) {
        colour = style ? style->meterBackground() : QColor();
        text = tr("Offline");
    } else {
        switch (m_syncManager->combinedSyncState()) {
        case Pxl::AbstractSyncManager::InSync:
            colour = style ? style->linkIndicatorInSync() : QColor();
            text = tr("Connected");
            break;
        case Pxl::AbstractSyncManager::Syncing:
            colour = style ? style->linkIndicatorSyncing() : QColor();
            text = tr("Communicating...");
            break;
        case Pxl::AbstractSyncManager::OutOfSync:
            colour = style ? style->linkIndicatorOutOfSync() : QColor();
            text = tr("Communication Problems");
            break;
        case Pxl::AbstractSyncManager::Unreadable:
            colour = style ? style->linkIndicatorOutOfSync() : QColor();
            text = tr("State Unreadable");
            break;
        default:
            return;
        }
    }
    m_linkStateLed->setColorImmediately(QBrush(colour, Qt::SolidPattern));
    m_linkStateDisplay->setText(text);
    // Wide enough for every state it has shown.
    const int textWidth = m_linkStateDisplay->fontMetrics().horizontalAdvance(text)
        + 2 * (m_linkStateDisplay->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, m_linkStateDisplay) + 4);
    if (m_linkStateDisplay->minimumWidth() < textWidth)
        m_linkStateDisplay->setMinimumWidth(textWidth);
}
