/*
 * Shows a channel's level under a dB scale, with one thin meter for each output position the
 * channel feeds. Channel, sync manager, preset changes and size properties all lead to rebuild(),
 * which decides whether the widget is active, matches the number of output meters to the routing,
 * reserves their height and then calls relayout() and applyMuteColours(). Monitoring data takes
 * the separate path through setLevels(), which relies on the addresses stored by the last
 * rebuild(). The meters are placed by hand, while the layout manages just the scale and a spacer.
 */
#include "cuscon/meters/cusconmeterwidget.h"

#include <QEvent>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <cmath>
#include <qwt_scale_engine.h>
#include <qwt_scale_widget.h>

#include "common/meters/levelmeter.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/utils/guiutils.h"
#include "common/utils/uiscaler.h"
#include "controller/views/decibelscaledraw.h"
#include "pxa/core/exception.h"
#include "pxa/deviceinterface/monitoringdata.h"
#include "pxa/preset/dpreset.h"
#include "pxl/core/logcategories.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/routing/channeltexts.h"
#include "pxl/sync/syncmanageramp2.h"

namespace {

constexpr double MeterFloor = -60.0;
constexpr double MeterTop = 0.0;
// The device reports its input meters in one vector of this length.
constexpr int InputMeterCount = 12;

// Without a style instance the corners are square.
double cornerRadius()
{
    const GlobalStyleParams *style = GlobalStyleParams::instance();
    return style ? double(style->defaultCornerRadius()) : 0.0;
}

} // namespace

CusConMeterWidget::CusConMeterWidget(QWidget *panel)
    : QWidget(panel)
{
    m_scale = new QwtScaleWidget(QwtScaleDraw::TopScale, this);
    m_scale->setObjectName(QStringLiteral("meterScale"));
    // The scale widget takes ownership of the draw object.
    m_scale->setScaleDraw(new PxaGui::DecibelScaleDraw);
    QwtLinearScaleEngine engine;
    // At most seven major steps over 60 dB gives a step of 10 dB: -60, -50 and so on up to 0.
    m_scale->setScaleDiv(engine.divideScale(MeterFloor, MeterTop, 7, 5));
    m_scale->setMargin(0);
    // The layout moves and resizes the scale, and the meters must follow it; eventFilter() catches
    // both events.
    m_scale->installEventFilter(this);

    m_mainMeter = new LevelMeter(this);
    m_mainMeter->setObjectName(QStringLiteral("mainMeter"));
    m_mainMeter->setOrientation(Qt::Horizontal);
    m_mainMeter->setRange(MeterFloor, MeterTop);
    m_mainMeter->setLeftSideUnrounded(true);
    m_mainMeter->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Preferred);
    m_mainMeter->setCornerRadius(cornerRadius());
    PxaGui::applyGlobalMeterColours(m_mainMeter, false);
    m_mainMeter->setLevel(MeterFloor);

    m_layout = new QVBoxLayout(this);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addWidget(m_scale);
    // The meters are not in the layout, so this spacer keeps the room beneath the scale free for
    // them. rebuild() adjusts its height.
    m_spacer = new QSpacerItem(0, PxaGui::px(m_widthMainMeter), QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_layout->addItem(m_spacer);

    setEnabled(false);
}

QList<LevelMeter *> CusConMeterWidget::outputMeters() const
{
    QList<LevelMeter *> meters;
    for (const auto &entry : m_outputMeters)
        meters.append(entry.first);
    return meters;
}

// Same order as outputMeters(). An entry is empty where the channel has no output at that
// position.
QList<Pxa::TIAddr> CusConMeterWidget::outputAddresses() const
{
    QList<Pxa::TIAddr> addresses;
    for (const auto &entry : m_outputMeters)
        addresses.append(entry.second);
    return addresses;
}

int CusConMeterWidget::reservedMeterHeight() const
{
    return m_spacer->sizeHint().height();
}

// Like the other size setters, takes unscaled pixels and rebuilds. While the widget is inactive,
// rebuild() returns before the layout step, so the new value takes effect with the next active
// rebuild.
void CusConMeterWidget::setWidthMainMeter(int width)
{
    m_widthMainMeter = width;
    rebuild();
}

void CusConMeterWidget::setWidthOutMeter(int width)
{
    m_widthOutMeter = width;
    rebuild();
}

void CusConMeterWidget::setSpacingMain(int spacing)
{
    m_spacingMain = spacing;
    rebuild();
}

void CusConMeterWidget::setSpacingOuts(int spacing)
{
    m_spacingOuts = spacing;
    rebuild();
}

void CusConMeterWidget::setChannelAddress(const Pxa::TIAddr &address)
{
    m_channelAddress = address;
    rebuild();
}

Pxl::SyncManagerAmp2 *CusConMeterWidget::syncManager() const
{
    return m_syncManager.data();
}

// Drops just the connections made by setSyncManager(), leaving any others of this widget intact.
void CusConMeterWidget::disconnectSyncManager()
{
    for (const QMetaObject::Connection &c : qAsConst(m_connections))
        disconnect(c);
    m_connections.clear();
}

void CusConMeterWidget::setSyncManager(Pxl::SyncManagerAmp2 *syncManager)
{
    if (syncManager == m_syncManager)
        return;
    // The old manager and its preset must be let go first, or their signals would go on triggering
    // rebuilds for a device no longer shown.
    disconnectSyncManager();
    m_syncManager = syncManager;
    if (syncManager) {
        m_connections << connect(syncManager, &Pxl::SyncManagerAmp2::xoverPresetInfoListChanged, this,
                                 &CusConMeterWidget::rebuild);
        if (Pxa::DPreset *preset = syncManager->livePreset()) {
            m_connections << connect(preset, &Pxa::DPreset::presetChanged, this, &CusConMeterWidget::rebuild);
            m_connections << connect(preset, &Pxa::DPreset::valueChanged, this,
                                     &CusConMeterWidget::onPresetValueChanged);
        }
    }
    rebuild();
}

// Active means that the channel address is set, the manager has a live preset and the address
// exists in it. When inactive, the widget is only disabled: meters and spacer stay as they were,
// and setLevels() ignores data.
void CusConMeterWidget::rebuild()
{
    Pxa::DPreset *preset = m_syncManager ? m_syncManager->livePreset() : nullptr;
    m_active = !m_channelAddress.isEmpty() && preset && preset->exists(m_channelAddress);
    setEnabled(m_active);
    if (!m_active)
        return;

    QMap<int, Pxa::TIAddr> outputs;
    try {
        outputs = Pxl::outputAddrsByComponentChannel(*preset, m_channelAddress);
    } catch (const Pxa::Exception &e) {
        // After a failure the map stays empty, so the widget goes on with the main meter alone.
        qCWarning(Pxl::lcCusCon) << "Level meter cannot read the outputs of" << m_channelAddress.toString() << e.what();
    }
    // The keys are output positions and may have gaps. Keys 0 and 2 give n = 3, so output 2 stays
    // in the third row and the second meter gets an empty address.
    const int n = outputs.isEmpty() ? 0 : outputs.lastKey() + 1;

    // Existing meters are reused; only the surplus is deleted or the shortfall created.
    while (m_outputMeters.size() > n)
        delete m_outputMeters.takeLast().first;
    while (m_outputMeters.size() < n) {
        auto *meter = new LevelMeter(this);
        meter->setObjectName(QStringLiteral("outputMeter"));
        meter->setOrientation(Qt::Horizontal);
        meter->setRange(MeterFloor, MeterTop);
        meter->setCornerRadius(cornerRadius());
        meter->setLevel(MeterFloor);
        // A child created after its parent became visible stays hidden until it is shown
        // explicitly.
        meter->show();
        m_outputMeters.append(qMakePair(meter, Pxa::TIAddr()));
    }
    for (int i = 0; i < n; ++i) {
        m_outputMeters[i].first->setWidth(PxaGui::px(m_widthOutMeter));
        m_outputMeters[i].second = outputs.value(i);
    }

    // With the default sizes, a scale factor of 1 and two outputs: 22 + 3 + 2 * (1 + 6) = 39
    // pixels.
    int height = PxaGui::px(m_widthMainMeter);
    if (n > 0)
        height += PxaGui::px(m_spacingMain) + n * PxaGui::px(m_spacingOuts + m_widthOutMeter);
    m_spacer->changeSize(0, height, QSizePolicy::Minimum, QSizePolicy::Fixed);
    // Changing a spacer's size doesn't notify its layout, which would otherwise keep using the old
    // height.
    m_layout->invalidate();
    relayout();
    applyMuteColours();
}

// Aligns the meters with the scale's line, not with its widget, whose ends leave room for the
// outer labels; startDist and endDist are those margins. Reads the scale's current geometry, so it
// has to run again whenever the scale moves or resizes.
void CusConMeterWidget::relayout()
{
    int startDist = 0;
    int endDist = 0;
    m_scale->getBorderDistHint(startDist, endDist);
    const int x = m_scale->mapTo(this, QPoint(startDist, 0)).x();
    const int width = m_scale->width() + 1 - startDist - endDist;
    const int y0 = m_scale->geometry().bottom() + 1;
    m_mainMeter->setGeometry(x, y0, width, PxaGui::px(m_widthMainMeter));
    for (int i = 0; i < m_outputMeters.size(); ++i) {
        // With the default sizes and a scale factor of 1, output 0 starts 22 + 3 = 25 pixels below
        // y0 and output 1 at 25 + 7 = 32.
        const int y = y0 + PxaGui::px(m_widthMainMeter + m_spacingMain + i * (m_widthOutMeter + m_spacingOuts));
        m_outputMeters.at(i).first->setGeometry(x, y, width, PxaGui::px(m_widthOutMeter));
    }
}

// The main meter follows the input mute; an output meter looks muted if its output is either
// silenced or muted. If the state can't be read, the meters keep their previous colours.
void CusConMeterWidget::applyMuteColours()
{
    Pxa::DPreset *preset = m_syncManager ? m_syncManager->livePreset() : nullptr;
    if (!m_active || !preset)
        return;
    Pxl::ChannelMuteSoloState state;
    try {
        state = Pxl::channelMuteSoloState(*preset, m_channelAddress);
    } catch (const Pxa::Exception &e) {
        qCWarning(Pxl::lcCusCon) << "Level meter cannot read the mute state of" << m_channelAddress.toString()
                                 << e.what();
        return;
    }
    PxaGui::applyGlobalMeterColours(m_mainMeter, state.inputMuted);
    for (int i = 0; i < m_outputMeters.size(); ++i)
        PxaGui::applyGlobalMeterColours(m_outputMeters.at(i).first,
                                        state.outputSilenced.value(i) || state.outputMuted.value(i));
}

// Only the last tag is compared, so a mute or solo change anywhere in the preset recomputes the
// colours: a solo on another channel may affect this one too.
void CusConMeterWidget::onPresetValueChanged(const Pxa::TIAddr &address)
{
    const QString tag = address.lastTag();
    if (tag == QLatin1String("mute") || tag == QLatin1String("solo"))
        applyMuteColours();
}

// Feeds the main meter from firstValues and the output meters from secondValues. A vector of
// unexpected length or a missing output shows the empty level, so no stale reading remains.
void CusConMeterWidget::setLevels(const QVector<float> &firstValues, const QVector<float> &secondValues,
                                  const Pxa::MonitoringData &monitoringData)
{
    if (!m_active)
        return;
    if (firstValues.size() == InputMeterCount)
        m_mainMeter->setLevel(Pxl::sumOfLevelsDb(firstValues, monitoringData, m_channelAddress));
    else
        m_mainMeter->setLevel(m_mainMeter->emptyLevel());
    for (const auto &entry : qAsConst(m_outputMeters)) {
        const Pxa::TIAddr &address = entry.second;
        // The index of the address's last element selects the value; -1 marks a position without
        // an output.
        const int channel = address.isEmpty() ? -1 : address.at(address.size() - 1).index;
        if (channel >= 0 && channel < secondValues.size())
            entry.first->setLevel(20.0 * std::log10(double(secondValues.at(channel))));
        else
            entry.first->setLevel(entry.first->emptyLevel());
    }
}

// Only observes: the event is passed on, so the scale still handles it itself.
bool CusConMeterWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scale && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        relayout();
    return QWidget::eventFilter(watched, event);
}
