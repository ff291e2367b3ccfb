#include "controller/cusconn/pcglassoverlay.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

#include "common/styleparams/globalstyleparams.h"
#include "common/utils/uiscaler.h"
#include "pxa/deviceinterface/device.h"
#include "pxl/sync/abstractsyncmanager.h"

PcGlassOverlay::PcGlassOverlay(Pxa::Device *device, Pxl::AbstractSyncManager *syncManager, QWidget *parent)
    : GlassOverlay(parent)
    , device(device)
    , syncManager(syncManager)
    , m_label(new QLabel(this))
    , m_progressBar(new QProgressBar(this))
    , m_button(new QPushButton(tr("Synchronize"), this))
{
    m_label->setObjectName(QStringLiteral("label"));
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    m_button->setObjectName(QStringLiteral("button"));

    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(m_label);
    layout->addWidget(m_progressBar);
    layout->addWidget(m_button, 0, Qt::AlignHCenter);
    layout->addStretch();

    // At least 100 px: the longer texts ("Take Over Connection") get the room they need.
    m_button->setMinimumWidth(PxaGui::UiScaler::px(100));
    if (GlobalStyleParams *params = GlobalStyleParams::instance())
        m_button->setIcon(params->icon(QStringLiteral("exchange32")));
    m_button->setProperty("important", true);

    // The application style sheet sets every widget's font size; the label's
    // own sheet overrides it.
    m_label->setStyleSheet(QStringLiteral("font-size: %1px;").arg(PxaGui::UiScaler::px(30)));
    m_label->setAlignment(Qt::AlignCenter);
    // Long device names wrap instead of running off a narrow window.
    m_label->setWordWrap(true);

    if (syncManager) {
        connect(syncManager, &Pxl::AbstractSyncManager::linkStateChanged, this, &PcGlassOverlay::onLinkStateChanged);
        connect(syncManager, &Pxl::AbstractSyncManager::syncProgressed, this,
                [this](double fraction) { m_progressBar->setValue(int(std::lround(fraction * 100.0))); });
        connect(syncManager, &Pxl::AbstractSyncManager::presetSyncStarted, this, [this] {
            m_progressBar->setValue(0);
            setActive(true);
        });
    }
    connect(m_button, &QPushButton::clicked, this, &PcGlassOverlay::onButtonClicked);
    if (device) {
        connect(device, &Pxa::Device::onlineStateChanged, this,
                [this](Pxa::Device *changed) { m_button->setEnabled(changed && changed->isOnline()); });
    }
}

void PcGlassOverlay::showProblem(const QString &text, const QString &buttonText)
{
    setActive(true);
    m_progressBar->hide();
    m_button->show();
    m_label->setText(text);
    m_button->setText(buttonText);
    // The button takes the width of its new text before the next paint.
    layout()->activate();
}

void PcGlassOverlay::onLinkStateChanged()
{
    if (!syncManager)
        return;
    const QString name = device ? device->displayName() : QString();
    const bool online = device && device->isOnline();
    switch (syncManager->combinedSyncState()) {
    case Pxl::AbstractSyncManager::Syncing:
        m_progressBar->show();
        m_button->hide();
        m_label->setText(tr("Synchronizing..."));
        layout()->activate();
        break;
    case Pxl::AbstractSyncManager::OutOfSync:
        if (!online)
            showProblem(tr("No connection to \"%1\"").arg(name), tr("Synchronize"));
        else if (syncManager->mayTakeOver())
            showProblem(tr("\"%1\" is engaged by another control unit").arg(name), tr("Take Over Connection"));
        else
            showProblem(tr("Lost synchronization with \"%1\"").arg(name), tr("Synchronize"));
        break;
    case Pxl::AbstractSyncManager::Unreadable:
        if (online)
            showProblem(tr("The device state of \"%1\" could not be read").arg(name), tr("Retry"));
        else
            showProblem(tr("No connection to \"%1\"").arg(name), tr("Synchronize"));
        break;
    case Pxl::AbstractSyncManager::InSync:
    default:
        setActive(false);
        break;
    }
}

void PcGlassOverlay::onButtonClicked()
{
    if (!syncManager)
        return;
    // Another control unit holds the connection: take it over; the manager
    // resynchronises once that request has ended.
    if (syncManager->mayTakeOver())
        syncManager->takeOverAndResync();
    else
        syncManager->resyncDemandedCategories(false);
}
