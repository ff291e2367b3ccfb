/*
 * Builds and runs the page of one logical channel, from its name, gain and mute to its EQ, delay
 * and meters. The constructor creates the widgets, binds them to values below the channel address
 * and connects the signals before the first refresh. Afterwards the preset's change signals drive
 * the page: a single value updates just the part its tag belongs to, while a new preset or a
 * change directly below the device refreshes everything. Refreshes started by signals log preset
 * exceptions instead of passing them on.
 */
#include "controller/channeltab/tablogicalchannel.h"

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDoubleSpinBox>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QShortcut>
#include <QSpacerItem>
#include <QTableView>
#include <QVBoxLayout>

#include <qwt_plot.h>
#include <qwt_scale_widget.h>
#include <qwt_text.h>

#include "common/containers/plotcontrol.h"
#include "common/core/logcategories.h"
#include "common/editors/colourbutton.h"
#include "common/editors/delay192editor.h"
#include "common/editors/uipresetconnector.h"
#include "common/inputs/devicestringvalidator.h"
#include "common/inputs/fancyslider.h"
#include "common/inputs/lineedit.h"
#include "common/plots/scalelevelmeter.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/utils/guiutils.h"
#include "common/utils/uiscaler.h"
#include "controller/actions/actionmanager.h"
#include "pxl/sync/devicexoverpresets.h"
#include "controller/channeltab/gainsliderconversions.h"
#include "controller/eq/amp2eqtablemodel.h"
#include "controller/eq/controllereqview.h"
#include "controller/eq/pceqgui.h"
#include "controller/eq/toggleeqsrcplotcontrol.h"
#include "controller/cusconn/pccusconconnector.h"
#include "controller/footer/channelfooterwidget.h"
#include "controller/outputgrid/outputmetergridwidget.h"
#include "controller/views/decibelscaledraw.h"
#include "pxa/core/exception.h"
#include "pxa/deviceinterface/monitoringdata.h"
#include "pxa/identity/deviceidentity.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/treeerrors.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/routing/channeltexts.h"
#include "pxl/routing/xoverpresetinfofrompreset.h"
#include "pxl/sync/presetprovidersma2.h"
#include "pxl/sync/syncmanageramp2.h"

namespace TarnixCon {

namespace {

const QString eqTag = QStringLiteral("eq");
// Both fallbacks belong to the device and not to a channel, so these addresses are absolute,
// unlike the ones bound relative to the channel address.
const Pxa::TIAddr fallbackToAnalogAddress{"device", "fallback-to-analog"};
const Pxa::TIAddr fallbackToAesAddress{"device", "fallback-to-aes"};

// The colours at full strength. updateEqBypassLook() derives the dimmed ones from them each time,
// so dimming never adds up.
const QColor eqActiveColour(88, 176, 52);
const QColor eqInactiveColour(100, 100, 100);
const QColor eqCusConColour(151, 149, 255);

// Without a style instance the icon is empty and the button simply shows none.
QIcon styleIcon(const char *name)
{
    GlobalStyleParams *params = GlobalStyleParams::instance();
    return params ? params->icon(QString::fromLatin1(name)) : QIcon();
}

QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(alpha);
    return colour;
}

// " (→ D1 → A1)" and the like after a network input.
QString networkSuffix(const QString &k, bool analogFallback, bool aesFallback)
{
    // QString::arg replaces every occurrence of the lowest marker, so one arg fills both places:
    // "1+2" gives " (→ D1+2 → A1+2)". The order of the text is the order of the fallbacks, and
    // this case must be tested before the two single ones.
    if (aesFallback && analogFallback)
        return QStringLiteral(" (→ D%1 → A%1)").arg(k);
    if (aesFallback)
        return QStringLiteral(" (→ D%1)").arg(k);
    if (analogFallback)
        return QStringLiteral(" (→ A%1)").arg(k);
    return QString();
}

} // namespace

// The widgets of the page, by the names the style sheet and the tests use.
struct TabLogicalChannel::Form
{
    // The pointers stay null until setUpForm() has run, except eqSrcControl, which setUpEqView()
    // creates because it needs the plot's canvas. Nothing here is owned: the Qt parents delete the
    // widgets and layouts.
    QVBoxLayout *outerLayout = nullptr;
    QGridLayout *bodyLayout = nullptr;
    QGridLayout *topElements = nullptr;
    QLabel *label_5 = nullptr;
    QHBoxLayout *horizontalLayout_4 = nullptr;
    PxaGui::LineEdit *nameEdit = nullptr;
    ColourButton *colourButton = nullptr;
    QPushButton *copyButton = nullptr;
    QPushButton *settingsButton = nullptr;
    QVBoxLayout *gainBoxLayout = nullptr;
    QLabel *label = nullptr;
    QDoubleSpinBox *gainBox = nullptr;
    OutputMeterGridWidget *outMeterGrid = nullptr;
    ScaleLevelMeter *inputMeter = nullptr;
    PcEqGui *eqGui = nullptr;
    QGridLayout *actionButtonLayout = nullptr;
    QwtScaleWidget *gainScale = nullptr;
    PxaGui::FancySlider *gainSlider = nullptr;
    QHBoxLayout *wrapMute = nullptr;
    QPushButton *muteButton = nullptr;
    QHBoxLayout *eqTableLayout = nullptr;
    QTableView *eqTableView = nullptr;
    QPushButton *addEqButton = nullptr;
    QHBoxLayout *underEqTable = nullptr;
    QPushButton *bypassEqButton = nullptr;
    QPushButton *toggleEqButton = nullptr;
    QPushButton *flattenEqButton = nullptr;
    QCheckBox *delayCheckBox = nullptr;
    PxaGui::Delay192Editor *delayEditor = nullptr;
    QPushButton *phaseInvertButton2 = nullptr;
    ChannelFooterWidget *chanFooter = nullptr;
    ToggleEqSrcPlotControl *eqSrcControl = nullptr;
};

TabLogicalChannel::TabLogicalChannel(Pxa::DPreset *preset, Pxl::SyncManagerAmp2 *syncManager,
                                     Pxl::Cus::DeviceWatcher *watcher, PcCusConConnector *cusConConnector,
                                     Pxa::DeviceConfigRepo *deviceConfigRepo, QAction *showPhaseAction,
                                     ActionManager *actionManager, Pxa::TIAddr channelAddress, QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Form>())
    , showPhaseBox(new QCheckBox(tr("Show Phase"), this))
    , toast_(new QLabel(tr("Settings have been copied to your clipboard"), this))
    , toastEffect(new QGraphicsOpacityEffect(this))
    , toastAnimation_(new QPropertyAnimation(toastEffect, "opacity", this))
    , syncManager(syncManager)
    , preset(preset)
    , channelAddress_(std::move(channelAddress))
    , eqModel_(new Amp2EqTableModel(watcher, deviceConfigRepo, this))
    , connector(new UiPresetConnector(preset, this))
    , cusConConnector(cusConConnector)
    , deviceConfigRepo(deviceConfigRepo)
    , actionManager(actionManager)
    , showPhaseAction(showPhaseAction)
    , addEqAction_(new QAction(styleIcon("plus32"), tr("Add EQ"), this))
{
    setObjectName(QStringLiteral("TarnixCon__TabLogicalChannel"));
    showPhaseBox->setObjectName(QStringLiteral("showPhaseBox"));
    toast_->setObjectName(QStringLiteral("toast"));
    addEqAction_->setObjectName(QStringLiteral("addEqAction"));
    // setUpForm() must come first, as the steps after it use the widgets without a null check. The
    // base address is set before bindChannelValues(), which names its values relative to the
    // channel, such as "gain".
    setUpForm();
    connector->setBaseAddress(channelAddress_);
    ui->bodyLayout->setContentsMargins(PxaGui::px(10), PxaGui::px(10), 0, PxaGui::px(10));
    const CopyPasteActions actions = setUpChannelMenu();
    setUpEqView(watcher);
    setUpChannelControls();
    bindChannelValues();
    setUpCopyPaste(actions);
    connectSignals();

    // The signals are connected by now, but a toggled signal comes only when a state really
    // changes. A channel whose EQ is not bypassed leaves its button as created, so the bypass look
    // of the table and of the delay editor is set once explicitly.
    refreshFromSignal();
    updateEqBypassLook();
    ui->delayEditor->setProperty("isBypass", !ui->delayCheckBox->isChecked());
}

// The channel's menu, its copy button and the add-EQ button.
TabLogicalChannel::CopyPasteActions TabLogicalChannel::setUpChannelMenu()
{
    Form &f = *ui;
    f.settingsButton->setIcon(styleIcon("gear32"));
    f.settingsButton->setFixedSize(PxaGui::UiScaler::size(QSize(21, 21)));
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("channelMenu"));
    CopyPasteActions actions;
    // Without an action manager the menu stays empty, the copy button is disabled and the copy and
    // paste keys do nothing.
    if (actionManager) {
        menu->addActions(actionManager->menuActions(channelAddress_));
        actions.copy = actionManager->copyAction(channelAddress_);
        actions.paste = actionManager->pasteAction(channelAddress_);
    }
    f.settingsButton->setMenu(menu);
    // The icon set has no copy symbol; the sheet of paper stands for it.
    f.copyButton->setIcon(styleIcon("linedpaper32"));
    f.copyButton->setFixedSize(PxaGui::UiScaler::size(QSize(21, 21)));
    if (actions.copy) {
        f.copyButton->setToolTip(actions.copy->text());
        // The button triggers the shared action instead of copying by itself, so everything that
        // listens to the action, such as the toast, also works for the button.
        connect(f.copyButton, &QPushButton::clicked, actions.copy, &QAction::trigger);
    } else {
        f.copyButton->setEnabled(false);
    }
    f.addEqButton->setIcon(styleIcon("plus32"));
    f.addEqButton->setToolTip(addEqAction_->text());
    // Replaces the height of 182 from setUpForm() with a scaled one. Table and add button sit side
    // by side as one block, so both must get the same height.
    f.addEqButton->setFixedHeight(PxaGui::px(160));
    f.eqTableView->setFixedHeight(PxaGui::px(160));
    return actions;
}

// The EQ plot with the controls laid over its canvas, the EQ table and the
// output meters.
void TabLogicalChannel::setUpEqView(Pxl::Cus::DeviceWatcher *watcher)
{
    Form &f = *ui;
    // Controls laid over the plot canvas.
    auto *phaseControl = new PlotControl(f.eqGui->canvas());
    phaseControl->setObjectName(QStringLiteral("phaseControl"));
    auto *phaseLayout = new QHBoxLayout(phaseControl);
    // The box was created as a child of the page; adding it to this layout moves it onto the
    // control over the canvas. The control is sized to its content before it is placed.
    phaseLayout->setContentsMargins(PxaGui::px(4), PxaGui::px(2), PxaGui::px(4), PxaGui::px(2));
    phaseLayout->addWidget(showPhaseBox);
    phaseControl->adjustSize();
    phaseControl->place();
    f.eqSrcControl = new ToggleEqSrcPlotControl(f.eqGui->canvas());

    eqModel_->setColours(eqActiveColour, eqInactiveColour, eqCusConColour);
    eqModel_->setShortTypeNames(true);
    eqModel_->setPreset(preset, channelAddress_);

    f.outMeterGrid->setContext(preset, channelAddress_, f.chanFooter, true);
    setUpControllerEqView(f.eqGui, f.eqTableView, eqModel_);

    QTableView *view = f.eqTableView;
    // Cells are edited directly and not selected: with all edit triggers on, a click is enough to
    // open an editor. The bands are columns, and the stretched row header shares the fixed height
    // among the rows, which is why the vertical scroll bar can be off.
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setEditTriggers(QAbstractItemView::AllEditTriggers);
    view->setFocusPolicy(Qt::NoFocus);
    view->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->horizontalHeader()->setMinimumSectionSize(PxaGui::px(50));
    view->horizontalHeader()->setDefaultSectionSize(PxaGui::px(50));
    view->horizontalHeader()->hide();
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    view->verticalHeader()->hide();
    view->setProperty("ver4_style", QStringLiteral("eq"));
    // Makes the view emit customContextMenuRequested, which connectSignals() ties to
    // showEqContextMenu(). With the default policy the signal would not come.
    view->setContextMenuPolicy(Qt::CustomContextMenu);

    for (int axis : {int(QwtPlot::xBottom), int(QwtPlot::yLeft), int(QwtPlot::yRight)}) {
        // The title moves into the tooltip to leave more room for the plot. It has to be read
        // before the next line clears it.
        f.eqGui->axisWidget(axis)->setToolTip(f.eqGui->axisTitle(axis).text());
        f.eqGui->setAxisTitle(axis, QString());
    }
    // A resize of the left axis reaches eventFilter(), which lines up the rows around the plot
    // with it.
    f.eqGui->axisWidget(QwtPlot::yLeft)->installEventFilter(this);
    f.eqGui->setForcePhaseAxis(true);
    f.eqGui->addAction(addEqAction_);
    f.eqGui->setMinimumHeight(PxaGui::px(100));
    // The same mode that connectSignals() picks for a source other than Local and CusCon.
    f.eqGui->setMode(3);
    f.eqGui->setWatcher(watcher);
}

// The look of the delay, mute, colour, gain and meter controls.
void TabLogicalChannel::setUpChannelControls()
{
    Form &f = *ui;
    f.delayEditor->setUnits({PxaGui::Delay192Editor::Unit::Ms, PxaGui::Delay192Editor::Unit::M,
                             PxaGui::Delay192Editor::Unit::Ft, PxaGui::Delay192Editor::Unit::SamplesCurrent});

    // The style's mute symbol is its speaker icon; it has no polarity symbol,
    // so that button keeps its text.
    if (GlobalStyleParams *params = GlobalStyleParams::instance())
        f.muteButton->setIcon(params->speakerIcon());
    f.colourButton->setText(tr("Color..."));
    f.colourButton->setDialogTitle(tr("Pick Channel Color..."));

    // Gain scale beside the fader.
    const QPair<double, double> gainRange = preset->valueRange(channelAddress_.child(QStringLiteral("gain")));
    f.gainScale->setScaleDraw(new PxaGui::DecibelScaleDraw(true, QColor(170, 170, 170)));
    // The scale is laid out once, from the range the preset states for this channel's gain, so it
    // is not tied to the provisional slider range of setUpForm().
    f.gainScale->setScaleDiv(makeLinearScaleDiv(gainRange.first, gainRange.second, 10.0, 1, 3));
    f.gainScale->setBorderDist(PxaGui::px(12), PxaGui::px(12));
    f.gainScale->setMargin(0);
    f.gainSlider->setSumIndicatorVisible(true);
    f.chanFooter->setChannel(channelAddress_, true);
    f.chanFooter->setFixedHeight(PxaGui::px(24));

    f.inputMeter->setScaleRange(-60.0, 0.0, 7);
    f.inputMeter->setScaleDraw(new PxaGui::DecibelScaleDraw(true, QColor(170, 170, 170)));
    f.inputMeter->setWidth(PxaGui::px(21));
    f.inputMeter->setFixedWidth(PxaGui::px(62));
    if (GlobalStyleParams *params = GlobalStyleParams::instance())
        f.inputMeter->setCornerRadius(PxaGui::px(params->defaultCornerRadius()));
    f.inputMeter->setContentsMargins(0, 0, PxaGui::px(5), 0);

    f.muteButton->setFixedSize(PxaGui::UiScaler::size(QSize(21, 21)));
    f.actionButtonLayout->setSpacing(PxaGui::px(2));
    f.underEqTable->setSpacing(PxaGui::px(10));
}

// The controls bound to the channel's values, those a custom controller may
// hold, and the channel name with the device's rules for names.
void TabLogicalChannel::bindChannelValues()
{
    Form &f = *ui;
    connector->connectWidget(f.gainBox, Pxa::TIAddr{"gain"});
    connector->connectWidget(f.gainSlider, Pxa::TIAddr{"gain"});
    // Spin box and fader are bound to the same gain, but the fader counts in integer tenths and
    // needs converters. The first goes from widget to preset, where position -125 is written as
    // -12.5; the second goes back, where -12.34 is shown at -123.
    connector->setConverters(
        f.gainSlider, [](const QVariant &v) { return QVariant(sliderValueToGain(v.toInt())); },
        [](const QVariant &v) { return QVariant(gainToSliderValue(v.toDouble())); });
    connector->connectWidget(f.phaseInvertButton2, Pxa::TIAddr{"phase-inversion"});
    connector->connectWidget(f.colourButton, Pxa::TIAddr{"colour"});
    connector->connectWidget(f.delayEditor, Pxa::TIAddr{"delay192"});
    connector->connectWidget(f.bypassEqButton, Pxa::TIAddr{"bypass-eq"});
    connector->connectWidget(f.delayCheckBox, Pxa::TIAddr{"bypass-delay"});
    // The preset stores whether the delay is bypassed, while the tick says that it is on. Negation
    // is its own inverse, so one function serves both directions: a stored true shows an empty
    // box, and ticking the box stores false.
    const UiPresetConnector::Converter invert = [](const QVariant &v) { return QVariant(!v.toBool()); };
    connector->setConverters(f.delayCheckBox, invert, invert);
    for (QWidget *w : {static_cast<QWidget *>(f.gainBox), static_cast<QWidget *>(f.gainSlider),
                       static_cast<QWidget *>(f.delayEditor)})
        connector->connectRange(w);

    // The connector is optional; without it the three controls work on the preset alone.
    if (cusConConnector) {
        cusConConnector->registerGainSlider(f.gainSlider, channelAddress_);
        cusConConnector->registerMuteWidget(f.muteButton, channelAddress_);
        cusConConnector->registerDelay192Editor(f.delayEditor, channelAddress_);
    }

    // The line edit is the validator's parent and deletes it, so each page has its own.
    auto *validator = new Pxl::DeviceStringValidator(f.nameEdit);
    validator->setDeviceKind(Pxa::DeviceIdentity(0, 176, {}), 1);
    f.nameEdit->setValidator(validator);
    PxaGui::enableValidationStyling(f.nameEdit);
    connector->connectWidget(f.nameEdit, Pxa::TIAddr{"name"});
}

// Copy and paste keys, for the page and everything on it, and the notice a
// copy shows.
void TabLogicalChannel::setUpCopyPaste(const CopyPasteActions &actions)
{
    auto *copyShortcut = new QShortcut(QKeySequence::Copy, this);
    copyShortcut->setContext(Qt::WidgetWithChildrenShortcut);
    auto *pasteShortcut = new QShortcut(QKeySequence::Paste, this);
    pasteShortcut->setContext(Qt::WidgetWithChildrenShortcut);
    // The page does not own these actions. The guarded pointers turn null if an action is deleted
    // first, and the lambdas keep copies because the struct passed in is gone when a key is
    // pressed.
    const QPointer<QAction> copyGuard(actions.copy);
    const QPointer<QAction> pasteGuard(actions.paste);
    connect(copyShortcut, &QShortcut::activated, this, [copyGuard]() {
        if (copyGuard && copyGuard->isEnabled())
            copyGuard->trigger();
    });
    connect(pasteShortcut, &QShortcut::activated, this, [pasteGuard]() {
        if (pasteGuard && pasteGuard->isEnabled())
            pasteGuard->trigger();
    });

    toast_->setProperty("ver4_style", QStringLiteral("toast"));
    toast_->hide();
    // The toast was created before the widgets of setUpForm() and would lie beneath them without
    // being raised.
    toast_->raise();
    toast_->setGraphicsEffect(toastEffect);
    // The easing is applied to the whole run before the key values are looked up, so 0.7 is a
    // share of the eased progress. InOutQuad reaches it after about 61 percent of the time: the
    // notice stays opaque for some 3.1 of the 5 seconds and then fades out.
    toastAnimation_->setDuration(5000);
    toastAnimation_->setKeyValueAt(0.0, 1.0);
    toastAnimation_->setKeyValueAt(0.7, 1.0);
    toastAnimation_->setKeyValueAt(1.0, 0.0);
    toastAnimation_->setEasingCurve(QEasingCurve::InOutQuad);
    // At the end the label is fully transparent but would still lie over the widgets and take
    // their mouse clicks, so it is hidden.
    connect(toastAnimation_, &QPropertyAnimation::finished, toast_, &QWidget::hide);
    // Listening to the action and not to the button shows the notice for the copy key and the menu
    // too.
    if (actions.copy)
        connect(actions.copy, &QAction::triggered, this, &TabLogicalChannel::showToast);
}

// Defined here because Form is complete only in this source, and the smart pointer that holds it
// needs the full type to delete it.
TabLogicalChannel::~TabLogicalChannel() = default;

void TabLogicalChannel::setUpForm()
{
    Form &f = *ui;
    // Sets the object name and returns the pointer with its own type, so that creating, naming and
    // storing a widget fit in one statement.
    auto named = [](auto *object, const char *name) {
        object->setObjectName(QString::fromLatin1(name));
        return object;
    };

    f.outerLayout = named(new QVBoxLayout(this), "outerLayout");
    f.outerLayout->setContentsMargins(0, 0, 0, 0);
    f.outerLayout->setSpacing(0);
    // The body grid has four columns: the input meter in 0, the name, plot, EQ table and switches
    // in 1, gain and fader in 2, the output meters in 3. The meters span several rows so that they
    // run beside the plot and the table. Only the body has a stretch factor, so it takes the spare
    // height and the footer below does not.
    f.bodyLayout = named(new QGridLayout, "bodyLayout");
    f.outerLayout->addLayout(f.bodyLayout, 1);

    // Name, colour, copy and the channel's menu.
    f.topElements = named(new QGridLayout, "topElements");
    f.label_5 = named(new QLabel(tr("Channel Name and Colour"), this), "label_5");
    f.topElements->addWidget(f.label_5, 0, 0);
    f.horizontalLayout_4 = named(new QHBoxLayout, "horizontalLayout_4");
    f.horizontalLayout_4->setSpacing(0);
    f.nameEdit = named(new PxaGui::LineEdit(this), "nameEdit");
    f.nameEdit->setProperty("blockPos", QStringLiteral("left"));
    f.colourButton = named(new ColourButton(this), "colourButton");
    f.colourButton->setProperty("blockPos", QStringLiteral("right"));
    f.horizontalLayout_4->addWidget(f.nameEdit);
    f.horizontalLayout_4->addWidget(f.colourButton);
    f.topElements->addLayout(f.horizontalLayout_4, 1, 0);
    f.topElements->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 1, 2, 1);
    f.copyButton = named(new QPushButton(this), "copyButton");
    f.topElements->addWidget(f.copyButton, 0, 2, 2, 1);
    f.settingsButton = named(new QPushButton(this), "settingsButton");
    f.topElements->addWidget(f.settingsButton, 0, 3, 2, 1);
    f.bodyLayout->addLayout(f.topElements, 0, 1, 1, 1);

    f.gainBoxLayout = named(new QVBoxLayout, "gainBoxLayout");
    f.label = named(new QLabel(tr("Gain (dB)"), this), "label");
    f.label->setProperty("ver4_style", QStringLiteral("secondary"));
    f.gainBox = named(new QDoubleSpinBox(this), "gainBox");
    f.gainBox->setDecimals(1);
    f.gainBox->setSingleStep(0.1);
    f.gainBoxLayout->addWidget(f.label);
    f.gainBoxLayout->addWidget(f.gainBox);
    f.bodyLayout->addLayout(f.gainBoxLayout, 0, 2, 1, 1);

    f.outMeterGrid = named(new OutputMeterGridWidget(this), "outMeterGrid");
    f.bodyLayout->addWidget(f.outMeterGrid, 0, 3, 6, 1);

    f.inputMeter = named(new ScaleLevelMeter(this), "inputMeter");
    f.inputMeter->setMinimumWidth(20);
    f.bodyLayout->addWidget(f.inputMeter, 1, 0, 5, 1);

    f.eqGui = named(new PcEqGui(this), "eqGui");
    f.eqGui->setMinimumSize(400, 200);
    f.eqGui->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    f.bodyLayout->addWidget(f.eqGui, 1, 1, 1, 1);

    // Fader and mute.
    f.actionButtonLayout = named(new QGridLayout, "actionButtonLayout");
    f.gainScale = named(new QwtScaleWidget(QwtScaleDraw::LeftScale, this), "gainScale");
    f.gainSlider = named(new PxaGui::FancySlider(Qt::Vertical, this), "gainSlider");
    // Positions are tenths of a dB, so this is -80.0 to 20.0 dB, and a single step of 1 equals the
    // 0.1 step of the gain box.
    f.gainSlider->setRange(-800, 200);
    f.gainSlider->setSingleStep(1);
    f.actionButtonLayout->addWidget(f.gainScale, 0, 0);
    f.actionButtonLayout->addWidget(f.gainSlider, 0, 1);
    f.wrapMute = named(new QHBoxLayout, "wrapMute");
    f.muteButton = named(new QPushButton(this), "muteButton");
    f.muteButton->setCheckable(true);
    f.muteButton->setMinimumWidth(38);
    f.muteButton->setProperty("ver4_style", QStringLiteral("mute"));
    f.wrapMute->addWidget(f.muteButton);
    f.actionButtonLayout->addLayout(f.wrapMute, 1, 1);
    f.bodyLayout->addLayout(f.actionButtonLayout, 1, 2, 5, 1);

    // EQ table with its add button.
    f.eqTableLayout = named(new QHBoxLayout, "eqTableLayout");
    f.eqTableLayout->setSpacing(0);
    f.eqTableView = named(new QTableView(this), "eqTableView");
    f.eqTableView->setMinimumSize(400, 182);
    f.eqTableView->setMaximumHeight(182);
    f.eqTableView->setProperty("blockPos", QStringLiteral("left"));
    f.addEqButton = named(new QPushButton(this), "addEqButton");
    f.addEqButton->setFixedHeight(182);
    f.addEqButton->setProperty("large", true);
    f.addEqButton->setProperty("blockPos", QStringLiteral("right"));
    f.eqTableLayout->addWidget(f.eqTableView);
    f.eqTableLayout->addWidget(f.addEqButton);
    f.bodyLayout->addLayout(f.eqTableLayout, 2, 1, 2, 1);
    f.bodyLayout->addItem(new QSpacerItem(20, 5, QSizePolicy::Minimum, QSizePolicy::Fixed), 4, 1);

    // EQ switches, delay and polarity.
    f.underEqTable = named(new QHBoxLayout, "underEqTable");
    f.bypassEqButton = named(new QPushButton(tr("Bypass EQ"), this), "bypassEqButton");
    f.bypassEqButton->setCheckable(true);
    f.toggleEqButton = named(new QPushButton(tr("Toggle ON/OFF"), this), "toggleEqButton");
    f.flattenEqButton = named(new QPushButton(tr("Flatten EQ"), this), "flattenEqButton");
    f.delayCheckBox = named(new QCheckBox(tr("Delay"), this), "delayCheckBox");
    f.delayEditor = named(new PxaGui::Delay192Editor(this), "delayEditor");
    f.phaseInvertButton2 = named(new QPushButton(tr("Inverted Polarity"), this), "phaseInvertButton2");
    f.phaseInvertButton2->setCheckable(true);
    f.underEqTable->addWidget(f.bypassEqButton);
    f.underEqTable->addWidget(f.toggleEqButton);
    f.underEqTable->addWidget(f.flattenEqButton);
    f.underEqTable->addItem(new QSpacerItem(5, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    f.underEqTable->addWidget(f.delayCheckBox);
    f.underEqTable->addWidget(f.delayEditor);
    f.underEqTable->addWidget(f.phaseInvertButton2);
    f.bodyLayout->addLayout(f.underEqTable, 5, 1, 1, 1);

    f.chanFooter = named(new ChannelFooterWidget(this), "chanFooter");
    f.chanFooter->setProperty("ver4_style", QStringLiteral("lc_footer"));
    f.outerLayout->addWidget(f.chanFooter);
    setWindowTitle(tr("Form"));
}

void TabLogicalChannel::connectSignals()
{
    Form &f = *ui;
    connect(preset, &Pxa::DPreset::presetChanged, this, &TabLogicalChannel::refreshFromSignal);
    connect(preset, &Pxa::DPreset::structureChanged, this, &TabLogicalChannel::onStructureChanged);
    connect(preset, &Pxa::DPreset::valueChanged, this, &TabLogicalChannel::onPresetValueChanged);
    // A reset can change the number of bands, and with it whether another one fits.
    connect(eqModel_, &QAbstractItemModel::modelReset, this, &TabLogicalChannel::updateAddEqEnabled);
    if (syncManager) {
        connect(syncManager, &Pxl::SyncManagerAmp2::xoverPresetInfoListChanged, this,
                &TabLogicalChannel::refreshFromSignal);
    }
    connect(f.eqTableView, &QWidget::customContextMenuRequested, this, &TabLogicalChannel::showEqContextMenu);

    // "Show Phase" is one setting for every tab of the window.
    if (showPhaseAction) {
        const bool shown = showPhaseAction->isChecked();
        f.eqGui->setShowPhase(shown);
        showPhaseBox->setChecked(shown);
        // The action holds the truth. A click on the box only sets the action, whose toggled
        // signal then updates the plot and the box on each page that listens. The blocker keeps
        // the box from reporting that update as a new click.
        connect(showPhaseAction, &QAction::toggled, this, [this](bool on) {
            ui->eqGui->setShowPhase(on);
            const QSignalBlocker blocker(showPhaseBox);
            showPhaseBox->setChecked(on);
        });
        connect(showPhaseBox, &QCheckBox::toggled, this, [this](bool on) {
            if (showPhaseAction)
                showPhaseAction->setChecked(on);
        });
    } else {
        // With no shared action the box controls just the plot of this page.
        connect(showPhaseBox, &QCheckBox::toggled, f.eqGui, &EqGui::setShowPhase);
    }

    connect(addEqAction_, &QAction::triggered, eqModel_, &Amp2EqTableModel::addElement);
    connect(f.addEqButton, &QPushButton::clicked, eqModel_, &Amp2EqTableModel::addElement);
    connect(f.bypassEqButton, &QPushButton::toggled, this, &TabLogicalChannel::updateEqBypassLook);
    connect(f.flattenEqButton, &QPushButton::clicked, this, &TabLogicalChannel::flattenEq);
    connect(f.toggleEqButton, &QPushButton::clicked, this, &TabLogicalChannel::toggleEq);
    connect(f.delayCheckBox, &QCheckBox::toggled, this, [this](bool checked) {
        // Style rules that depend on a property are not evaluated again when it changes, so the
        // editor is repolished to take on its new look.
        ui->delayEditor->setProperty("isBypass", !checked);
        PxaGui::repolishRecursive(ui->delayEditor);
    });
    connect(f.chanFooter, &ChannelFooterWidget::inputSettingsRequested, this,
            &TabLogicalChannel::inputSettingsRequested);
    connect(f.chanFooter, &ChannelFooterWidget::outputSettingsRequested, this,
            &TabLogicalChannel::outputSettingsRequested);
    connect(f.chanFooter, &ChannelFooterWidget::changeSpeakerPresetRequested, this,
            &TabLogicalChannel::changeSpeakerPresetRequested);
    connect(f.eqSrcControl, &ToggleEqSrcPlotControl::modeChanged, this, [this](Pc::EqMode mode) {
        ui->eqGui->setMode(mode == Pc::Local ? 1 : (mode == Pc::CusCon ? 2 : 3));
    });
    // clicked comes only from the user, while toggled would also fire when updateMuteState() sets
    // the button, and a mere display update would then write mutes into the preset.
    connect(f.muteButton, &QPushButton::clicked, this, &TabLogicalChannel::onMuteClicked);
}

// A channel can leave the preset while its page still exists, so the methods that read or write
// the channel ask this first.
bool TabLogicalChannel::channelExists() const
{
    return preset && preset->exists(channelAddress_);
}

bool TabLogicalChannel::networkInputsAvailable() const
{
    // True for firmware below 0.104.1.0 or with hardware option 0: the
    // devices whose network inputs can be used.
    return Pxl::limitsInputSources(static_cast<const Pxl::SyncManagerBase *>(syncManager.data()));
}

void TabLogicalChannel::updateMonitoring(const Pxa::MonitoringData &data, double inputLevelDb)
{
    Form &f = *ui;
    // The output meters get the data in any case. The rest needs exactly 12 input levels and an
    // existing channel; otherwise the input meter is emptied, so that no old level stays on show,
    // and the footer's signal is left as it was.
    f.outMeterGrid->updateMonitoring(data);
    const QVector<float> levels = data.firstValues();
    if (levels.size() != 12 || !channelExists()) {
        f.inputMeter->setLevel(f.inputMeter->emptyLevel());
        return;
    }
    f.inputMeter->setLevel(Pxl::sumOfLevelsDb(levels, data, channelAddress_));
    const bool muted = preset->value(channelAddress_.child(QStringLiteral("mute"))).toBool();
    f.chanFooter->updateSignal(data, inputLevelDb, muted);
}

// Brings the whole page in line with the preset. The meter grid is rebuilt first, as the way
// labels and the mute states are set on it afterwards. An exception from one step skips those
// after it and goes to the caller; slots therefore use refreshFromSignal().
void TabLogicalChannel::refresh()
{
    if (channelExists()) {
        qCDebug(PxaGui::lcController).noquote() << "updateMeterStruct in" << channelAddress_.toString();
        ui->outMeterGrid->rebuild(Pxl::DeviceXoverPresets(syncManager.data()));
    }
    updateInputType();
    updateWayLabels();
    updateSpeakerPreset();
    updateAddEqEnabled();
    connector->updateAll();
    updateMuteState();
}

// The form of refresh() for signals: Qt does not support exceptions that leave a slot, so they end
// here as a warning that names the channel.
void TabLogicalChannel::refreshFromSignal()
{
    try {
        refresh();
    } catch (const Pxa::Exception &e) {
        qCWarning(PxaGui::lcController).noquote()
            << "Channel" << channelAddress_.toString() << "not shown:" << e.what();
    }
}

void TabLogicalChannel::onStructureChanged(const Pxa::TIAddr &parent, Pxa::ChangeType, const Pxa::TIAddr &child)
{
    // A change directly below the device may add, remove or shift channels, so everything is read
    // again. A changed EQ band only matters for the add button. Bands of other channels get here
    // too, which costs little, since the button asks this page's own model.
    if (!parent.isEmpty() && parent.lastTag() == QLatin1String("device"))
        refreshFromSignal();
    else if (!child.isEmpty() && child.lastTag() == eqTag)
        updateAddEqEnabled();
}

void TabLogicalChannel::onPresetValueChanged(const Pxa::TIAddr &address)
{
    if (address.isEmpty())
        return;
    // Only the tag is compared, not the channel. The fallbacks lie outside the channel, and a mute
    // or solo elsewhere can change whether this channel is heard, so a filter on the channel
    // address would miss changes that matter here.
    const QString tag = address.lastTag();
    try {
        if (tag == QLatin1String("inputtype") || tag == QLatin1String("fallback-to-aes")
            || tag == QLatin1String("fallback-to-analog"))
            updateInputType();
        if (tag == QLatin1String("input-ref") || tag == QLatin1String("speaker-component-channel-id"))
            updateWayLabels();
        // The reference has values of its own below it, so the tag is searched for in the whole
        // address and not just at its end.
        if (address.indexOfTag(QStringLiteral("speaker-preset-ref")) >= 0)
            updateSpeakerPreset();
        if (tag == QLatin1String("mute") || tag == QLatin1String("solo"))
            updateMuteState();
    } catch (const Pxa::Exception &e) {
        qCWarning(PxaGui::lcController).noquote() << "Channel" << channelAddress_.toString() << "not updated:"
                                                  << e.what();
    }
}

// The text for the footer. A inputs have no fallback, D inputs can only go to analog and ignore
// aesFallback, N inputs can use both. Type 7 with analogFallback gives "D1 (→ A1)", and type 10
// with both gives "N1 (→ D1 → A1)".
QString TabLogicalChannel::inputText(int inputType, bool analogFallback, bool aesFallback)
{
    const QString toAnalog = analogFallback ? QStringLiteral(" (→ A%1)") : QString();
    switch (inputType) {
    case 3: return tr("A1");
    case 4: return tr("A2");
    case 5: return tr("A1+2");
    case 20: return tr("A3");
    case 21: return tr("A4");
    case 22: return tr("A3+4");
    case 7: return tr("D1") + toAnalog.arg(QStringLiteral("1"));
    case 8: return tr("D2") + toAnalog.arg(QStringLiteral("2"));
    case 9: return tr("D1+2") + toAnalog.arg(QStringLiteral("1+2"));
    case 23: return tr("D3") + toAnalog.arg(QStringLiteral("3"));
    case 24: return tr("D4") + toAnalog.arg(QStringLiteral("4"));
    case 25: return tr("D3+4") + toAnalog.arg(QStringLiteral("3+4"));
    case 10: return tr("N1") + networkSuffix(QStringLiteral("1"), analogFallback, aesFallback);
    case 11: return tr("N2") + networkSuffix(QStringLiteral("2"), analogFallback, aesFallback);
    case 12: return tr("N3") + networkSuffix(QStringLiteral("3"), analogFallback, aesFallback);
    case 13: return tr("N4") + networkSuffix(QStringLiteral("4"), analogFallback, aesFallback);
    case 14: return tr("N1+2") + networkSuffix(QStringLiteral("1+2"), analogFallback, aesFallback);
    case 15: return tr("N3+4") + networkSuffix(QStringLiteral("3+4"), analogFallback, aesFallback);
    case 16: return tr("Select Input");
    default:
        // Numbers without a name of their own show as two hex digits: 6 gives "? (0x06)" and 17
        // gives "? (0x11)".
        return tr("? (0x%1)").arg(inputType, 2, 16, QLatin1Char('0'));
    }
}

void TabLogicalChannel::updateInputType()
{
    if (!channelExists())
        return;
    const int type = preset->value(channelAddress_.child(QStringLiteral("inputtype"))).toInt();
    // Only values outside 0 to 25 are refused. The callers on the signal path catch this and log
    // it, and the footer keeps its old text. Numbers inside the range that have no name still pass
    // and get the question mark text.
    if (type < 0 || type > 25)
        throw Pxa::TreeItemDataOutOfRange(type, QStringLiteral("inputtype"));
    const bool analogFallback = preset->value(fallbackToAnalogAddress).toBool();
    const bool aesFallback = preset->value(fallbackToAesAddress).toBool();
    ui->chanFooter->setInputText(inputText(type, analogFallback, aesFallback));
    ui->chanFooter->setSelectInput(Pxl::inputNeedsSelection(type, networkInputsAvailable()));
}

void TabLogicalChannel::updateWayLabels()
{
    if (!channelExists())
        return;
    // The labels need two things: which output serves each component channel, as a map from
    // channel to output address, and what the speaker preset says about those channels.
    const QMap<int, Pxa::TIAddr> outputs = Pxl::outputAddrsByComponentChannel(*preset, channelAddress_);
    const Pxa::XoverPresetInfoList::Info info =
        Pxl::speakerPresetInfo(*preset, channelAddress_, Pxl::DeviceXoverPresets(syncManager.data()));
    ui->outMeterGrid->updateWayLabels(info, outputs);
}

void TabLogicalChannel::updateSpeakerPreset()
{
    if (!channelExists())
        return;
    const Pxa::XoverPresetInfoList::Info info =
        Pxl::speakerPresetInfo(*preset, channelAddress_, Pxl::DeviceXoverPresets(syncManager.data()));
    // An empty preset id is the sign that the referenced preset was not found. The name is then
    // cleared together with setting the missing mark, so the footer never shows an old name beside
    // it.
    const bool found = !info.presetId.isEmpty();
    ui->chanFooter->setSpeakerPresetName(found ? Pxl::nameWithParenthesisedDetail(info) : QString());
    ui->chanFooter->setSpeakerPresetMissing(!found);
}

// Shows two different things on one button. It is checked only when the outputs are all muted; if
// the channel is silenced although some output is not muted, it gets the extMute look instead.
// While onMuteClicked() is writing, this returns at once.
void TabLogicalChannel::updateMuteState()
{
    if (!channelExists() || updatingMute)
        return;
    const Pxl::ChannelMuteSoloState state = Pxl::channelMuteSoloState(*preset, channelAddress_);
    const bool allMuted = Pxl::hasNoZeroByte(state.outputMuted);
    PxaGui::setBoolStyleProperty(ui->muteButton, "extMute", state.silenced && !allMuted, false);
    ui->muteButton->setChecked(allMuted);
    ui->outMeterGrid->setExternalMutes(state.outputSilenced);
    PxaGui::applyGlobalMeterColours(ui->inputMeter, state.silenced);
}

void TabLogicalChannel::updateAddEqEnabled()
{
    // Button and action are switched together. The context menu of the table uses the same action,
    // so the limit on bands holds there as well.
    const bool enabled = eqModel_->canAddRow();
    ui->addEqButton->setEnabled(enabled);
    addEqAction_->setEnabled(enabled);
}

// The button mutes the outputs the channel feeds, one by one, and not the channel's own mute
// value. Each write signals back into updateMuteState(): with two outputs, the first write would
// leave one unmuted and uncheck the button in the middle of the loop. updatingMute holds this back
// until the writes are done.
void TabLogicalChannel::onMuteClicked(bool checked)
{
    if (!channelExists())
        return;
    updatingMute = true;
    try {
        const QMap<int, Pxa::TIAddr> outputs = Pxl::outputAddrsByComponentChannel(*preset, channelAddress_);
        for (const Pxa::TIAddr &output : outputs)
            preset->setValue(output.child(QStringLiteral("mute")), checked);
    } catch (const Pxa::Exception &e) {
        // A refused write ends the loop, and outputs already written keep their new mute. The
        // update below then sets the button to what the preset really holds, not to what was
        // clicked.
        qCWarning(PxaGui::lcController).noquote() << "Mute of" << channelAddress_.toString() << "refused:" << e.what();
    }
    updatingMute = false;
    updateMuteState();
}

// Fades the EQ colours to 60 percent while the EQ is bypassed. The colours go through the model
// and the rest of the look through a style property, so the table is repolished for the property
// and its viewport redrawn for the cells.
void TabLogicalChannel::updateEqBypassLook()
{
    const bool bypassed = ui->bypassEqButton->isChecked();
    const double alpha = bypassed ? 0.6 : 1.0;
    eqModel_->setColours(withAlpha(eqActiveColour, alpha), withAlpha(eqInactiveColour, alpha),
                         withAlpha(eqCusConColour, alpha));
    ui->eqTableView->setProperty("isBypass", bypassed);
    PxaGui::repolishRecursive(ui->eqTableView);
    ui->eqTableView->viewport()->update();
}

void TabLogicalChannel::flattenEq()
{
    if (!channelExists())
        return;
    const Pxa::TIBA bands = Pxa::makeAddressPatternList({channelAddress_, eqTag, Pxa::AnyIndex});
    try {
        // Sets two values of each band of this channel and leaves the others, such as the active
        // switch, as they are. No band is removed. If a write is refused, the bands before it stay
        // flattened.
        for (Pxa::TreeItem *band : preset->itemsMatching(bands)) {
            band->setChildValue(QStringLiteral("gain"), 0.0);
            band->setChildValue(QStringLiteral("eqtype"), 4);
        }
    } catch (const Pxa::Exception &e) {
        qCWarning(PxaGui::lcController).noquote() << "EQ of" << channelAddress_.toString() << "not flattened:"
                                                  << e.what();
    }
}

void TabLogicalChannel::toggleEq()
{
    if (!channelExists())
        return;
    // Each band is inverted on its own and not set to a common state: on, off, on becomes off, on,
    // off, and a second click brings the first pattern back. The bypass button, in contrast,
    // leaves the switches of the bands alone.
    const Pxa::TIBA actives = Pxa::makeAddressPatternList({channelAddress_, eqTag, Pxa::AnyIndex, "active"});
    try {
        for (Pxa::TreeItem *active : preset->itemsMatching(actives))
            active->setValue(!active->value().toBool());
    } catch (const Pxa::Exception &e) {
        qCWarning(PxaGui::lcController).noquote() << "EQ of" << channelAddress_.toString() << "not toggled:"
                                                  << e.what();
    }
}

void TabLogicalChannel::showEqContextMenu(const QPoint &position)
{
    QTableView *view = ui->eqTableView;
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("eqContextMenu"));
    // The menu is shown without waiting and nothing keeps a pointer to it, so it deletes itself
    // once it closes. Otherwise each right click would leave another menu behind until the page
    // goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(addEqAction_);
    const QModelIndex index = view->indexAt(position);
    // A click beside the bands offers only the add entry. On a band the column is its zero-based
    // number, so column 2 reads "Remove EQ 3" and removes element 2.
    if (index.isValid()) {
        static const QIcon removeIcon = styleIcon("minus32");
        // The table shows the bands as columns.
        const int band = index.column();
        QAction *remove = menu->addAction(removeIcon, tr("Remove EQ %1").arg(band + 1));
        remove->setObjectName(QStringLiteral("removeEqAction"));
        remove->setEnabled(!index.data(Amp2EqTableModel::CusConRowRole).toBool());
        // popup() returns at once and the choice comes later, so the lambda holds the band by
        // value and the model through a guarded pointer.
        const QPointer<Amp2EqTableModel> model(eqModel_);
        connect(remove, &QAction::triggered, this, [model, band]() {
            if (model)
                model->removeElement(band);
        });
    }
    // The position arrives in viewport coordinates, which is what indexAt() expects too, so it has
    // to be mapped from the viewport and not from the view, whose frame would shift it.
    menu->popup(view->viewport()->mapToGlobal(position));
}

void TabLogicalChannel::showToast()
{
    // start() does nothing while the animation runs, so a second copy within the five seconds
    // needs this stop to begin again at full opacity. A stop before the end does not emit
    // finished, so the label is not hidden by it.
    toastAnimation_->stop();
    // The toast is in no layout and has to be sized and placed by hand, just left of the menu
    // button: with the button at x 500 and a toast 220 wide it starts at 280.
    toast_->resize(toast_->sizeHint());
    const QPoint buttonTopLeft = ui->settingsButton->mapTo(this, QPoint(0, 0));
    toast_->move(buttonTopLeft.x() - toast_->width(), buttonTopLeft.y());
    toast_->show();
    toast_->raise();
    toastAnimation_->start();
}

bool TabLogicalChannel::eventFilter(QObject *watched, QEvent *event)
{
    // Keeps the rows above and below the plot aligned with its canvas. The left axis changes width
    // with its labels, so each resize makes that width the left margin of the three layouts; the
    // right margin comes from the border hint of the right axis. The event is then passed on, as
    // the axis has to handle it itself.
    if (event->type() == QEvent::Resize && watched == ui->eqGui->axisWidget(QwtPlot::yLeft)) {
        int start = 0;
        int end = 0;
        ui->eqGui->axisWidget(QwtPlot::yRight)->getBorderDistHint(start, end);
        const int left = ui->eqGui->axisWidget(QwtPlot::yLeft)->width();
        for (QLayout *layout : {static_cast<QLayout *>(ui->underEqTable), static_cast<QLayout *>(ui->eqTableLayout),
                                static_cast<QLayout *>(ui->topElements)})
            layout->setContentsMargins(left, 0, end, 0);
    }
    return QWidget::eventFilter(watched, event);
}

// Lines up the mute button and the gain box with the fader's groove. The space beside the groove
// is read on each show, when the style has been applied to the widget. The mute button's margin is
// two scaled pixels smaller than the gain box's.
void TabLogicalChannel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    static const int s = PxaGui::px(2);
    const int g = ui->gainSlider->spaceRightOfGroove();
    ui->wrapMute->setContentsMargins(0, 0, g - s, 0);
    ui->gainBoxLayout->setContentsMargins(PxaGui::px(5), 0, g, 0);
}

} // namespace TarnixCon
