/*
 * Draws the bar under a channel from flags and texts that the setters store; the refresh methods
 * then derive visibility, preset text and urgency from them. Monitoring data comes in through
 * updateSignal(), which needs the address from setChannel() to find the channel's input type. The
 * output buttons and the speaker preset sit outside the layout, so placeOutputButtons() has to
 * follow setOutputLabels() and any shift of the meters. Clicks leave as signals, and nothing here
 * alters a device setting itself.
 */
#include "controller/footer/channelfooterwidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include "common/indicators/ledindicator.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/utils/guiutils.h"
#include "common/utils/uiscaler.h"
#include "pxa/deviceinterface/monitoringdata.h"
#include "pxl/routing/channeltexts.h"

namespace TarnixCon {

namespace {

// The input type that stands for no input.
constexpr int InputTypeOff = 16;

// The signal state of an input and of a channel's inputs together.
enum SignalState { NoSignal = 0, Signal = 1, Limit = 2, Unknown = 3 };

int rowHeight()
{
    return PxaGui::px(24) - 2;
}

} // namespace

ChannelFooterWidget::ChannelFooterWidget(QWidget *parent)
    : QFrame(parent)
{
    const int h = rowHeight();

    m_inLabel = new QLabel(tr("IN"), this);
    m_inLabel->setObjectName(QStringLiteral("inLabel"));
    m_inLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_inLabel->setFixedHeight(h);

    m_signalLamp = new LedIndicator(this);
    m_signalLamp->setObjectName(QStringLiteral("signalLamp"));
    const QSize lampSize = PxaGui::UiScaler::size(QSize(8, 8));
    m_signalLamp->setLedSize(lampSize);
    m_signalLamp->setMinimumSize(lampSize);

    m_signalLabel = new QLabel(QStringLiteral("No Sound"), this);
    m_signalLabel->setObjectName(QStringLiteral("signalLabel"));
    m_signalLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The fixed width keeps the input button from moving each time the text changes between a
    // level and a message.
    m_signalLabel->setFixedSize(fontMetrics().horizontalAdvance(tr("No sound")), h);

    m_inputButton = new QPushButton(this);
    m_inputButton->setObjectName(QStringLiteral("inputButton"));
    m_inputButton->setProperty("ver4_style", QStringLiteral("text"));
    m_inputButton->setFixedHeight(h);

    m_speakerPresetLabel = new QLabel(tr("Speaker preset"), this);
    m_speakerPresetLabel->setObjectName(QStringLiteral("speakerPresetLabel"));
    m_speakerPresetButton = new QPushButton(this);
    m_speakerPresetButton->setObjectName(QStringLiteral("speakerPresetButton"));
    m_speakerPresetButton->setProperty("ver4_style", QStringLiteral("text"));

    // The speaker preset label and button are left out on purpose: placeOutputButtons() sets their
    // geometry, which a layout would overwrite.
    m_layout = new QHBoxLayout(this);
    m_layout->addWidget(m_inLabel);
    m_layout->addSpacing(PxaGui::px(2));
    m_layout->addWidget(m_signalLamp);
    m_layout->addWidget(m_signalLabel);
    m_layout->addSpacing(PxaGui::px(5));
    m_layout->addWidget(m_inputButton);
    m_layout->addStretch();
    m_layout->setSpacing(PxaGui::px(2));
    m_layout->setContentsMargins(PxaGui::px(5), 0, 0, 0);

    connect(m_inputButton, &QPushButton::clicked, this, &ChannelFooterWidget::inputSettingsRequested);
    // The lambda reads the address at the time of the click, so a later setChannel() needs no new
    // connection.
    connect(m_speakerPresetButton, &QPushButton::clicked, this,
            [this]() { emit changeSpeakerPresetRequested(m_channelAddress); });

    refreshVisibility();
}

void ChannelFooterWidget::setChannel(const Pxa::TIAddr &channelAddress, bool detailed)
{
    m_channelAddress = channelAddress;
    m_detailed = detailed;
    refreshVisibility();
}

void ChannelFooterWidget::setSelectInput(bool selectInput)
{
    m_selectInput = selectInput;
    m_inLabel->setText(selectInput ? tr("SELECT INPUT") : tr("IN"));
    refreshVisibility();
    refreshUrgency();
}

void ChannelFooterWidget::setSpeakerPresetMissing(bool missing)
{
    m_speakerPresetMissing = missing;
    refreshVisibility();
    refreshSpeakerPresetText();
    refreshUrgency();
}

void ChannelFooterWidget::setSpeakerPresetName(const QString &name)
{
    m_speakerPresetName = name;
    refreshSpeakerPresetText();
}

void ChannelFooterWidget::setInputText(const QString &text)
{
    m_inputButton->setText(text);
}

void ChannelFooterWidget::updateSignal(const Pxa::MonitoringData &data, double levelDb, bool muted)
{
    const GlobalStyleParams *style = GlobalStyleParams::instance();
    // Muting wins over the monitoring data, which is not even read in this case.
    if (muted) {
        if (style)
            m_signalLamp->setColorImmediately(style->meterBackground());
        m_signalLabel->setText(tr("Muted"));
        return;
    }
    // The last element of the address carries the channel number: /device/input[2] gives 2.
    // Without a channel the type is taken as off, so block6Byte() is never asked for position -1.
    const int channel = m_channelAddress.isEmpty() ? -1 : m_channelAddress.at(m_channelAddress.size() - 1).index;
    const int inputType = channel < 0 ? InputTypeOff : data.block6Byte(channel);
    // The strongest state among the physical inputs wins: Limit, then Signal, then NoSignal. For a
    // pair reporting NoSignal and Signal the result is Signal, in either order. Unknown remains
    // only if no position reports one of the three known states, or if there are no positions.
    int combined = Unknown;
    for (int p : Pxl::physicalInputPositions(inputType)) {
        switch (data.block6Status(p)) {
        case Limit:
            combined = Limit;
            break;
        case Signal:
            if (combined != Limit)
                combined = Signal;
            break;
        case NoSignal:
            if (combined == Unknown)
                combined = NoSignal;
            break;
        default:
            break;
        }
    }
    // The number is padded with spaces to five characters, so -7.5 and -12.5 take up the same
    // count of characters.
    const QString levelText = tr("%1 dB").arg(levelDb, 5, 'f', 1, QLatin1Char(' '));
    QColor lamp = style ? style->meterBackground() : QColor();
    switch (combined) {
    case NoSignal:
        m_signalLabel->setText(tr("No sound"));
        break;
    case Signal:
        m_signalLabel->setText(levelText);
        if (style)
            lamp = style->meterLevelLow();
        break;
    case Limit:
        m_signalLabel->setText(levelText);
        if (style)
            lamp = style->meterLevelLimit();
        break;
    default:
        m_signalLabel->setText(tr("?"));
        break;
    }
    if (style)
        m_signalLamp->setColorImmediately(lamp);
}

void ChannelFooterWidget::setOutputLabels(const QStringList &labels)
{
    // deleteLater() waits for the event loop, so a button whose own click led to this call is not
    // destroyed while it is still emitting. The list is cleared at once and holds no pointer to a
    // dying button.
    for (QPushButton *button : qAsConst(m_outputButtons))
        button->deleteLater();
    m_outputButtons.clear();
    for (const QString &text : labels) {
        auto *button = new QPushButton(text, this);
        button->setObjectName(QStringLiteral("outputButton"));
        button->setProperty("ver4_style", QStringLiteral("text"));
        button->setProperty("alignCentre", true);
        connect(button, &QPushButton::clicked, this, &ChannelFooterWidget::outputSettingsRequested);
        m_outputButtons.append(button);
        // A child created after its parent has been shown stays hidden until it is shown
        // explicitly.
        button->show();
    }
}

void ChannelFooterWidget::placeOutputButtons(const QList<int> &globalXs)
{
    if (m_outputButtons.isEmpty())
        return;
    const int w = PxaGui::px(41);
    // Surplus positions are ignored, and buttons without a position keep the geometry they had.
    const int n = qMin(m_outputButtons.size(), globalXs.size());
    for (int i = 0; i < n; ++i) {
        // The meters live in other widgets, so their positions arrive in global coordinates and
        // are mapped into this bar.
        const int x = mapFromGlobal(QPoint(globalXs.at(i), 0)).x();
        m_outputButtons.at(i)->setGeometry(x, -1, w, height());
        // The speaker preset ends where the first output button begins. With x = 500 and an
        // average character width of 7, c is 336: the button spans 164 to 500 and the label ends a
        // small gap before 164.
        if (i == 0) {
            const int c = 48 * fontMetrics().averageCharWidth();
            m_speakerPresetButton->setGeometry(x - c, -1, c, height());
            const int labelWidth = m_speakerPresetLabel->sizeHint().width();
            m_speakerPresetLabel->setGeometry(x - c - labelWidth - PxaGui::px(2), -1, labelWidth, height());
        }
    }
}

void ChannelFooterWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the bar does not count as a click. A missing speaker preset is handled
    // before a missing input, so with both flags set the first click asks for the preset.
    if (rect().contains(event->pos())) {
        if (m_speakerPresetMissing) {
            event->accept();
            emit changeSpeakerPresetRequested(m_channelAddress);
            return;
        }
        if (m_selectInput) {
            event->accept();
            emit inputSettingsRequested();
            return;
        }
    }
    QFrame::mouseReleaseEvent(event);
}

void ChannelFooterWidget::refreshVisibility()
{
    // While an input still has to be selected the whole bar acts as the button for it, so the
    // input button gives way. The signal display also yields to a missing preset.
    m_inputButton->setVisible(m_detailed && !m_selectInput);
    const bool signalShown = !m_selectInput && !m_speakerPresetMissing;
    m_signalLamp->setVisible(signalShown);
    m_signalLabel->setVisible(signalShown);
    m_speakerPresetLabel->setVisible(m_detailed);
    m_speakerPresetButton->setVisible(m_detailed);
}

void ChannelFooterWidget::refreshSpeakerPresetText()
{
    m_speakerPresetButton->setText(m_speakerPresetMissing ? tr("MISSING") : m_speakerPresetName);
}

void ChannelFooterWidget::refreshUrgency()
{
    // Either condition is enough, so both setters must end here; clearing one flag leaves the bar
    // urgent while the other is set.
    PxaGui::setBoolStyleProperty(this, "isUrgent", m_speakerPresetMissing || m_selectInput);
}

} // namespace TarnixCon
