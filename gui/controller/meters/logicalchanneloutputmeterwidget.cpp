/*
 * Shows the level and limiter record of one output on three meters and two lamps, laid over the
 * axes of an attached scale widget. updateMonitoring() picks the output's data by the index in
 * m_outputAddress and passes it to showLevels(), which converts factors to decibels and colours
 * the lamps. Geometry takes a separate path: eventFilter() watches the scale widget and relayout()
 * takes the positions from its axes. The meters' colours depend on m_muted, while the lamps depend
 * on the enabled state, which follows the address.
 */
#include "controller/meters/logicalchanneloutputmeterwidget.h"

#include <QEvent>
#include <QLabel>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <qwt_scale_widget.h>

#include "common/indicators/ledindicator.h"
#include "common/meters/levelmeter.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/utils/guiutils.h"
#include "common/utils/uiscaler.h"
#include "controller/meters/logicalchanneloutputmeterscalewidget.h"
#include "pxa/deviceinterface/monitoringdata.h"

namespace TarnixCon {

namespace {

// Limiters that reduce by less than this factor leave their lamp dark.
constexpr float LampThreshold = 0.99f;

// Reads a little-endian 32-bit float at any offset. Copying with memcpy avoids unaligned access,
// and the byte order is settled on the integer before its bits are taken as a float. The caller
// has to make sure that four bytes are there.
float floatAt(const QByteArray &bytes, int offset)
{
    quint32 raw;
    std::memcpy(&raw, bytes.constData() + offset, 4);
    raw = qFromLittleEndian(raw);
    float value;
    std::memcpy(&value, &raw, 4);
    return value;
}

LevelMeter *makeMeter(const QString &name, const QString &toolTip, QWidget *parent)
{
    auto *meter = new LevelMeter(parent);
    meter->setObjectName(name);
    meter->setToolTip(toolTip);
    if (const GlobalStyleParams *style = GlobalStyleParams::instance())
        meter->setCornerRadius(PxaGui::px(style->defaultCornerRadius()));
    return meter;
}

LedIndicator *makeLamp(const QString &name, QWidget *parent)
{
    auto *lamp = new LedIndicator(parent);
    lamp->setObjectName(name);
    lamp->setRectangle(true);
    lamp->setLedSize(PxaGui::UiScaler::size(QSize(21, 6)));
    return lamp;
}

QLabel *makeLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setProperty("ver4_style", QStringLiteral("meterlabel"));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The y position (in the meter widget) and the height of a scale's axis.
QPair<int, int> axisSpan(const QwtScaleWidget *scale, const QWidget *meterWidget)
{
    // The border distances are the parts of the scale widget above and below its axis. With a
    // height of 200 and 5 at each end, the axis starts at 5 and covers 200 - 5 - 5 + 1 = 191
    // pixels, both end pixels included.
    int start = 0;
    int end = 0;
    scale->getBorderDistHint(start, end);
    // The way through global coordinates works without the two widgets having a common parent.
    const int y = meterWidget->mapFromGlobal(scale->mapToGlobal(QPoint(0, start))).y();
    return qMakePair(y, scale->height() - start - end + 1);
}

} // namespace

LogicalChannelOutputMeterWidget::LogicalChannelOutputMeterWidget(QWidget *parent)
    : QWidget(parent)
{
    m_levelMeter = makeMeter(QStringLiteral("levelMeter"), tr("Output level"), this);
    m_levelMeter->setRange(-60.0, 0.0);

    m_gainReductionMeter = makeMeter(QStringLiteral("gainReductionMeter"), tr("Gain Reduction"), this);
    m_gainReductionMeter->setInverted(true);
    m_gainReductionMeter->setRange(-12.0, 0.0);
    m_gainReductionMeter->setContentsMargins(1, 0, 0, 0);

    m_rmsMeter = makeMeter(QStringLiteral("rmsMeter"), tr("RMS"), this);
    // 255 stands at the RMS scale's 100.
    m_rmsMeter->setRange(0.0, 255.0);
    m_rmsMeter->setPeakHold(LevelMeter::NoHold);

    m_peakLamp = makeLamp(QStringLiteral("peakLamp"), this);
    m_rmsLamp = makeLamp(QStringLiteral("rmsLamp"), this);
    m_peakLabel = makeLabel(QStringLiteral("peakLabel"), tr("PEAK"), this);
    m_rmsLabel = makeLabel(QStringLiteral("rmsLabel"), tr("RMS"), this);

    setFixedWidth(PxaGui::px(21));
    // Matches the empty output address at the start. The two calls below reach into the meters and
    // lamps, so they come after all of these have been created.
    setEnabled(false);
    applyColours();
    showLevels(0.0f, LimiterRecord());
}

// The enabled state is set before showLevels(), which reads it for the lamps. A change from one
// output to another leaves the old readings in place until the next updateMonitoring().
void LogicalChannelOutputMeterWidget::setOutputAddress(const Pxa::TIAddr &address)
{
    m_outputAddress = address;
    setEnabled(!address.isEmpty());
    if (address.isEmpty())
        showLevels(0.0f, LimiterRecord());
}

void LogicalChannelOutputMeterWidget::setMuted(bool muted)
{
    m_muted = muted;
    applyColours();
}

void LogicalChannelOutputMeterWidget::setInlineText(const QString &text)
{
    m_levelMeter->setInlineText(text);
}

// Replaces an earlier scale widget and stops watching it. The immediate relayout() is for a scale
// widget that is already shown and may send no further event. Null only detaches: the meters stay
// where they were.
void LogicalChannelOutputMeterWidget::attachScale(LogicalChannelOutputMeterScaleWidget *scaleWidget)
{
    if (m_scaleWidget)
        m_scaleWidget->removeEventFilter(this);
    m_scaleWidget = scaleWidget;
    if (scaleWidget) {
        scaleWidget->installEventFilter(this);
        relayout();
    }
}

void LogicalChannelOutputMeterWidget::updateMonitoring(const Pxa::MonitoringData &data)
{
    if (m_outputAddress.isEmpty())
        return;
    // The last tag carries the output's number, which indexes both the levels and the limiter
    // records: /device/output[2] reads entry 2 of each.
    const int i = m_outputAddress.at(m_outputAddress.size() - 1).index;
    const QVector<float> levels = data.secondValues();
    LimiterRecord record;
    if (i >= 0 && i < levels.size()) {
        // The limiter area may hold fewer records than there are levels.
        const QByteArray bytes = data.outputRecord(i);
        // A full record takes 9 bytes: two floats of 4 and one byte for the RMS value. A shorter
        // one leaves the neutral record in place, so the level still shows, without limiting.
        if (bytes.size() >= 9) {
            record.peakFactor = floatAt(bytes, 0);
            record.rmsFactor = floatAt(bytes, 4);
            record.rmsValue = quint8(bytes.at(8));
        }
    }
    // An index outside the levels gives level 0 and the neutral record, the same picture as
    // without an output.
    showLevels(levels.value(i, 0.0f), record);
}

bool LogicalChannelOutputMeterWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scaleWidget && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        relayout();
    return QWidget::eventFilter(watched, event);
}

void LogicalChannelOutputMeterWidget::showLevels(float level, const LimiterRecord &record)
{
    // The level is a linear factor: 1.0 gives 0 dB, the top of the meter, and 0.001 gives -60 dB,
    // the bottom. The resting level 0 gives minus infinity.
    m_levelMeter->setLevel(20.0 * std::log10(double(level)));
    // Multiplying the factors adds up their reductions: 0.5 and 0.5 make 0.25, about -12 dB, the
    // far end of the meter's range. Two neutral factors make 0 dB.
    m_gainReductionMeter->setLevel(20.0f * std::log10(record.peakFactor * record.rmsFactor));
    m_rmsMeter->setLevel(record.rmsValue);
    const GlobalStyleParams *style = GlobalStyleParams::instance();
    if (!style)
        return;
    const bool enabled = isEnabled();
    // Each lamp looks at its own limiter's factor, whereas the meter shows both limiters together.
    // The threshold of 0.99 is a reduction of about 0.09 dB.
    m_peakLamp->setColorImmediately(enabled && record.peakFactor < LampThreshold ? style->meterLevelLimit()
                                                                                  : style->meterBackground());
    m_rmsLamp->setColorImmediately(enabled && record.rmsFactor < LampThreshold ? style->meterLevelLimit()
                                                                                : style->meterBackground());
}

// Leaves out the lamps, which showLevels() colours with each new reading, muted or not.
void LogicalChannelOutputMeterWidget::applyColours()
{
    PxaGui::applyGlobalMeterColours(m_levelMeter, m_muted);
    const GlobalStyleParams *style = GlobalStyleParams::instance();
    if (!style)
        return;
    if (m_muted) {
        m_gainReductionMeter->setColorScheme(style->meterLevelMuteLow(), style->meterLevelMuteMid(),
                                             style->meterLevelMuteLimit(), 0.5);
        m_rmsMeter->setColorScheme(style->meterLevelMuteLow(), style->meterLevelMuteMid(),
                                   style->meterLevelMuteLimit(), 0.5);
    } else {
        m_gainReductionMeter->setColorScheme(style->meterLevelLimiterLow(), style->meterLevelLimiterMid(),
                                             style->meterLevelLimit(), 0.5);
        m_rmsMeter->setColorScheme(style->meterLevelLow(), style->meterLevelMid(), style->meterLevelLimit(), 0.5);
    }
}

// Places the children by hand, since this widget has no layout. The meters come first because
// lamps and labels are positioned from them.
void LogicalChannelOutputMeterWidget::relayout()
{
    if (!m_scaleWidget)
        return;
    const int width = PxaGui::px(21);
    resize(width, m_scaleWidget->height());
    const auto place = [this, width](LevelMeter *meter, const QwtScaleWidget *scale) {
        const QPair<int, int> span = axisSpan(scale, this);
        meter->setGeometry(0, span.first, width, span.second);
    };
    place(m_levelMeter, m_scaleWidget->levelScale);
    place(m_gainReductionMeter, m_scaleWidget->gainReductionScale);
    place(m_rmsMeter, m_scaleWidget->rmsScale);

    const QSize lampSize = PxaGui::UiScaler::size(QSize(21, 6));
    const QSize labelSize = PxaGui::UiScaler::size(QSize(21, 15));
    // The lamp's height of 6 and a gap of 4: unscaled, a meter at y = 40 has its lamp at y = 30,
    // ending 4 above the meter. The labels start 4 below the meter's lower end.
    const int lampLift = PxaGui::px(6 + 4);
    const int labelGap = PxaGui::px(4);
    m_peakLamp->setGeometry(QRect(m_gainReductionMeter->pos() - QPoint(0, lampLift), lampSize));
    m_rmsLamp->setGeometry(QRect(m_rmsMeter->pos() - QPoint(0, lampLift), lampSize));
    m_peakLabel->setGeometry(QRect(m_gainReductionMeter->pos() + QPoint(0, labelGap + m_gainReductionMeter->height()),
                                   labelSize));
    m_rmsLabel->setGeometry(QRect(m_rmsMeter->pos() + QPoint(0, labelGap + m_rmsMeter->height()), labelSize));
}

} // namespace TarnixCon
