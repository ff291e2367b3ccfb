/*
 * Keeps a row of meter slots in step with the outputs of one channel. rebuild reads the output
 * addresses from the preset, adds or drops slots at the right-hand end only, and lets
 * updateWayLabels bind every slot to its address, so slots that stay are reused. setContext has to
 * come before rebuild, which takes the preset and channel address from it. setExternalMutes
 * compares its list with the present number of slots and so belongs after a rebuild. The footer's
 * buttons are placed from the meters' global positions, again after each move, resize or
 * relabelling.
 */
#include "controller/outputgrid/outputmetergridwidget.h"

#include <QEvent>
#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/core/logcategories.h"
#include "common/editors/uipresetconnector.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/utils/guiutils.h"
#include "common/utils/uiscaler.h"
#include "controller/footer/channelfooterwidget.h"
#include "controller/meters/logicalchanneloutputmeterscalewidget.h"
#include "controller/meters/logicalchanneloutputmeterwidget.h"
#include "pxa/core/exception.h"
#include "pxa/preset/dpreset.h"
#include "pxa/presetlist/xoverpresetinfoprovider.h"
#include "pxl/deviceinfo/devicetexts.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/routing/xoverpresetinfofrompreset.h"

namespace TarnixCon {

namespace {

const QIcon &muteIcon()
{
    // Fetched at the first call and then kept, so the style parameters must exist before the first
    // slot is built; otherwise the empty icon stays.
    static const QIcon icon = GlobalStyleParams::instance() ? GlobalStyleParams::instance()->speakerIcon() : QIcon();
    return icon;
}

int lastIndex(const Pxa::TIAddr &address)
{
    // The address must not be empty: size() - 1 would be -1. updateWayLabels tests for that first.
    return address.at(address.size() - 1).index;
}

} // namespace

OutputMeterGridWidget::OutputMeterGridWidget(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QGridLayout(this))
    , m_scaleWidget(new LogicalChannelOutputMeterScaleWidget(this))
{
    // Column 0 belongs to the scale, so slot i sits in column i + 1; row 0 holds the meters and
    // row 1 the mute buttons.
    m_layout->addWidget(m_scaleWidget, 0, 0);
    m_layout->setRowStretch(0, 1);
    m_layout->setHorizontalSpacing(PxaGui::px(4));
    m_layout->setContentsMargins(0, 0, 0, 0);
}

OutputMeterGridWidget::~OutputMeterGridWidget()
{
    // The connectors go first, so none reacts to its button's destruction.
    for (const MeterSlot &slot : qAsConst(m_meters))
        delete slot.connector;
    // A button layout that was never put into the grid has no parent and would leak; one inside
    // the grid is deleted together with m_layout.
    for (const MeterSlot &slot : qAsConst(m_meters)) {
        if (!slot.buttonLayout->parent())
            delete slot.buttonLayout;
    }
}

void OutputMeterGridWidget::setContext(Pxa::DPreset *preset, const Pxa::TIAddr &channelAddress,
                                       ChannelFooterWidget *footer, bool showMuteButtons)
{
    // appendSlot hands the preset to a connector only when creating it, so a preset set later
    // would not reach the slots already there.
    m_preset = preset;
    m_channelAddress = channelAddress;
    m_footer = footer;
    m_showMuteButtons = showMuteButtons;
}

void OutputMeterGridWidget::rebuild(const Pxa::XoverPresetInfoProvider &infoProvider)
{
    QMap<int, Pxa::TIAddr> outputsByWay;
    Pxa::XoverPresetInfoList::Info info;
    if (m_preset) {
        try {
            outputsByWay = Pxl::outputAddrsByComponentChannel(*m_preset, m_channelAddress);
            info = Pxl::speakerPresetInfo(*m_preset, m_channelAddress, infoProvider);
        } catch (const Pxa::Exception &e) {
            qCWarning(PxaGui::lcMeters).noquote()
                << "Cannot read the outputs of" << m_channelAddress.toString() << ":" << e.message();
        }
    }
    const int n = outputsByWay.size();
    while (m_meters.size() > n)
        removeLastSlot();
    while (m_meters.size() < n)
        appendSlot();
    // Needed even when the number of slots is unchanged, because the same slot may now stand for
    // another output.
    updateWayLabels(info, outputsByWay);
}

void OutputMeterGridWidget::appendSlot()
{
    const int i = m_meters.size();
    MeterSlot slot;
    // The connector gets no address here; updateWayLabels sets its base address once the slot's
    // output is known.
    slot.connector = new UiPresetConnector(m_preset, this);
    slot.meter = new LogicalChannelOutputMeterWidget(this);
    slot.meter->attachScale(m_scaleWidget);
    // The layout places new meters later, and a hidden grid's meters only when
    // it is shown: the footer's buttons follow every move of a meter.
    slot.meter->installEventFilter(this);

    slot.muteButton = new QPushButton(this);
    slot.muteButton->setObjectName(QStringLiteral("muteButton"));
    slot.muteButton->setCheckable(true);
    slot.muteButton->setIcon(muteIcon());
    slot.muteButton->setProperty("ver4_style", QStringLiteral("mute"));
    slot.muteButton->setFixedSize(PxaGui::UiScaler::size(QSize(21, 21)));
    // This address is relative to the connector's base address, the same way ownMute builds it.
    slot.connector->connectWidget(slot.muteButton, Pxa::TIAddr{"mute"});

    // Created without a parent; only addLayout below gives it one. removeLastSlot and the
    // destructor use that parent to tell whether the layout is in the grid.
    slot.buttonLayout = new QVBoxLayout;
    slot.buttonLayout->setAlignment(Qt::AlignCenter);
    slot.buttonLayout->setSpacing(PxaGui::px(2));
    slot.buttonLayout->addWidget(slot.muteButton);

    m_layout->addWidget(slot.meter, 0, i + 1);
    // Without mute buttons the button still exists, hidden, so the other methods can treat all
    // slots alike. Left visible, it would lie unplaced in the grid's corner.
    if (m_showMuteButtons)
        m_layout->addLayout(slot.buttonLayout, 1, i + 1);
    else
        slot.muteButton->hide();
    m_layout->setColumnMinimumWidth(i + 1, PxaGui::px(41));
    m_meters.append(slot);
}

void OutputMeterGridWidget::removeLastSlot()
{
    const MeterSlot slot = m_meters.takeLast();
    // takeLast has already shortened the list, so size + 1 is the column of the removed slot: of
    // three slots the last was in column 3, and now 2 + 1 = 3.
    const int column = m_meters.size() + 1;
    m_layout->removeWidget(slot.meter);
    // removeItem takes the layout out of the grid without deleting it, which leaves the delete
    // below to this method.
    if (slot.buttonLayout->parent())
        m_layout->removeItem(slot.buttonLayout);
    delete slot.connector;
    delete slot.meter;
    delete slot.muteButton;
    delete slot.buttonLayout;
    // A grid layout remembers the minimum width of an empty column, which would leave a gap to the
    // right of the remaining meters.
    m_layout->setColumnMinimumWidth(column, 0);
}

void OutputMeterGridWidget::updateWayLabels(const Pxa::XoverPresetInfoList::Info &speakerPresetInfo,
                                            const QMap<int, Pxa::TIAddr> &outputsByWay)
{
    const bool named = m_meters.size() == speakerPresetInfo.channelCategories.size();
    QStringList footerTexts;
    for (int i = 0; i < m_meters.size(); ++i) {
        const MeterSlot &slot = m_meters.at(i);
        const QString text =
            named ? Pxl::outputCategoryName(uint(speakerPresetInfo.channelCategories.at(i))) : tr("???");
        const Pxa::TIAddr address = outputsByWay.value(i);
        // Indexes count from 0 and labels from 1, so an address ending in index 2 reads "OUT 3". A
        // way without an entry in the map has an empty address and reads "OFF".
        footerTexts << (address.isEmpty() ? tr("OFF") : tr("OUT %1").arg(lastIndex(address) + 1));
        slot.meter->setOutputAddress(address);
        slot.meter->setInlineText(text);
        // The base address has to be set before updateAll, so that the button is refreshed from
        // the slot's present output.
        slot.connector->setBaseAddress(address);
        slot.connector->updateAll();
    }
    if (m_footer)
        m_footer->setOutputLabels(footerTexts);
    placeFooterButtons();
}

void OutputMeterGridWidget::setExternalMutes(const QVector<bool> &states)
{
    // A list that does not fit cannot be matched to the slots, so all buttons are locked and
    // marked. An empty list also mutes the meters, while one of another wrong length unmutes them.
    if (states.size() != m_meters.size()) {
        for (const MeterSlot &slot : qAsConst(m_meters)) {
            slot.muteButton->setEnabled(false);
            PxaGui::setBoolStyleProperty(slot.muteButton, "extMute", true);
            slot.meter->setMuted(states.isEmpty());
        }
        return;
    }
    for (int i = 0; i < m_meters.size(); ++i) {
        const MeterSlot &slot = m_meters.at(i);
        slot.muteButton->setEnabled(true);
        PxaGui::setBoolStyleProperty(slot.muteButton, "extMute", states.at(i));
        // Either cause silences the meter: with its own mute off and an external mute on, it is
        // shown muted. The button's extMute property reflects the external cause alone.
        slot.meter->setMuted(ownMute(slot) || states.at(i));
    }
}

bool OutputMeterGridWidget::ownMute(const MeterSlot &slot) const
{
    // A slot without an output, or whose output has no mute value, counts as muted, so its meter
    // is not shown as live.
    const Pxa::TIAddr base = slot.connector->baseAddress();
    if (base.isEmpty() || !m_preset)
        return true;
    const Pxa::TIAddr address = base.child(QStringLiteral("mute"));
    if (!m_preset->exists(address))
        return true;
    return m_preset->value(address).toBool();
}

void OutputMeterGridWidget::updateMonitoring(const Pxa::MonitoringData &data)
{
    for (const MeterSlot &slot : qAsConst(m_meters))
        slot.meter->updateMonitoring(data);
}

bool OutputMeterGridWidget::eventFilter(QObject *watched, QEvent *event)
{
    // The event is passed on in any case; the filter only listens. It is installed on the meters
    // in appendSlot.
    if (event->type() == QEvent::Move && qobject_cast<LogicalChannelOutputMeterWidget *>(watched))
        placeFooterButtons();
    return QWidget::eventFilter(watched, event);
}

void OutputMeterGridWidget::moveEvent(QMoveEvent *event)
{
    // The footer gets global positions, which change when the grid moves even if the meters keep
    // their places inside it.
    QWidget::moveEvent(event);
    placeFooterButtons();
}

void OutputMeterGridWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeFooterButtons();
}

void OutputMeterGridWidget::placeFooterButtons()
{
    if (!m_footer)
        return;
    QList<int> xs;
    // One x per slot, in the order of the labels sent to the footer: a meter at global x 500 gives
    // 490 when px(10) is 10.
    for (const MeterSlot &slot : qAsConst(m_meters))
        xs << slot.meter->mapToGlobal(QPoint(0, 0)).x() - PxaGui::px(10);
    m_footer->placeOutputButtons(xs);
}

} // namespace TarnixCon
