/*
 * Turns an auto EQ model curve into filters, shows the predicted result and writes it to a chosen
 * destination. setAutoEqObject supplies the curves and picks a mode; the selector's index then
 * decides which pages show, which channels channelsOfMode returns and what applyAutoEq writes.
 * Parametric bands are fitted in the background by recompute and land in a scratch preset, while
 * FIRs are designed directly, one per tap count. Both paths end in updateResultItem, and the
 * destination presets are written only by applyAutoEq. Two flags, for a pending model curve and
 * for a running fit, control what is enabled.
 */
#include "scenario/autoeq/applyautoeqwidget.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <QtConcurrent>

#include <algorithm>
#include <cmath>
#include <limits>

#include <armadillo>

#include "common/containers/extendedbusyanimation.h"
#include "common/models/dynamiceqtablemodel.h"
#include "common/plots/curveplotcurve.h"
#include "common/plots/plotscales.h"
#include "common/prompt/prompter.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/utils/guiutils.h"
#include "common/views/fixedrelativecolumnsizetableview.h"
#include "common/views/styledeqtabledelegate.h"
#include "pxa/dsp/firfilter.h"
#include "pxa/dsp/serialfilter.h"
#include "pxa/dsp/targetresponse.h"
#include "pxa/preset/dpreset.h"
#include "pxa/presetfilters/treefilters.h"
#include "pxa/repo/presetfunctions.h"
#include "pxa/tree/treeitem.h"
#include "pxl/autoeq/autoeqoptimizer.h"
#include "pxl/core/devicetypes.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/scenario/amplifierobject.h"
#include "pxl/scenario/autoeqobject.h"
#include "pxl/scenario/presetssystemmodel.h"
#include "pxl/scenario/scenarioschema.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "scenario/autoeq/applyautoeqplot.h"
#include "scenario/autoeq/autoeqlogging.h"
#include "scenario/editors/dspchanneloverviewmodel.h"
#include "scenario/views/scenarioviewhelpers.h"
#include "scenario/views/syncstatedelegate.h"

namespace {

// Builds the frequency list on the first call and hands out the same list afterwards, so redrawing
// the target or the FIR needs no new grid. The 1000 points cover three decades, from 20 Hz to 20
// kHz, which is about 333 per decade.
const QVector<double> &applyPlotFrequencies()
{
    static const QVector<double> frequencies = [] {
        const std::vector<double> values = logSpacedFrequencies(1000, 20.0, 20000.0);
        return QVector<double>(values.begin(), values.end());
    }();
    return frequencies;
}

QPen applyResultPen(const QColor &colour)
{
    return QPen(QBrush(colour), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

} // namespace

ApplyAutoEqWidget::ApplyAutoEqWidget(Pxl::ScenarioDbManager *dbManager,
                                     Pxl::SystemConnectedDevicesModel *connectedDevices, QWidget *parent)
    : QWidget(parent)
    , m_dbManager(dbManager)
    , m_eqModel(new DynamicEqTableModel(this))
    , m_channelOverview(new DspChannelOverviewModel(dbManager, connectedDevices, this))
    , m_channelFilterModel(new ChannelFilterModel(this))
{
    // The widgets must exist before the curves, models and connections below refer to them. The
    // selector is also filled while it is still unconnected, so the index change this causes does
    // not reach switchMode before the models and curves are there.
    buildForm();
    Pxl::DCRUniversal *repository = dbManager ? dbManager->repository() : nullptr;
    // The bands get a preset of their own, so they can be fitted, edited in the table and drawn
    // without touching a device. Without a repository the pointer stays null; updateResultItem,
    // onOptimisationFinished and applyAutoEq check for that.
    m_scratchPreset = repository ? repository->createPreset(Pxl::ScenarioSchema::virtualMatrixPresetType, this) : nullptr;
    if (m_scratchPreset) {
        m_scratchPreset->setChildCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("input"), 1);
        m_eqModel->setPreset(m_scratchPreset, bandsAddress());
    }
    m_busy = new ExtendedBusyAnimation(QStringLiteral("://styled-busy.gif"), this);
    m_busy->setObjectName(QStringLiteral("busyAnimation"));

    m_plot->setModel(m_eqModel);
    // Model and FIR curves are gains and belong on the right axis, hence the false in addCurve.
    // Target and result are levels and go on the left axis.
    const auto model = curvePenAndFill(m_modelCurveColor);
    m_modelItem = m_plot->addCurve(model.first, tr("Model Curve"), false);
    m_modelItem->setBrush(model.second);
    const auto fir = curvePenAndFill(m_firCurveColor);
    m_firItem = m_plot->addCurve(fir.first, tr("FIR"), false);
    m_firItem->setBrush(fir.second);
    m_targetItem = m_plot->addCurve(QPen(m_targetCurveColor), tr("Target Response"), true);
    m_resultItem = m_plot->addCurve(applyResultPen(m_resultCurveColor), tr("Result"), true);
    m_resultItem->setVisible(false);

    m_channelFilterModel->setSourceModel(m_channelOverview);
    m_channelOverviewView->setModel(m_channelFilterModel);
    new SyncStateDelegate(m_channelOverviewView, QSize(12, 12));
    new SyncStateDelegate(m_associatedChannelsView, QSize(12, 12));

    PxaGui::setUpEqTableView(m_eqTable);
    m_eqTable->setItemDelegate(new StyledEqTableDelegate(m_eqTable));
    m_eqTable->setModel(m_eqModel);
    m_eqTable->setColumnHidden(DynamicEqTableModel::RemoveColumn, true);
    m_eqTable->setRelativeColumnSizes(m_columnWidths);

    connect(m_recompute, &QPushButton::clicked, this, &ApplyAutoEqWidget::recompute);
    connect(m_applyToSelector, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ApplyAutoEqWidget::switchMode);
    connect(m_channelOverviewView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ApplyAutoEqWidget::updateEqLimit);
    connect(m_eqModel, &EqTableModel::eqEffectivelyChanged, this, &ApplyAutoEqWidget::updateResultItem);
    connect(m_eqModel, &QAbstractItemModel::rowsInserted, this, &ApplyAutoEqWidget::updateLabels);
    connect(m_eqModel, &QAbstractItemModel::rowsRemoved, this, &ApplyAutoEqWidget::updateLabels);
    connect(m_eqModel, &QAbstractItemModel::modelReset, this, &ApplyAutoEqWidget::updateLabels);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &ApplyAutoEqWidget::acceptRequested);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &ApplyAutoEqWidget::rejectRequested);

    // No index change has reached switchMode so far, so whatever depends on the mode, such as the
    // visibility of the FIR curve, is set up by a direct call.
    showModePages(m_applyToSelector->currentIndex());
    m_applyStack->setCurrentIndex(1);
    m_iirFirStack->setCurrentIndex(0);
    updateOkButton();
    updateRecomputeButton();
}

// The connections are cut first because their handlers use members of this class, which are gone
// by the time the QObject destructor would drop the connections itself. Deleting the association
// model is harmless when it is null.
ApplyAutoEqWidget::~ApplyAutoEqWidget()
{
    disconnect(m_startedConnection);
    disconnect(m_changedConnection);
    delete m_associatedModel;
}

// The one address at which bands are kept in the scratch preset. The table model, the fit, the
// result curve and applyAutoEq all use it, so they see the same bands. It names the single "input"
// child that the constructor creates.
Pxa::TIAddr ApplyAutoEqWidget::bandsAddress()
{
    return Pxa::TIAddr::deviceRoot().child(QStringLiteral("input"), 0);
}

// Creates the widgets and layouts only. Models, delegates and signal connections are added by the
// constructor afterwards.
void ApplyAutoEqWidget::buildForm()
{
    setObjectName(QStringLiteral("ApplyAutoEqWidget"));
    setWindowTitle(tr("Apply Auto EQ as IIR..."));
    resize(656, 530);
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    m_plot = new ApplyAutoEqPlot(this);
    m_plot->setObjectName(QStringLiteral("plot"));
    m_plot->setMinimumHeight(200);
    grid->addWidget(m_plot, 0, 0, 1, 2);

    m_applyGroup = new QGroupBox(tr("Apply to..."), this);
    m_applyGroup->setObjectName(QStringLiteral("applyGroup"));
    auto *applyLayout = new QVBoxLayout(m_applyGroup);
    m_applyToSelector = new QComboBox(m_applyGroup);
    m_applyToSelector->setObjectName(QStringLiteral("applyToSelector"));
    // The order of these entries is binding: mode() returns the selector's index and the code
    // compares it with the mode constants, so an entry cannot be moved or inserted without
    // adapting those.
    m_applyToSelector->addItems({tr("Virtual Matrix"), tr("Input FIRs"), tr("Connected DSPs (IIR)"),
                                 tr("Selected Channels (IIR):")});
    m_applyStack = new QStackedWidget(m_applyGroup);
    m_applyStack->setObjectName(QStringLiteral("applyStack"));
    auto *vmPage = new QWidget;
    vmPage->setObjectName(QStringLiteral("virtualMatrixPage"));
    auto *vmLayout = new QVBoxLayout(vmPage);
    auto *vmLabel = new QLabel(
        tr("<h2>Auto EQ will be applied to Virtual Matrix only and have no effect on connected devices</h2>"), vmPage);
    vmLabel->setObjectName(QStringLiteral("label"));
    vmLabel->setWordWrap(true);
    vmLayout->addWidget(vmLabel);
    auto *associatedPage = new QWidget;
    associatedPage->setObjectName(QStringLiteral("associatedDspsPage"));
    auto *associatedLayout = new QVBoxLayout(associatedPage);
    associatedLayout->setContentsMargins(0, 0, 0, 0);
    m_associatedChannelsView = new QListView(associatedPage);
    m_associatedChannelsView->setObjectName(QStringLiteral("associatedChannelsView"));
    m_associatedChannelsView->setSelectionMode(QAbstractItemView::NoSelection);
    m_associatedChannelsLabel =
        new QLabel(tr("Not all of the asscociated speakers are conntected to a DSP device."), associatedPage);
    m_associatedChannelsLabel->setObjectName(QStringLiteral("associatedChannelsLabel"));
    m_associatedChannelsLabel->setWordWrap(true);
    // updateLabels joins its texts with HTML line breaks and puts escaped names into them, so the
    // label has to interpret its text as rich text.
    m_associatedChannelsLabel->setTextFormat(Qt::RichText);
    m_associatedChannelsLabel->setProperty("isAlert", true);
    associatedLayout->addWidget(m_associatedChannelsView);
    associatedLayout->addWidget(m_associatedChannelsLabel);
    auto *customPage = new QWidget;
    customPage->setObjectName(QStringLiteral("customChannelsPage"));
    auto *customLayout = new QVBoxLayout(customPage);
    customLayout->setContentsMargins(0, 0, 0, 0);
    m_channelOverviewView = new QListView(customPage);
    m_channelOverviewView->setObjectName(QStringLiteral("channelOverview"));
    m_channelOverviewView->setSelectionMode(QAbstractItemView::MultiSelection);
    m_channelSelectionLabel = new QLabel(tr("All selected channels offer at least X parametric EQs."), customPage);
    m_channelSelectionLabel->setObjectName(QStringLiteral("channelSelectionLabel"));
    customLayout->addWidget(m_channelOverviewView);
    customLayout->addWidget(m_channelSelectionLabel);
    // showModePages addresses these pages by index: 0 for the virtual matrix, 1 for the associated
    // channels, shared by input FIR and connected DSP mode, and 2 for the free selection.
    m_applyStack->addWidget(vmPage);
    m_applyStack->addWidget(associatedPage);
    m_applyStack->addWidget(customPage);
    applyLayout->addWidget(m_applyToSelector);
    applyLayout->addWidget(m_applyStack);
    grid->addWidget(m_applyGroup, 1, 0);

    m_iirFirStack = new QStackedWidget(this);
    m_iirFirStack->setObjectName(QStringLiteral("iirFirStack"));
    m_iirFirStack->setMinimumWidth(50);
    auto *iirPage = new QWidget;
    iirPage->setObjectName(QStringLiteral("iirPage"));
    auto *iirPageLayout = new QVBoxLayout(iirPage);
    iirPageLayout->setContentsMargins(0, 0, 0, 0);
    m_iirGroup = new QGroupBox(tr("IIR Auto EQ"), iirPage);
    m_iirGroup->setObjectName(QStringLiteral("iirGroup"));
    auto *iirLayout = new QVBoxLayout(m_iirGroup);
    auto *form = new QFormLayout;
    form->setObjectName(QStringLiteral("formLayout"));
    auto *countLabel = new QLabel(tr("Number of EQs"), m_iirGroup);
    countLabel->setObjectName(QStringLiteral("numberOfBiquadsLabel"));
    m_nBiquads = new QSpinBox(m_iirGroup);
    m_nBiquads->setObjectName(QStringLiteral("nBiquadsSpinBox"));
    m_nBiquads->setMinimum(1);
    // This is the upper bound without any channel to restrict it. updateEqLimit starts from the
    // same 20, so the two numbers have to change together.
    m_nBiquads->setMaximum(20);
    m_nBiquads->setValue(5);
    form->addRow(countLabel, m_nBiquads);
    m_recompute = new QPushButton(tr("Recompute"), m_iirGroup);
    m_recompute->setObjectName(QStringLiteral("recomputeButton"));
    if (GlobalStyleParams *style = GlobalStyleParams::instance())
        m_recompute->setIcon(style->icon(QStringLiteral("exchange32")));
    m_eqTable = new FixedRelativeColumnSizeTableView(m_iirGroup);
    m_eqTable->setObjectName(QStringLiteral("eqTable"));
    m_eqTable->setProperty("hasHeader", true);
    iirLayout->addLayout(form);
    iirLayout->addWidget(m_recompute);
    iirLayout->addWidget(m_eqTable);
    iirPageLayout->addWidget(m_iirGroup);
    auto *firPage = new QWidget;
    firPage->setObjectName(QStringLiteral("firPage"));
    auto *firPageLayout = new QVBoxLayout(firPage);
    firPageLayout->setContentsMargins(0, 0, 0, 0);
    auto *firGroup = new QGroupBox(tr("FIR Auto EQ"), firPage);
    firGroup->setObjectName(QStringLiteral("firGroup"));
    auto *firLayout = new QVBoxLayout(firGroup);
    auto *firLabel = new QLabel(tr("FIR Auto EQ is computed with minimal phase (minimum latency)."), firGroup);
    firLabel->setObjectName(QStringLiteral("label_2"));
    firLabel->setWordWrap(true);
    firLayout->addWidget(firLabel);
    firLayout->addStretch(1);
    firPageLayout->addWidget(firGroup);
    m_iirFirStack->addWidget(iirPage);
    m_iirFirStack->addWidget(firPage);
    grid->addWidget(m_iirFirStack, 1, 1);

    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    grid->addWidget(m_buttonBox, 2, 0, 1, 2);
}

int ApplyAutoEqWidget::mode() const
{
    return m_applyToSelector->currentIndex();
}

// Returns null if no FIR was designed for this tap count. The pointer is only borrowed from
// m_firByTaps, which designFirs clears, so it should be used at once and not be kept.
const Pxa::FirFilter *ApplyAutoEqWidget::firForTaps(int taps) const
{
    const auto found = m_firByTaps.find(taps);
    return found == m_firByTaps.end() ? nullptr : found->second.get();
}

bool ApplyAutoEqWidget::modelCurveUsable() const
{
    // A model curve without any gain (no listener to judge at, or systems
    // silent there) asks for nothing: no FIR is designed from it and nothing
    // is fitted to it.
    return m_autoEq && !m_modelCurveUpdating && Pxl::autoEqModelCurveRealisable(m_autoEq->curves());
}

// Moves the widget to another object, or to none when null is passed. The old connections are
// dropped before the new object is read, so a late signal from the previous object cannot change
// what is shown for the new one.
void ApplyAutoEqWidget::setAutoEqObject(Pxl::AutoEqObject *object)
{
    m_channelOverview->rebuild();
    disconnect(m_startedConnection);
    disconnect(m_changedConnection);
    m_startedConnection = {};
    m_changedConnection = {};
    m_autoEq = object;
    if (!object) {
        if (m_associatedModel) {
            m_associatedChannelsView->setModel(nullptr);
            m_associatedModel->deleteLater();
            m_associatedModel = nullptr;
        }
        // Once disconnected, no ready signal will arrive to end a pending update. Without this
        // reset the widget would stay locked as busy.
        m_modelCurveUpdating = false;
        updateBusyState();
        return;
    }
    // A computation may already be running, and its start signal is then in the past. Asking the
    // object for its state brings the busy flag in line before the signals take over.
    if (object->isModelCurveReady())
        onModelCurveReady();
    else
        onModelCurveStarted();
    updateTargetItem();
    updateResultItem();
    m_startedConnection = connect(object, &Pxl::AutoEqObject::modelCurveComputationStarted, this,
                                  &ApplyAutoEqWidget::onModelCurveStarted);
    m_changedConnection =
        connect(object, &Pxl::AbstractPersistentObject::somethingChanged, this, [this](const QString &key) {
            if (key == QLatin1String("calc.model_curve")) {
                onModelCurveReady();
                // In input FIR mode onModelCurveReady has already refreshed the result through
                // designFirs. In the other modes this call is what brings the new source curve
                // into the result.
                updateResultItem();
            } else if (Pxl::isAutoEqTargetKey(key)) {
                updateTargetItem();
            }
        });
    replaceAssociatedModel(object);

    // Picks the most direct destination that reaches all associated speakers. Input FIRs win if no
    // speaker is left unconnected; otherwise the model is rebuilt with FIR mode off and asked
    // again. If that leaves none unconnected, connected DSP mode is chosen, and if one speaker is
    // still missing, the virtual matrix.
    int index = InputFirMode;
    if (!m_associatedModel->unconnectedSpeakers().isEmpty()) {
        m_associatedModel->setFirMode(false);
        m_associatedModel->rebuild();
        index = m_associatedModel->unconnectedSpeakers().isEmpty() ? ConnectedDspMode : VirtualMatrixMode;
    }
    // setCurrentIndex emits nothing when the index stays the same, so switchMode is called
    // directly in that case. It has to run for each new object, because the associated channels,
    // and with them FIRs and limits, may differ.
    if (m_applyToSelector->currentIndex() == index)
        switchMode(index);
    else
        m_applyToSelector->setCurrentIndex(index);
    updateEqLimit();
}

// Builds the association model for the new object and hands it to the view before the old one is
// released, so the view does not point to a model about to be deleted. The new model is the
// context of both connections, which therefore end with it, and the old one goes through
// deleteLater so that events still in progress can finish.
void ApplyAutoEqWidget::replaceAssociatedModel(Pxl::AutoEqObject *object)
{
    auto *model = new ChannelAssociatedModel(m_dbManager ? m_dbManager->repository() : nullptr, m_channelOverview,
                                             object);
    model->rebuild();
    model->setSourceModel(m_channelOverview);
    const QPointer<ChannelAssociatedModel> guarded(model);
    connect(object, &Pxl::AbstractPersistentObject::somethingChanged, model, [guarded](const QString &key) {
        if (guarded && key == QLatin1String("calc.speakers"))
            guarded->rebuild();
    });
    if (Pxl::ScenarioDbManager *manager = object->scenarioDbManager())
        connect(manager, &Pxl::ScenarioDbManager::transitionFinished, model, [guarded] {
            if (guarded)
                guarded->rebuild();
        });
    m_associatedChannelsView->setModel(model);
    if (m_associatedModel)
        m_associatedModel->deleteLater();
    m_associatedModel = model;
}

void ApplyAutoEqWidget::onModelCurveStarted()
{
    m_modelCurveUpdating = true;
    updateBusyState();
}

void ApplyAutoEqWidget::onModelCurveReady()
{
    // The flag has to be cleared before designFirs runs: modelCurveUsable returns false while it
    // is set, and no FIR would be designed from the curve that just arrived.
    m_modelCurveUpdating = false;
    if (m_autoEq) {
        const Pxl::Orv::AutoEqCurves &curves = m_autoEq->curves();
        setDbCurveSamples(m_modelItem, curves.modelCurve, curves.grid.angularStep);
    }
    if (mode() == InputFirMode)
        designFirs();
    m_plot->replot();
    updateBusyState();
}

// Derives the enabled state from the two flags and must be called after either of them changes.
// The whole button box is disabled while busy, Cancel included. If both activities run at once,
// the message about the model curve takes precedence.
void ApplyAutoEqWidget::updateBusyState()
{
    const bool busy = m_recomputing || m_modelCurveUpdating;
    m_plot->setEnabled(!busy);
    m_applyGroup->setEnabled(!busy);
    m_iirGroup->setEnabled(!busy);
    m_buttonBox->setEnabled(!busy);
    m_busy->setExplanation(m_modelCurveUpdating ? tr("Updating Model Curve...") : tr("Finding optimal EQs..."));
    m_busy->setBusy(busy);
    updateOkButton();
    updateRecomputeButton();
}

// Sets the button's own state, which takes effect only while the button box around it is enabled.
// A running fit matters just for the modes that apply bands, so input FIR mode ignores it here.
void ApplyAutoEqWidget::updateOkButton()
{
    if (QPushButton *ok = m_buttonBox->button(QDialogButtonBox::Ok))
        ok->setEnabled(!m_modelCurveUpdating && !(m_recomputing && mode() != InputFirMode));
}

void ApplyAutoEqWidget::updateRecomputeButton()
{
    m_recompute->setEnabled(modelCurveUsable() && !m_recomputing);
}

// Brings pages, association model and curves in line with a mode. The association model must be
// switched and rebuilt before designFirs, since designFirs takes its channels, and so the tap
// counts, from that model.
void ApplyAutoEqWidget::showModePages(int index)
{
    m_applyStack->setCurrentIndex(index == VirtualMatrixMode ? 0 : index == SelectedChannelsMode ? 2 : 1);
    m_iirFirStack->setCurrentIndex(index == InputFirMode ? 1 : 0);
    if (m_associatedModel) {
        m_associatedModel->setFirMode(index == InputFirMode);
        m_associatedModel->rebuild();
    }
    m_plot->setModelHidden(index == InputFirMode);
    m_firItem->setVisible(index == InputFirMode);
    if (index == InputFirMode)
        designFirs();
    m_plot->updateCurves();
    m_plot->replot();
}

// Runs on each mode change and also directly from setAutoEqObject. The order counts: showModePages
// rebuilds the association model, and the limit as well as the preselection below are derived from
// it.
void ApplyAutoEqWidget::switchMode(int index)
{
    showModePages(index);
    updateEqLimit();
    updateResultItem();
    updateOkButton();
    if (index != SelectedChannelsMode || !m_autoEq || !m_associatedModel)
        return;
    // On entering the free selection, the channels associated with the object are preselected and
    // the others deselected, which replaces an earlier selection. A row whose device is not an
    // amplifier gives a null cast and is deselected. Each change of the selection also triggers
    // updateEqLimit.
    QItemSelectionModel *selection = m_channelOverviewView->selectionModel();
    for (int row = 0; row < m_channelFilterModel->rowCount(); ++row) {
        const QModelIndex index = m_channelFilterModel->index(row, 0);
        auto *amplifier =
            qobject_cast<Pxl::AmplifierObject *>(index.data(DspChannelOverviewModel::DeviceRole).value<Pxl::DeviceObject *>());
        const Channel channel{amplifier, index.data(DspChannelOverviewModel::ChannelRole).value<Pxa::TIAddr>()};
        const bool associated = amplifier && m_associatedModel->contains(channel);
        selection->select(index, (associated ? QItemSelectionModel::Select : QItemSelectionModel::Deselect)
                                     | QItemSelectionModel::Rows);
    }
}

// Returns the destination channels of the current mode as pairs of device and address. The list is
// empty for the virtual matrix, which applyAutoEq handles on its own. The device pointer may be
// null, so callers test it before use.
QVector<ApplyAutoEqWidget::Channel> ApplyAutoEqWidget::channelsOfMode() const
{
    QVector<Channel> channels;
    switch (mode()) {
    case InputFirMode:
    case ConnectedDspMode:
        if (m_associatedModel) {
            for (int row = 0; row < m_associatedModel->rowCount(); ++row) {
                const QModelIndex index = m_associatedModel->index(row, 0);
                channels.append({index.data(DspChannelOverviewModel::DeviceRole).value<Pxl::DeviceObject *>(),
                                 index.data(DspChannelOverviewModel::ChannelRole).value<Pxa::TIAddr>()});
            }
        }
        break;
    case SelectedChannelsMode: {
        const QModelIndexList rows = m_channelOverviewView->selectionModel()->selectedRows();
        for (const QModelIndex &index : rows)
            channels.append({index.data(DspChannelOverviewModel::DeviceRole).value<Pxl::DeviceObject *>(),
                             index.data(DspChannelOverviewModel::ChannelRole).value<Pxa::TIAddr>()});
        break;
    }
    default:
        break;
    }
    return channels;
}

// Limits the number of bands to what the weakest channel offers. With channels of 10 and 6 EQ
// slots the maximum becomes 6, and the spin box itself pulls a value of 8 down to 6; it does not
// go back up when the limit rises again. Channels without an active preset, or missing from it, do
// not count.
void ApplyAutoEqWidget::updateEqLimit()
{
    if (!m_autoEq)
        return;
    int limit = 20;
    for (const Channel &channel : channelsOfMode()) {
        Pxa::DPreset *preset = channel.device ? channel.device->activePreset() : nullptr;
        if (preset && preset->findItem(channel.address))
            limit = std::min(limit, preset->childCount(channel.address, QStringLiteral("eq")));
    }
    // A channel with no EQ slot at all gives a limit of 0, but the maximum is kept at 1 so that it
    // does not fall below the spin box's minimum.
    m_nBiquads->setMaximum(std::max(limit, 1));
    updateLabels();
}

// Names are escaped because the text ends up in a rich text label, where a character like an
// ampersand or angle bracket would otherwise be taken as markup. Sorting makes the order
// independent of the model: R and L become "L", "R".
QString ApplyAutoEqWidget::quotedNames(const QStringList &names) const
{
    QStringList sorted;
    for (const QString &name : names)
        sorted.append(QStringLiteral("\"%1\"").arg(name.toHtmlEscaped()));
    std::sort(sorted.begin(), sorted.end());
    return sorted.join(QStringLiteral(", "));
}

// Writes the hints below the channel lists. It reads the association model, the designed FIRs, the
// row count of the table and the maximum of the spin box, so it has to run after any of these
// change. In virtual matrix mode it does nothing.
void ApplyAutoEqWidget::updateLabels()
{
    const int currentMode = mode();
    if ((currentMode == InputFirMode || currentMode == ConnectedDspMode) && m_associatedModel) {
        QStringList names;
        for (Pxl::DeviceObject *speaker : m_associatedModel->unconnectedSpeakers())
            names.append(speaker->name());
        QStringList texts;
        if (!names.isEmpty())
            texts.append(currentMode == InputFirMode
                             ? tr("The speakers %1 do not possess an input FIR and thus cannot be EQed in this "
                                  "setting.")
                                   .arg(quotedNames(names))
                             : tr("The speakers %1 are not completely connected to a DSP and thus cannot be EQed.")
                                   .arg(quotedNames(names)));
        if (currentMode == InputFirMode) {
            QStringList skipped;
            for (const Channel &channel : channelsOfMode()) {
                // A device is listed if its type has no FIR taps, or if a design for its tap count
                // is missing although the model curve is usable. While the curve is unusable no
                // FIR exists for anyone, and naming the devices would be misleading.
                const int taps = channel.device ? Pxl::firTapsForDeviceType(channel.device->deviceTypeId()) : 0;
                if (channel.device && (taps <= 0 || (modelCurveUsable() && !firForTaps(taps))))
                    skipped.append(channel.device->name());
            }
            // Several channels can belong to one device, whose name should appear once.
            skipped.removeDuplicates();
            if (!skipped.isEmpty())
                texts.append(tr("No FIR can be designed for the channels of %1; they are skipped.")
                                 .arg(quotedNames(skipped)));
        }
        m_associatedChannelsLabel->setText(texts.join(QStringLiteral("<br>")));
        m_associatedChannelsLabel->setVisible(!texts.isEmpty());
    }
    if (currentMode == SelectedChannelsMode) {
        const int used = m_eqModel->rowCount();
        // The spin box maximum doubles as the result of updateEqLimit. If 5 bands are in the table
        // and the weakest selected channel has 3 slots, 3 is less than 5 and the label turns into
        // an alert.
        const int offered = m_nBiquads->maximum();
        PxaGui::setBoolStyleProperty(m_channelSelectionLabel, "isAlert", offered < used);
        if (m_channelOverviewView->selectionModel()->selectedRows().isEmpty())
            m_channelSelectionLabel->setText(tr("No channel selected"));
        else if (offered < used)
            m_channelSelectionLabel->setText(
                tr("Some of the selected channels offer only %1 parametric EQs, but %2 are used.")
                    .arg(offered)
                    .arg(used));
        else
            m_channelSelectionLabel->setText(tr("All selected channels offer at least %1 parametric EQs.").arg(offered));
    }
}

// The target comes from the object's configuration, and building it can throw. In that case the
// curve is emptied, so that no target of an earlier configuration stays on screen.
void ApplyAutoEqWidget::updateTargetItem()
{
    if (!m_autoEq)
        return;
    try {
        const Pxa::TargetResponse target(m_autoEq->config(), Pxa::FrequencyGrid::standard());
        setMagnitudeCurveSamples(m_targetItem, target, applyPlotFrequencies());
    } catch (const std::exception &e) {
        qCWarning(lcAutoEqGui).noquote() << "No target response:" << e.what();
        m_targetItem->setSamples(QVector<QPointF>());
    }
    m_plot->replot();
}

// Predicts the level after equalisation by multiplying the source curve with the response of the
// current filter: the first available FIR in input FIR mode, otherwise the active bands of the
// scratch preset in series. If there is no filter or no source curve, the result is hidden and its
// samples are cleared.
void ApplyAutoEqWidget::updateResultItem()
{
    const Pxa::Filter *filter = nullptr;
    if (mode() == InputFirMode) {
        for (const auto &entry : m_firByTaps) {
            if (entry.first > 0 && entry.second) {
                filter = entry.second.get();
                break;
            }
        }
    } else if (m_scratchPreset) {
        auto chain = std::make_shared<Pxa::SerialFilter>(Pxa::FrequencyGrid::standard());
        if (Pxa::TreeItem *parent = m_scratchPreset->findItem(bandsAddress())) {
            for (Pxa::TreeItem *eq : parent->children(QStringLiteral("eq"))) {
                if (!eq->childValue(QStringLiteral("active"), 0).toBool())
                    continue;
                try {
                    // A band that cannot be converted is logged and left out, while the remaining
                    // ones still count towards the result.
                    chain->append(Pxa::biquadFromTreeItem(eq, 48000.0));
                } catch (const std::exception &e) {
                    qCWarning(lcAutoEqGui).noquote() << "EQ band left out of the result:" << e.what();
                }
            }
        }
        m_resultFilter = chain;
        filter = m_resultFilter.get();
    }
    const bool usable = filter && m_autoEq && !m_autoEq->curves().sourceCurve.isEmpty();
    m_resultItem->setVisible(usable);
    if (!usable) {
        m_resultItem->setSamples(QVector<QPointF>());
        m_plot->replot();
        return;
    }
    const Pxl::Orv::AutoEqCurves &curves = m_autoEq->curves();
    QVector<QPointF> points;
    points.reserve(curves.sourceCurve.size());
    // Index 0 is 0 Hz and is skipped. The grid is in angular frequency, so the plot position is
    // omega divided by 2 pi. The source curve is linear: a value of 1 with a filter magnitude of 2
    // gives 20 log10(2), about 6 dB. A product of 0 gives minus infinity, which the check below
    // drops.
    for (int i = 1; i < curves.sourceCurve.size(); ++i) {
        const double omega = i * curves.grid.angularStep;
        const double level = 20.0 * std::log10(curves.sourceCurve[i] * std::abs(filter->response(omega)));
        if (std::isfinite(level))
            points.append(QPointF(omega / (2.0 * M_PI), level));
    }
    m_resultItem->setSamples(points);
    m_plot->replot();
}

// Designs the FIRs from scratch for the channels of the current mode, one per tap count, so three
// channels with equal tap counts share one design. Clearing comes first, so an unusable model
// curve leaves no outdated FIR behind. Result and labels depend on the map and are refreshed at
// the end.
void ApplyAutoEqWidget::designFirs()
{
    m_firByTaps.clear();
    if (modelCurveUsable()) {
        for (const Channel &channel : channelsOfMode()) {
            const int taps = channel.device ? Pxl::firTapsForDeviceType(channel.device->deviceTypeId()) : 0;
            if (taps <= 0 || m_firByTaps.count(taps))
                continue;
            try {
                m_firByTaps[taps] = Pxl::autoEqInputFir(m_autoEq->curves(), taps);
            } catch (const std::exception &e) {
                qCWarning(lcAutoEqGui).noquote() << "No FIR of" << taps << "taps:" << e.what();
            }
        }
    }
    const Pxa::FirFilter *fir = nullptr;
    int taps = 0;
    // Only one design is drawn even when devices differ in tap count. updateResultItem picks its
    // FIR by the same rule, so the FIR curve and the result belong together. The null check covers
    // an entry that the map may have created before the design threw, since the evaluation order
    // of that assignment depends on the language standard.
    for (const auto &entry : m_firByTaps) {
        if (entry.first > 0 && entry.second) {
            fir = entry.second.get();
            taps = entry.first;
            break;
        }
    }
    if (!fir) {
        m_firItem->setSamples(QVector<QPointF>());
    } else {
        m_firItem->setTitle(tr("FIR (%1 Taps)").arg(taps));
        setMagnitudeCurveSamples(m_firItem, *fir, applyPlotFrequencies());
    }
    updateResultItem();
    updateLabels();
}

// Starts a fit in the background and returns at once; onOptimisationFinished completes it. The
// guard allows one fit at a time and refuses a model curve that is pending or has nothing to fit.
void ApplyAutoEqWidget::recompute()
{
    if (!modelCurveUsable() || m_recomputing)
        return;
    m_recomputing = true;
    updateBusyState();
    const int requested = m_nBiquads->value();
    const Pxl::Orv::AutoEqCurves &curves = m_autoEq->curves();
    // Deleting the previous watcher also removes its connection, so an old fit cannot report into
    // the new one.
    delete m_optimisation;
    m_optimisation = new QFutureWatcher<Pxl::BiquadFilterList>(this);
    // The signal is connected before setFuture, so that a fit finishing immediately is not missed.
    // The requested number is captured by value because the spin box may be changed or clamped
    // before the fit is done.
    connect(m_optimisation, &QFutureWatcherBase::finished, this,
            [this, requested] { onOptimisationFinished(requested); });
    m_optimisation->setFuture(Pxl::startAutoEqOptimization(requested, curves.modelCurve, curves.grid));
}

// Collects the fit, where result() also rethrows an exception from the background task. Bands are
// written only if there are enough filters: with 5 requested and 3 found, the failure text is set
// and the previous bands stay in the table.
void ApplyAutoEqWidget::onOptimisationFinished(int requested)
{
    QString failure;
    Pxl::BiquadFilterList filters;
    try {
        filters = m_optimisation->future().result();
        if (int(filters.size()) < requested)
            failure = tr("The optimiser found %1 of %2 EQs.").arg(filters.size()).arg(requested);
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (failure.isEmpty() && m_scratchPreset) {
        try {
            // The number of band items is matched to the request first, so that each filter has an
            // item to go to. Indexing filters up to requested is within range because fewer
            // filters were already treated as a failure.
            m_scratchPreset->setChildCount(bandsAddress(), QStringLiteral("eq"), requested);
            const QList<Pxa::TreeItem *> items =
                m_scratchPreset->item(bandsAddress())->children(QStringLiteral("eq"));
            for (int i = 0; i < requested && i < items.size(); ++i)
                Pxa::writeBiquadToItem(*filters[size_t(i)], items[i]);
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
    }
    // The flag is cleared after success and failure alike, otherwise the widget would stay locked.
    // The error message comes last, when controls, labels and result already show the final state.
    m_recomputing = false;
    updateBusyState();
    updateLabels();
    updateResultItem();
    if (!failure.isEmpty()) {
        qCWarning(lcAutoEqGui).noquote() << "Finding optimal EQs failed:" << failure;
        PxaGui::Prompter::critical(this, tr("Finding optimal EQs failed"), failure);
    }
}

// Writes the filters to the destination of the current mode. It returns false only if the virtual
// matrix has no matching output, and true also when there was nothing to apply or when single
// channels were skipped.
bool ApplyAutoEqWidget::applyAutoEq()
{
    if (!m_autoEq || !m_scratchPreset)
        return true;
    const Pxa::TIAddr source = bandsAddress();
    switch (mode()) {
    case VirtualMatrixMode: {
        auto *presets = m_dbManager ? qobject_cast<Pxl::PresetsSystemModel *>(m_dbManager->presetsModel()) : nullptr;
        Pxa::DPreset *matrix = presets ? presets->virtualMatrixPreset() : nullptr;
        const int row = m_autoEq->modelRow();
        // The output has the same index as the object's model row, so row 2 goes to output 2. The
        // max merely keeps the address valid for a row of -1, which the next check rejects before
        // anything is copied.
        const Pxa::TIAddr output = Pxa::TIAddr::deviceRoot().child(QStringLiteral("output"), std::max(row, 0));
        if (!matrix || row < 0 || !matrix->findItem(output)) {
            PxaGui::Prompter::critical(this, tr("Applying Auto EQ failed"),
                                       tr("The Virtual Matrix has no channel for Subsystem \"%1\"; nothing was "
                                          "applied.")
                                           .arg(m_autoEq->name()));
            return false;
        }
        Pxa::copyChildItems(m_scratchPreset, source, matrix, output, QStringLiteral("eq"));
        return true;
    }
    case InputFirMode: {
        // All channels are checked before the first tap is written. A channel without an active
        // preset, FIR item or usable design is logged and skipped, and the others still get their
        // FIR.
        QVector<QPair<Pxa::TreeItem *, const Pxa::FirFilter *>> writes;
        for (const Channel &channel : channelsOfMode()) {
            Pxa::DPreset *preset = channel.device ? channel.device->activePreset() : nullptr;
            const int taps = channel.device ? Pxl::firTapsForDeviceType(channel.device->deviceTypeId()) : 0;
            const Pxa::FirFilter *fir = taps > 0 ? firForTaps(taps) : nullptr;
            Pxa::TreeItem *item = preset ? preset->findItem(channel.address.child(QStringLiteral("fir"), 0)) : nullptr;
            // A design that is not finite is skipped like a missing one.
            if (!fir || !item || !fir->taps().is_finite()) {
                qCWarning(lcAutoEqGui).noquote()
                    << "No input FIR written to" << (channel.device ? channel.device->name() : QString())
                    << channel.address.toString();
                continue;
            }
            writes.append({item, fir});
        }
        for (const auto &write : writes)
            Pxa::writeFirTapsToItem(write.second, write.first);
        return true;
    }
    default: {
        Pxa::TreeItem *bands = m_scratchPreset->findItem(source);
        const QList<Pxa::TreeItem *> sourceBands = bands ? bands->children(QStringLiteral("eq")) : QList<Pxa::TreeItem *>();
        // Only these five values of a slot are transferred; anything else stored there is left as
        // it is.
        static const QStringList tags{QStringLiteral("active"), QStringLiteral("eqtype"), QStringLiteral("frequency"),
                                      QStringLiteral("gain"), QStringLiteral("quality")};
        for (const Channel &channel : channelsOfMode()) {
            Pxa::DPreset *preset = channel.device ? channel.device->activePreset() : nullptr;
            if (!preset || !preset->findItem(channel.address))
                continue;
            // Each slot of the channel is set, so no earlier EQ remains active beside the new
            // ones. With 5 bands and 8 slots, slots 0 to 4 receive the bands and 5 to 7 are just
            // switched off, keeping their other values. With 3 slots only the first 3 bands fit,
            // and with no bands at all the channel's EQs are all switched off.
            const int slotCount = preset->childCount(channel.address, QStringLiteral("eq"));
            for (int i = 0; i < slotCount; ++i) {
                const Pxa::TIAddr slot = channel.address.child(QStringLiteral("eq"), i);
                if (i < sourceBands.size()) {
                    for (const QString &tag : tags)
                        preset->setValue(slot.child(tag, 0), sourceBands[i]->childValue(tag, 0));
                } else {
                    preset->setValue(slot.child(QStringLiteral("active"), 0), false);
                }
            }
        }
        return true;
    }
    }
}

// The pen goes through the plot rather than directly to the curve, because the plot's pen helper
// has to know the undimmed pen. The fill is not part of that and is set on the curve itself.
void ApplyAutoEqWidget::setModelCurveColor(const QColor &colour)
{
    m_modelCurveColor = colour;
    const auto pen = curvePenAndFill(colour);
    m_plot->setCurvePen(m_modelItem, pen.first);
    m_modelItem->setBrush(pen.second);
}

void ApplyAutoEqWidget::setFirCurveColor(const QColor &colour)
{
    m_firCurveColor = colour;
    const auto pen = curvePenAndFill(colour);
    m_plot->setCurvePen(m_firItem, pen.first);
    m_firItem->setBrush(pen.second);
}

void ApplyAutoEqWidget::setTargetCurveColor(const QColor &colour)
{
    m_targetCurveColor = colour;
    m_plot->setCurvePen(m_targetItem, QPen(colour));
}

void ApplyAutoEqWidget::setResultCurveColor(const QColor &colour)
{
    m_resultCurveColor = colour;
    // Uses the same helper as the constructor, so a new colour keeps the line's width and style.
    m_plot->setCurvePen(m_resultItem, applyResultPen(colour));
}
