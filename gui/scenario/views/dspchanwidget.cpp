/*
 * Shows a device's sync state as an LED colour with a tool tip, beside a text label. showState()
 * drops repeats and hands a changed state to applyState(), which takes its colours from the global
 * style and sets the LED either steady or pulsing. clearState() hides the LED and forgets that a
 * state is shown, so the next showState() applies its value even if it equals the last one.
 */
#include "scenario/views/dspchanwidget.h"

#include <QHBoxLayout>
#include <QLabel>

#include "common/indicators/ledindicator.h"
#include "common/styleparams/globalstyleparams.h"

namespace {
constexpr int kSyncPulsePeriodMs = 1000;
}

DspChanWidget::DspChanWidget(const QSize &ledSize, QWidget *parent)
    : QWidget(parent)
    , m_led(new LedIndicator(this))
    , m_label(new QLabel(this))
{
    m_led->setObjectName(QStringLiteral("syncLed"));
    m_label->setObjectName(QStringLiteral("nameLabel"));
    m_led->setLedSize(ledSize);
    m_led->setFixedSize(ledSize);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->addWidget(m_led);
    layout->addWidget(m_label);
    // Qt then does not fill the background before painting, so what lies beneath the cell is not
    // erased by it.
    setAttribute(Qt::WA_NoSystemBackground);
}

DspChanWidget::~DspChanWidget() = default;

void DspChanWidget::showState(int state)
{
    if (!m_hasState)
        m_led->show();
    // The flag is needed beside the value: m_state starts as Unmapped, so comparing values alone
    // would take a first showState(Unmapped) for a repeat and leave the LED without its colour.
    if (m_hasState && state == m_state)
        return;
    m_state = state;
    m_hasState = true;
    applyState(state);
}

void DspChanWidget::clearState()
{
    m_hasState = false;
    m_led->hide();
}

void DspChanWidget::setText(const QString &text)
{
    m_label->setText(text);
}

void DspChanWidget::applyState(int state)
{
    GlobalStyleParams *style = GlobalStyleParams::instance();
    if (!style)
        return;
    const QColor inSync = style->linkIndicatorInSync();
    const QColor syncing = style->linkIndicatorSyncing();
    const QColor outOfSync = style->linkIndicatorOutOfSync();
    const QColor background = style->meterBackground();
    auto steady = [this](const QColor &colour) { m_led->setColorImmediately(QBrush(colour)); };
    auto pulse = [this](const QColor &from, const QColor &to) { m_led->animateColor(from, to, kSyncPulsePeriodMs); };
    switch (state) {
    case Pxl::Orv::Unmapped:
        steady(background);
        setToolTip(tr("Object is not associated to a physical device"));
        break;
    case Pxl::Orv::Offline:
        steady(outOfSync);
        setToolTip(tr("Physical device is unreachable"));
        break;
    // Pulses towards the colour that Offline shows steadily, so the two differ by movement and
    // tool tip.
    case Pxl::Orv::Inconsistent:
        pulse(background, outOfSync);
        setToolTip(tr("Object state is inconsistent"));
        break;
    case Pxl::Orv::FetchingState:
        steady(syncing);
        setToolTip(tr("Communicating..."));
        break;
    case Pxl::Orv::ReadyToSync:
        pulse(syncing, inSync);
        setToolTip(tr("Device is ready, but currently not synced."));
        break;
    // Looks the same as FetchingState; only the tool tip tells them apart.
    case Pxl::Orv::Syncing:
        steady(syncing);
        setToolTip(tr("Currently syncing state..."));
        break;
    case Pxl::Orv::InSync:
        steady(inSync);
        setToolTip(tr("Device is in sync.\nAuto EQ will apply immediately if selected."));
        break;
    case Pxl::Orv::SyncLost:
        pulse(outOfSync, syncing);
        setToolTip(tr("Synchronisation has been lost"));
        break;
    default:
        setToolTip(QString());
        break;
    }
}
