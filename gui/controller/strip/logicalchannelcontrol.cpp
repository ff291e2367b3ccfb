/*
 * Builds the strip of one channel and keeps it in step with the preset tree. Gain and phase
 * inversion are bound to preset values through the connector. The head, the way labels, the input
 * type, the speaker preset and the mute state are derived by update methods, which
 * onPresetValueChanged picks by the address that changed; refresh brings the whole strip up to
 * date. Monitoring data is passed through to the meters and the footer. The channel address is
 * fixed at construction, and methods that read the channel first check that it still exists.
 */
#include "controller/strip/logicalchannelcontrol.h"

#include <QDoubleSpinBox>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <qwt_scale_widget.h>

#include <cmath>

#include "common/core/logcategories.h"
#include "common/editors/uipresetconnector.h"
#include "common/inputs/fancyslider.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/utils/guiutils.h"
#include "common/utils/uiscaler.h"
#include "pxl/sync/devicexoverpresets.h"
#include "controller/actions/actionmanager.h"
#include "controller/cusconn/pccusconconnector.h"
#include "controller/footer/channelfooterwidget.h"
#include "controller/outputgrid/outputmetergridwidget.h"
#include "controller/views/decibelscaledraw.h"
#include "pxa/preset/dpreset.h"
#include "pxa/presetlist/xoverpresetinfoprovider.h"
#include "pxa/tree/treeerrors.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/routing/channeltexts.h"
#include "pxl/routing/xoverpresetinfofrompreset.h"
#include "pxl/sync/presetprovidersma2.h"
#include "pxl/sync/syncmanageramp2.h"

namespace TarnixCon {

namespace {

const QString GainTag = QStringLiteral("gain");
const QString SpeakerPresetRefTag = QStringLiteral("speaker-preset-ref");


void setStyleClass(QWidget *widget, const char *styleClass)
{
    // The class is stored as a dynamic property for style sheets to select on. Qt does not restyle
    // a widget by itself when such a property changes after it has been polished, so this suits
    // set-up and not later changes.
    widget->setProperty("ver4_style", QString::fromLatin1(styleClass));
}

} // namespace

// The preset must not be null, as its gain range is read here. The cusConConnector and the action
// manager may be null; the strip then goes without the registrations or the menu actions.
LogicalChannelControl::LogicalChannelControl(Pxa::DPreset *preset, Pxl::SyncManagerAmp2 *syncManager,
                                             const Pxa::TIAddr &channelAddress, PcCusConConnector *cusConConnector,
                                             ActionManager *actionManager, QWidget *parent)
    : QWidget(parent)
    , m_preset(preset)
    , m_channelAddress(channelAddress)
    , m_syncManager(syncManager)
    , m_cusConConnector(cusConConnector)
    , m_deviceSpeakerPresets(std::make_unique<Pxl::DeviceXoverPresets>(syncManager))
{
    // The form comes first, because all that follows works on its widgets.
    buildForm();
    m_connector = new UiPresetConnector(preset, this);

    // Gain scale: majors every 10 dB from the minimum, one medium tick between
    // majors and three minor ticks between medium ticks.
    const QPair<double, double> gainRange = preset->valueRange(channelAddress.child(GainTag));
    m_gainScale->setScaleDraw(new PxaGui::DecibelScaleDraw(true, QColor(170, 170, 170)));
    m_gainScale->setScaleDiv(makeLinearScaleDiv(gainRange.first, gainRange.second, 10.0, 1, 3));
    m_gainScale->setBorderDist(PxaGui::px(12), PxaGui::px(12));
    m_gainScale->setMargin(0);

    m_gainSlider->setSumIndicatorVisible(true);
    if (GlobalStyleParams *style = GlobalStyleParams::instance()) {
        m_muteButton->setIcon(style->speakerIcon());
        // The icon set has no polarity symbol; the exchange arrows stand for it.
        m_phaseInvertButton->setIcon(style->icon(QStringLiteral("exchange32")));
    }

    // The addresses given to connectWidget are bare tags relative to this base, so "gain" means
    // the same node whose range set up the scale.
    m_connector->setBaseAddress(channelAddress);
    // The fixed size replaces the minimum width of 38 that buildForm gave both buttons.
    m_muteButton->setFixedSize(PxaGui::UiScaler::size(QSize(21, 21)));
    m_phaseInvertButton->setFixedSize(PxaGui::UiScaler::size(QSize(21, 21)));

    // The box and the slider are bound to the same value. The mute button is not bound at all: it
    // stands for the mutes of several outputs, which updateMuteState reads and onMuteClicked
    // writes.
    m_connector->connectWidget(m_gainBox, Pxa::TIAddr{GainTag});
    m_connector->connectWidget(m_gainSlider, Pxa::TIAddr{GainTag});
    m_connector->connectWidget(m_phaseInvertButton, Pxa::TIAddr{"phase-inversion"});

    if (m_cusConConnector) {
        m_cusConConnector->registerGainSlider(m_gainSlider, channelAddress);
        m_cusConConnector->registerMuteWidget(m_muteButton, channelAddress);
    }

    // With this policy Qt builds the context menu from the actions added to the head frame.
    m_headFrame->setContextMenuPolicy(Qt::ActionsContextMenu);
    if (actionManager)
        m_headFrame->addActions(actionManager->menuActions(channelAddress));

    m_footer->setChannel(channelAddress, false);
    m_footer->setFixedHeight(PxaGui::px(24));

    // The slider moves in tenths of a dB.
    m_connector->setConverters(
        m_gainSlider, [](const QVariant &value) { return QVariant(value.toInt() / 10.0); },
        [](const QVariant &value) { return QVariant(int(std::trunc(value.toDouble() * 10.0))); });
    m_connector->connectRange(m_gainBox);
    m_connector->connectRange(m_gainSlider);

    m_meterGrid->setContext(preset, channelAddress, m_footer, false);

    // The signal covers the whole preset, so the slot has to sort out which changes concern this
    // strip.
    connect(preset, &Pxa::DPreset::valueChanged, this, &LogicalChannelControl::onPresetValueChanged);
    connect(m_footer, &ChannelFooterWidget::inputSettingsRequested, this,
            &LogicalChannelControl::inputSettingsRequested);
    connect(m_footer, &ChannelFooterWidget::outputSettingsRequested, this,
            &LogicalChannelControl::outputSettingsRequested);
    connect(m_footer, &ChannelFooterWidget::changeSpeakerPresetRequested, this,
            &LogicalChannelControl::changeSpeakerPresetRequested);
    // Uses clicked and not toggled, because clicked is not emitted by setChecked. Thus
    // updateMuteState can set the button without writing mutes back to the outputs.
    connect(m_muteButton, &QPushButton::clicked, this, &LogicalChannelControl::onMuteClicked);

    // Loads the bound widgets. The head's texts and the mute state are not set here; they come
    // with refresh or a matching value change.
    m_connector->updateAll();
}

LogicalChannelControl::~LogicalChannelControl() = default;

// Lays out head, body and footer from top to bottom, the body taking the spare height. In the
// body's grid, columns 0 and 1 hold the gain controls and the buttons, and column 2 holds the
// meters across all six rows. Row 3, where the slider starts, is the one that stretches.
void LogicalChannelControl::buildForm()
{
    resize(205, 551);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    m_headFrame = new QFrame(this);
    m_headFrame->setObjectName(QStringLiteral("headFrame"));
    m_headFrame->setFrameShape(QFrame::NoFrame);
    setStyleClass(m_headFrame, "lc_header");
    auto *headLayout = new QHBoxLayout(m_headFrame);
    m_letterLabel = new QLabel(m_headFrame);
    m_letterLabel->setObjectName(QStringLiteral("letterLabel"));
    QFont bold = m_letterLabel->font();
    bold.setBold(true);
    bold.setWeight(75);
    m_letterLabel->setFont(bold);
    m_nameLabel = new QLabel(m_headFrame);
    m_nameLabel->setObjectName(QStringLiteral("nameLabel"));
    // The channel's name is the user's text, drawn as it was typed.
    m_nameLabel->setTextFormat(Qt::PlainText);
    headLayout->addWidget(m_letterLabel);
    headLayout->addWidget(m_nameLabel, 1);

    m_bodyFrame = new QFrame(this);
    m_bodyFrame->setObjectName(QStringLiteral("bodyFrame"));
    setStyleClass(m_bodyFrame, "lc_body");
    auto *bodyLayout = new QVBoxLayout(m_bodyFrame);
    m_gridLayout = new QGridLayout;
    m_gridLayout->setObjectName(QStringLiteral("gridLayout"));
    m_gridLayout->setHorizontalSpacing(0);
    bodyLayout->addLayout(m_gridLayout);

    m_gainLabel = new QLabel(tr("Gain (dB)"), m_bodyFrame);
    m_gainLabel->setObjectName(QStringLiteral("label"));
    setStyleClass(m_gainLabel, "secondary");
    m_gridLayout->addWidget(m_gainLabel, 0, 0, 2, 1);

    m_meterGrid = new OutputMeterGridWidget(m_bodyFrame);
    m_meterGrid->setObjectName(QStringLiteral("meterGrid"));
    m_meterGrid->setMinimumSize(15, 0);
    m_gridLayout->addWidget(m_meterGrid, 0, 2, 6, 1);

    m_gainBox = new QDoubleSpinBox(m_bodyFrame);
    m_gainBox->setObjectName(QStringLiteral("gainBox"));
    m_gainBox->setDecimals(1);
    m_gainBox->setSingleStep(0.1);
    // Without keyboard tracking a typed number is reported when editing ends, so half-typed values
    // do not reach the preset.
    m_gainBox->setKeyboardTracking(false);
    m_gridLayout->addWidget(m_gainBox, 2, 0);
    // The width of 40 is provisional; showEvent fits it to the slider.
    m_gainBoxSpacer = new QSpacerItem(40, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
    m_gridLayout->addItem(m_gainBoxSpacer, 2, 1);

    auto *sliderLayout = new QHBoxLayout;
    sliderLayout->setObjectName(QStringLiteral("sliderLayout"));
    sliderLayout->setSpacing(0);
    sliderLayout->addStretch();
    m_gainScale = new QwtScaleWidget(QwtScaleDraw::LeftScale, m_bodyFrame);
    m_gainScale->setObjectName(QStringLiteral("gainScale"));
    sliderLayout->addWidget(m_gainScale);
    m_gainSlider = new PxaGui::FancySlider(Qt::Vertical, m_bodyFrame);
    m_gainSlider->setObjectName(QStringLiteral("gainSlider"));
    // The slider holds whole tenths of a dB: -800 to 200 stands for -80.0 to 20.0 dB, and a page
    // step of 10 is 1 dB. The converters set in the constructor bridge the two units: position
    // -125 becomes -12.5 dB, and a stored -6.37 dB becomes -63, since the fraction is cut towards
    // zero.
    m_gainSlider->setRange(-800, 200);
    m_gainSlider->setPageStep(10);
    m_gainSlider->setFocusPolicy(Qt::WheelFocus);
    sliderLayout->addWidget(m_gainSlider);
    m_gridLayout->addLayout(sliderLayout, 3, 0, 2, 2);

    auto *actionButtonLayout = new QHBoxLayout;
    actionButtonLayout->setObjectName(QStringLiteral("actionButtonLayout"));
    actionButtonLayout->setSpacing(PxaGui::px(2));
    actionButtonLayout->addItem(new QSpacerItem(PxaGui::px(21), 0, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_muteButton = new QPushButton(m_bodyFrame);
    m_muteButton->setObjectName(QStringLiteral("muteButton"));
    m_muteButton->setCheckable(true);
    m_muteButton->setMinimumWidth(38);
    setStyleClass(m_muteButton, "mute");
    m_phaseInvertButton = new QPushButton(m_bodyFrame);
    m_phaseInvertButton->setObjectName(QStringLiteral("phaseInvertButton"));
    m_phaseInvertButton->setCheckable(true);
    m_phaseInvertButton->setMinimumWidth(38);
    setStyleClass(m_phaseInvertButton, "action");
    actionButtonLayout->addWidget(m_muteButton);
    actionButtonLayout->addWidget(m_phaseInvertButton);
    m_gridLayout->addLayout(actionButtonLayout, 5, 0);
    m_gridLayout->setRowStretch(3, 1);

    m_footer = new ChannelFooterWidget(this);
    m_footer->setObjectName(QStringLiteral("chanFooter"));
    setStyleClass(m_footer, "lc_footer");
    m_footer->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_footer->setMinimumHeight(30);

    layout->addWidget(m_headFrame);
    layout->addWidget(m_bodyFrame, 1);
    layout->addWidget(m_footer);
}

// The channel can vanish from the preset while the strip lives on, so this is asked anew at each
// use. A null preset counts as no channel.
bool LogicalChannelControl::channelExists() const
{
    return m_preset && m_preset->exists(m_channelAddress);
}

// The reference is valid as long as the strip, which owns the provider from construction on.
const Pxa::XoverPresetInfoProvider &LogicalChannelControl::deviceSpeakerPresets() const
{
    return *m_deviceSpeakerPresets;
}

// The meters are rebuilt first and the mute state comes last, so that the new meters receive their
// external mutes. An input type out of range throws from updateInputType to the caller, leaving
// the bound widgets and the mute state not yet refreshed.
void LogicalChannelControl::refresh(const Pxa::XoverPresetInfoProvider &infoProvider)
{
    if (!channelExists())
        return;
    m_meterGrid->rebuild(infoProvider);
    updateHeader();
    updateInputType();
    m_connector->updateAll();
    updateMuteState();
}

void LogicalChannelControl::updateMonitoring(const Pxa::MonitoringData &data, double inputLevelDb)
{
    m_meterGrid->updateMonitoring(data);
    // The existence check comes first so that the value of a missing node is not read; a missing
    // channel counts as not muted.
    const bool muted = channelExists() && m_preset->value(m_channelAddress.child(QStringLiteral("mute"))).toBool();
    m_footer->updateSignal(data, inputLevelDb, muted);
}

// Colour, name and input type must match this channel's own address. The other cases go by tag
// alone, because the nodes may lie at an output and not below the channel; a change at another
// channel thus also triggers a recalculation here, which just yields the same result.
void LogicalChannelControl::onPresetValueChanged(const Pxa::TIAddr &address)
{
    const QString tag = address.lastTag();
    if (address == m_channelAddress.child(QStringLiteral("colour"))
        || address == m_channelAddress.child(QStringLiteral("name"))) {
        updateHeader();
    } else if (address == m_channelAddress.child(QStringLiteral("inputtype"))) {
        // The exception is logged here because it must not leave a slot and travel through Qt's
        // signal code.
        try {
            updateInputType();
        } catch (const std::exception &e) {
            qCWarning(PxaGui::lcController).noquote() << m_channelAddress.toString() << e.what();
        }
    } else if (tag == QLatin1String("input-ref") || tag == QLatin1String("speaker-component-channel-id")) {
        updateWayLabels();
        // The letters of the header follow the outputs too.
        updateHeader();
    } else if (tag == QLatin1String("mute") || tag == QLatin1String("solo")) {
        updateMuteState();
    } else if (address.containsTag(SpeakerPresetRefTag)) {
        // A change anywhere at or below the speaker preset reference counts, not just one of the
        // reference itself.
        updateSpeakerPreset();
    }
}

void LogicalChannelControl::updateWayLabels()
{
    if (!channelExists())
        return;
    // The outputs are keyed by component channel number, which lets the meter grid match each
    // output to a way of the speaker preset.
    const QMap<int, Pxa::TIAddr> outputs = Pxl::outputAddrsByComponentChannel(*m_preset, m_channelAddress);
    m_meterGrid->updateWayLabels(Pxl::speakerPresetInfo(*m_preset, m_channelAddress, deviceSpeakerPresets()),
                                 outputs);
}

void LogicalChannelControl::updateHeader()
{
    if (!channelExists())
        return;
    m_letterLabel->setText(Pxl::outputLabelsForInput(*m_preset, m_channelAddress));
    m_nameLabel->setText(m_preset->value(m_channelAddress.child(QStringLiteral("name"))).toString());
    const QVariant stored = m_preset->value(m_channelAddress.child(QStringLiteral("colour")));
    // A stored value that cannot be read as a colour leaves an invalid QColor, which gives a black
    // head with white text.
    const QColor colour = stored.canConvert<QColor>() ? stored.value<QColor>() : QColor();
    // A weighted brightness picks the readable text colour. Yellow (255, 255, 0) gives 76.5 + 153
    // = 229.5, above 150, so the text is black; pure blue gives about 28, so it is white.
    const double brightness = 0.3 * colour.red() + 0.6 * colour.green() + 0.11 * colour.blue();
    const QColor text = brightness > 150.0 ? QColor(Qt::black) : QColor(Qt::white);
    // The rules have no selector, so they also reach the two labels inside the head.
    m_headFrame->setStyleSheet(QStringLiteral("\n\t\t\tbackground: %1;\n\t\t\tcolor: %2;\n\t")
                                   .arg(colour.name(), text.name()));
}

void LogicalChannelControl::updateInputType()
{
    if (!channelExists())
        return;
    const QVariant value = m_preset->value(m_channelAddress.child(QStringLiteral("inputtype")));
    const int type = value.toInt();
    // Thrown before the footer is touched, so a bad value leaves the previous input display in
    // place.
    if (type > 25)
        throw Pxa::TreeItemDataOutOfRange(type, QStringLiteral("inputtype"));
    m_footer->setSelectInput(Pxl::inputNeedsSelection(type, Pxl::limitsInputSources(m_syncManager.data())));
    updateSpeakerPreset();
}

void LogicalChannelControl::updateSpeakerPreset()
{
    if (!channelExists())
        return;
    const Pxa::TIAddr ref = m_channelAddress.child(SpeakerPresetRefTag);
    // The reference alone is not enough: the preset information found for it must also list at
    // least one channel category. Otherwise the footer reports the speaker preset as missing.
    const bool found = m_preset->exists(ref)
        && !Pxl::speakerPresetInfo(*m_preset, m_channelAddress, deviceSpeakerPresets()).channelCategories.isEmpty();
    m_footer->setSpeakerPresetMissing(!found);
}

void LogicalChannelControl::updateMuteState()
{
    // While onMuteClicked is writing, the outputs are only partly changed, so the update waits for
    // its final call.
    if (!channelExists() || m_updatingMute)
        return;
    const Pxl::ChannelMuteSoloState state = Pxl::channelMuteSoloState(*m_preset, m_channelAddress);
    // The button is checked only if no output is left unmuted: bytes 1 and 0 leave it unchecked.
    // If the channel is silenced all the same, "extMute" marks that the cause is not a full set of
    // its own mutes.
    const bool allMuted = Pxl::hasNoZeroByte(state.outputMuted);
    PxaGui::setBoolStyleProperty(m_muteButton, "extMute", state.silenced && !allMuted);
    m_muteButton->setChecked(allMuted);
    m_meterGrid->setExternalMutes(state.outputSilenced);
}

void LogicalChannelControl::onMuteClicked(bool checked)
{
    if (!channelExists())
        return;
    {
        // Each write can signal a change that leads back to updateMuteState. With two outputs, the
        // first write would show one muted and one not, and the button would flip back midway.
        m_updatingMute = true;
        const QMap<int, Pxa::TIAddr> outputs = Pxl::outputAddrsByComponentChannel(*m_preset, m_channelAddress);
        try {
            for (const Pxa::TIAddr &output : outputs)
                m_preset->setValue(output.child(QStringLiteral("mute")), checked);
        } catch (...) {
            // The flag must be cleared on failure too, or updateMuteState would return early from
            // then on.
            m_updatingMute = false;
            throw;
        }
        m_updatingMute = false;
    }
    // Runs after the flag is cleared and shows what the preset now holds, which may differ from
    // the click.
    updateMuteState();
}

void LogicalChannelControl::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The head is a direct child, so its geometry and the event position are in the same
    // coordinates.
    if (m_headFrame->geometry().contains(event->pos()))
        emit openTabRequested(m_channelAddress);
}

void LogicalChannelControl::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Keeps as much room beside the gain box as the slider has to the right of its groove. This is
    // measured at each showing, and a negative result counts as zero.
    const int width = qMax(0, m_gainSlider->spaceRightOfGroove());
    m_gainBoxSpacer->changeSize(width, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
    // A layout does not notice changeSize on a spacer by itself, so it has to be told to
    // recalculate.
    m_gridLayout->invalidate();
}

} // namespace TarnixCon
