/*
 * Builds a row of two LED and text pairs and a button, and keeps it current from two sources. The
 * sync pair is read from the sync manager when its link state signal fires. The system pair is
 * pushed in through updateSystemState, which condenses the block 7 flags into one word and then
 * hands the same message on to the system information dialog that this widget creates.
 */
#include "controller/status/statuswidget.h"

#include "controller/status/linkstatelook.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>

#include "common/indicators/ledindicator.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/utils/guiutils.h"
#include "common/utils/uiscaler.h"
#include "controller/status/systeminfodialog.h"
#include "pxa/deviceinterface/monitoringdata.h"
#include "pxl/sync/syncmanageramp2.h"

namespace TarnixCon {

namespace {

LedIndicator *makeLed(const QString &objectName, QWidget *parent)
{
    // The fixed policy keeps the row's layout from stretching the LED.
    auto *led = new LedIndicator(parent);
    led->setObjectName(objectName);
    led->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    led->setMinimumSize(15, 15);
    led->setLedSize(PxaGui::UiScaler::size(QSize(12, 12)));
    return led;
}

} // namespace

StatusWidget::StatusWidget(Pxl::SyncManagerAmp2 *syncManager, QWidget *parent)
    : QWidget(parent)
    , m_syncManager(syncManager)
{
    resize(488, 29);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(6);
    layout->setContentsMargins(PxaGui::UiScaler::px(6), 0, 0, 0);

    m_linkIndicator = makeLed(QStringLiteral("linkIndicator"), this);
    m_linkLabel = new QLabel(QStringLiteral("Sync State: Connected"), this);
    m_linkLabel->setObjectName(QStringLiteral("linkLabel"));
    m_systemStateIndicator = makeLed(QStringLiteral("systemStateIndicator"), this);
    m_systemStateLabel = new QLabel(tr("System state: ?"), this);
    m_systemStateLabel->setObjectName(QStringLiteral("systemStateLabel"));
    m_moreDetailsButton = new QPushButton(tr("More details"), this);
    m_moreDetailsButton->setObjectName(QStringLiteral("moreDetailsButtons"));
    m_moreDetailsButton->setProperty("ver4_style", QStringLiteral("text"));

    layout->addWidget(m_linkIndicator);
    layout->addWidget(m_linkLabel);
    // The expanding spacer takes the spare width and so pushes the system state and the button to
    // the right end.
    layout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addWidget(m_systemStateIndicator);
    layout->addWidget(m_systemStateLabel);
    layout->addWidget(m_moreDetailsButton);

    // Created here and not at the first click, because updateSystemState passes messages to it
    // without a null check. As a child it is deleted with this widget.
    m_dialog = new SystemInfoDialog(syncManager, this);

    if (syncManager)
        connect(syncManager, &Pxl::AbstractSyncManager::linkStateChanged, this, &StatusWidget::updateLinkState);
    connect(m_moreDetailsButton, &QPushButton::clicked, this, [this]() { PxaGui::bringToFront(m_dialog); });
}

StatusWidget::~StatusWidget() = default;

void StatusWidget::updateLinkState()
{
    // The QPointer reads as null once the sync manager has been destroyed.
    if (!m_syncManager)
        return;
    const LinkStateLook look = linkStateLook(m_syncManager->combinedSyncState());
    m_linkIndicator->setColorImmediately(look.colour);
    m_linkLabel->setText(QStringLiteral("Sync State: %1").arg(look.text));
}

void StatusWidget::updateSystemState(const Pxa::MonitoringData &data)
{
    // A message without block 7 says nothing about these flags, so the last state stays on show
    // and the dialog is not updated either.
    if (!data.hasBlock(7))
        return;
    // Both ends of the range are included.
    auto anyFlag = [&data](int first, int last) {
        for (int bit = first; bit <= last; ++bit)
            if (data.block7Flag(bit))
                return true;
        return false;
    };
    const bool protection = anyFlag(6, 9);
    const bool fan = anyFlag(10, 11);
    const bool temperature = anyFlag(12, 15);
    const bool voltage = anyFlag(16, 19);
    // Counts groups, not flags: bits 6 and 7 together are one group and give "Protected", while
    // bits 6 and 10 are two groups and give "Warning".
    const int count = int(protection) + int(fan) + int(temperature) + int(voltage);

    QString state;
    if (count >= 2)
        state = tr("Warning");
    else if (protection)
        state = tr("Protected");
    else if (fan)
        state = tr("Fan");
    else if (temperature)
        state = tr("Temperature");
    else if (voltage)
        state = tr("Voltage");
    else
        state = tr("OK");
    m_systemStateLabel->setText(tr("System State: %1").arg(state));
    PxaGui::setBoolStyleProperty(m_systemStateLabel, "isAlert", count > 0);

    const GlobalStyleParams *style = GlobalStyleParams::instance();
    // The LED's colour follows the protection group alone; the other groups show in the text and
    // its alert style.
    m_systemStateIndicator->setColorImmediately(protection ? style->semiAlertFontColor()
                                                           : style->linkIndicatorInSync());
    m_dialog->updateMonitoring(data);
}

} // namespace TarnixCon
