/*
 * Builds the speaker page: a header with sampling rate, microphone distance and metadata, and one
 * section per output with measurement, delay, category and EQ. Most fields are bound to the
 * working preset by one connector, but the measurement combos are synchronised by hand, with
 * selectMeasurementOfOutput() reading the preset and onMeasurementPicked() writing it. While
 * m_updating is set, changes come from the page itself and are not written back;
 * m_measurementsResetting does the same for resets of the measurement list. Sections must be built
 * in index order from 0, because m_outputs is filled by appending and read by output index.
 */
#include "designer/pages/basicconfigurationwidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

#include <limits>

#include "common/dialogs/importmeasurementfiles.h"
#include "common/editors/delayeditor.h"
#include "common/editors/speedofsound.h"
#include "common/editors/uipresetconnector.h"
#include "common/inputs/cautiouscombobox.h"
#include "common/inputs/cautiousdoublespinbox.h"
#include "common/inputs/cautiousspinbox.h"
#include "common/inputs/devicestringvalidator.h"
#include "common/inputs/lineedit.h"
#include "common/inputs/systemidvalidator.h"
#include "common/models/developereqtablemodel.h"
#include "common/tables/designerpatterns.h"
#include "common/utils/guiutils.h"
#include "designer/editors/eqeditor.h"
#include "designer/editors/globalideditor.h"
#include "designer/frame/configurationfunctions.h"
#include "designer/measurements/measurementcleanupdialog.h"
#include "designer/measurements/measurementinfodisplay.h"
#include "pxa/preset/dpreset.h"
#include "pxa/presetfilters/treefilters.h"
#include "pxa/repo/presetfunctions.h"
#include "pxa/tree/presetdescription.h"
#include "pxl/core/logcategories.h"
#include "pxl/db/measurementlistmodel.h"
#include "pxl/designer/presetmanager.h"
#include "pxl/rules/presetaddresses.h"

namespace {

// Dynamic property that holds the output index on a section's combo and buttons, so that one slot
// can serve all sections; outputOfSender() reads it back.
const char *const basicPageOutputProperty = "OutputNo";
// The sampling rates offered for crossover presets: 48 kHz and 96 kHz.
const int basicPageOfferedRateCodes[] = {1, 3};
// For this preset type the page offers the choice of sampling rate and lets the pre-FIR delay step
// by single samples.
const int basicPageCrossoverPresetType = 4000;
// An output with this algorithm keeps it when its channel EQ is edited, see onChannelEqChanged().
const int basicPageImportedFirAlgorithm = 254;
// Air at 20 °C, as everywhere in the designer.
const double basicPageAirCelsius = 20.0;

using BasicProxy = UiPresetConnector::PresetProxy;

// Gives the full address, as needed for reading the preset or a proxy directly. The connector's
// connectWidget() calls instead take addresses relative to the "device" base set in the
// constructor.
Pxa::TIAddr basicOutputAddr(int output, const char *tag)
{
    return Pxl::outputAddr(output).child(QString::fromLatin1(tag));
}

CautiousDoubleSpinBox *basicDistanceBox(const QString &name, const QString &suffix, double step, QWidget *parent)
{
    auto *box = new CautiousDoubleSpinBox(parent);
    box->setObjectName(name);
    box->setSuffix(suffix);
    box->setDecimals(2);
    box->setSingleStep(step);
    // Without keyboard tracking a value is reported when the entry is finished, so the three
    // linked boxes do not convert and overwrite each other on half-typed numbers.
    box->setKeyboardTracking(false);
    box->setRange(0.0, 1e6);
    return box;
}

UiPresetConnector::ElementState basicShownIf(bool shown)
{
    return shown ? UiPresetConnector::Enabled : UiPresetConnector::Hidden;
}

// The connector makes an "enabled" group box checkable; these boxes are only
// shown or hidden.
UiPresetConnector::ElementState basicGroupShownIf(bool shown)
{
    return shown ? UiPresetConnector::Disabled : UiPresetConnector::Hidden;
}

} // namespace

// The header's input controls are created here and only placed in headerWidget(), because the
// output sections and the slots use some of them too. This way neither has to rely on the header
// having been built first.
BasicConfigurationWidget::BasicConfigurationWidget(PresetManager *manager, QWidget *parent)
    : AbstractConfigurationWidget(manager, true, true, parent)
    , m_connector(new UiPresetConnector(workingPreset(), this))
    , m_manager(manager)
    , m_measurementModel(manager->measurementModel())
{
    setObjectName(QStringLiteral("BasicConfigurationWidget"));
    m_distanceMetres = basicDistanceBox(QStringLiteral("micDistanceMetres"), tr(" m"), 0.1, this);
    m_distanceMs = basicDistanceBox(QStringLiteral("micDistanceMs"), tr(" ms"), 0.1, this);
    m_distanceFeet = basicDistanceBox(QStringLiteral("micDistanceFeet"), tr(" ft"), 0.05, this);
    m_autoPreDelay = new QPushButton(tr("Automatic Pre-FIR delay"), this);
    m_autoPreDelay->setObjectName(QStringLiteral("autoPreDelayButton"));
    m_autoPreDelay->setCheckable(true);
    m_samplingRateLabel = new QLabel(tr("Sampling Rate"), this);
    m_samplingRateLabel->setObjectName(QStringLiteral("samplingRateChoiceLabel"));
    m_samplingRate = new CautiousComboBox(this);
    m_samplingRate->setObjectName(QStringLiteral("samplingRateCombo"));
    m_fullComponentId = new QLineEdit(this);
    m_fullComponentId->setObjectName(QStringLiteral("fullComponentIdEdit"));
    m_fullComponentId->setReadOnly(true);
    m_fullComponentId->setEnabled(false);
    m_latency = new DelayEditor(this);
    m_latency->setObjectName(QStringLiteral("latencyEditor"));
    m_latency->setUnitBoxesReadOnly(false);
    m_productLineValidator = new Pxl::SystemIdValidator(0, this);
    m_stringValidator = new Pxl::DeviceStringValidator(this);
    m_componentValidator = new Pxl::SystemIdValidator(2, this);
    m_presetIdValidator = new Pxl::SystemIdValidator(3, this);
    m_connector->setBaseAddress(Pxa::TIAddr{"device"});

    // Feet and milliseconds are not bound to the preset. Their slots only convert to metres, and
    // the metres box, bound in headerWidget(), stores the value and updates the other two.
    connect(m_distanceFeet, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &BasicConfigurationWidget::onMicrophoneDistanceChanged_ft);
    connect(m_distanceMs, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &BasicConfigurationWidget::onMicrophoneDistanceChanged_ms);
    // From here until the last section has handled modelReset, index changes of the combos are
    // side effects of the reset, and onMeasurementPicked() ignores them.
    connect(m_measurementModel, &QAbstractItemModel::modelAboutToBeReset, this,
            [this]() { m_measurementsResetting = true; });
    connect(workingPreset(), &Pxa::DPreset::valueChanged, this, &BasicConfigurationWidget::onPresetValueChanged);
    // The EQ titles depend on the preset's description, so they are set again when the preset is
    // replaced.
    connect(workingPreset(), &Pxa::DPreset::presetChanged, this,
            &BasicConfigurationWidget::afterOutputWidgetsInitialized);
}

BasicConfigurationWidget::~BasicConfigurationWidget() = default;

QString BasicConfigurationWidget::pageTitle() const
{
    return tr("Speakers");
}

QString BasicConfigurationWidget::samplingRateText(int code)
{
    switch (code) {
    case 0: return QStringLiteral("?");
    case 1: return tr("48 kHz", "Sampling Rate");
    case 2: return tr("88.2 kHz", "Sampling Rate");
    case 3: return tr("96 kHz", "Sampling Rate");
    case 4: return tr("176.4 kHz", "Sampling Rate");
    case 5: return tr("192 kHz", "Sampling Rate");
    default: return tr("Unsupported (%1)", "Sampling Rate").arg(code);
    }
}

// Uses the same codes as samplingRateText(), so the two have to be changed together. Code 3 gives
// 96000 Hz; code 0 and codes outside the table give 0.
int BasicConfigurationWidget::samplingRateOfCode(int code)
{
    static const int rates[] = {0, 48000, 88200, 96000, 176400, 192000};
    return code >= 0 && code <= 5 ? rates[code] : 0;
}

// The category combo in buildOutputPage() is filled by a loop over codes 1 to 11. A code added
// here also needs that loop extended, or it cannot be picked.
QString BasicConfigurationWidget::channelCategoryText(int code)
{
    switch (code) {
    case 1: return tr("INFRA - Very Low Frequency Band");
    case 2: return tr("SUB - Subwoofer");
    case 3: return tr("LF - Low Frequency Band");
    case 4: return tr("LMF - Low-Mid Frequency Band");
    case 5: return tr("MF - Mid Frequency Band");
    case 6: return tr("MHF - Mid-High Frequency Band");
    case 7: return tr("HF - High Frequency Band");
    case 8: return tr("FR - Full Range");
    case 9: return tr("SIDE - Side Speakers (functional)");
    case 10: return tr("REAR - Rear Speakers (functional)");
    case 11: return tr("MON - Stage Monitor (functional)");
    default: return QString();
    }
}

QWidget *BasicConfigurationWidget::headerWidget()
{
    auto *general = new QGroupBox(tr("General"), this);
    general->setObjectName(QStringLiteral("generalBox"));
    auto *grid = new QGridLayout(general);
    grid->addWidget(m_samplingRateLabel, 0, 0);
    grid->addWidget(m_samplingRate, 0, 1, 1, 3);
    auto *distanceLabel = new QLabel(tr("Measurement Dist."), general);
    distanceLabel->setToolTip(tr("Measurement Microphone Distance"));
    // The label above its three boxes: side by side they do not fit the page.
    grid->addWidget(distanceLabel, 1, 0, 1, 4);
    auto *distances = new QHBoxLayout;
    distances->addWidget(m_distanceMetres);
    distances->addWidget(m_distanceFeet);
    distances->addWidget(m_distanceMs);
    grid->addLayout(distances, 2, 0, 1, 4);
    grid->addWidget(m_autoPreDelay, 3, 0, 1, 4);

    auto *meta = new QGroupBox(tr("Preset Metadata"), general);
    meta->setObjectName(QStringLiteral("presetMetadataBox"));
    auto *form = new QFormLayout(meta);
    // A label above its field where the two do not fit the page side by side.
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    const auto lineEdit = [meta](const char *name, QValidator *validator) {
        auto *edit = new PxaGui::LineEdit(meta);
        edit->setObjectName(QLatin1String(name));
        edit->setValidator(validator);
        PxaGui::enableValidationStyling(edit);
        return edit;
    };
    auto *productLineId = new GlobalIdEditor(meta);
    productLineId->setObjectName(QStringLiteral("productLineIdEdit"));
    productLineId->setValidator(m_productLineValidator);
    PxaGui::enableValidationStyling(productLineId);
    QLineEdit *productLineName = lineEdit("productLineNameEdit", m_stringValidator);
    QLineEdit *componentId = lineEdit("componentIdEdit", m_componentValidator);
    QLineEdit *componentName = lineEdit("componentNameEdit", m_stringValidator);
    QLineEdit *presetId = lineEdit("presetIdEdit", m_presetIdValidator);
    QLineEdit *presetName = lineEdit("presetNameEdit", m_stringValidator);
    auto *lfLimit = new CautiousSpinBox(meta);
    lfLimit->setObjectName(QStringLiteral("lfLimitBox"));
    lfLimit->setSuffix(tr(" Hz"));
    auto *hfLimit = new CautiousSpinBox(meta);
    hfLimit->setObjectName(QStringLiteral("hfLimitBox"));
    hfLimit->setSuffix(tr(" Hz"));
    m_latency->setParent(meta);
    m_latency->setVisibleUnits(true, false, false, false);
    m_latency->setSingleSampleStep(true);
    auto *description = new QPlainTextEdit(meta);
    description->setObjectName(QStringLiteral("descriptionEdit"));
    form->addRow(tr("Product Line ID"), productLineId);
    form->addRow(tr("Product Line Name"), productLineName);
    form->addRow(tr("Component ID (short)"), componentId);
    m_fullComponentId->setParent(meta);
    form->addRow(tr("Component ID (full)"), m_fullComponentId);
    form->addRow(tr("Component Name"), componentName);
    form->addRow(tr("Preset ID"), presetId);
    form->addRow(tr("Preset Name"), presetName);
    form->addRow(tr("LF Limit (nominal)"), lfLimit);
    form->addRow(tr("HF Limit (nominal)"), hfLimit);
    form->addRow(tr("Latency (nominal)"), m_latency);
    form->addRow(tr("Description"), description);
    grid->addWidget(meta, 4, 0, 1, 4);

    UiPresetConnector *c = m_connector;
    c->connectWidget(m_distanceMetres, Pxa::TIAddr{"measurement-mic-distance"});
    c->connectRange(m_distanceMetres);
    // After the connector: the plausibility check marks the metres box last.
    connect(m_distanceMetres, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &BasicConfigurationWidget::onMicrophoneDistanceChanged_m);
    c->connectWidget(m_autoPreDelay, Pxa::TIAddr{"auto-pre-delay"});
    // The items carry the rate in hertz as their data, so choosing the second one stores 96000 and
    // not its index 1. The items themselves are added by updateSampleRateChoice().
    UiPresetConnector::setUseData(m_samplingRate);
    c->connectWidget(m_samplingRate, Pxa::TIAddr{"samplerate"});
    c->connectWidget(productLineId, Pxa::TIAddr{"speaker-meta", "product-line-id"});
    c->connectWidget(productLineName, Pxa::TIAddr{"speaker-meta", "product-line-name"});
    c->connectWidget(componentId, Pxa::TIAddr{"speaker-meta", "speaker-component-id"});
    c->connectWidget(componentName, Pxa::TIAddr{"speaker-meta", "speaker-component-name"});
    c->connectWidget(presetId, Pxa::TIAddr{"speaker-meta", "preset-id"});
    c->connectWidget(presetName, Pxa::TIAddr{"speaker-meta", "preset-display-name"});
    c->connectWidget(lfLimit, Pxa::TIAddr{"speaker-meta", "nominal-band", 0});
    c->connectRange(lfLimit);
    c->connectWidget(hfLimit, Pxa::TIAddr{"speaker-meta", "nominal-band", 1});
    c->connectRange(hfLimit);
    // The page has a single latency field, and it is bound to the first output only; this binding
    // does not touch the latency of the other outputs.
    c->connectWidget(m_latency, Pxa::TIAddr{"output", 0, "fir-latency"});
    c->connectRange(m_latency);
    c->connectWidget(description, Pxa::TIAddr{"speaker-meta", "description"});
    // The product line ID stands for the whole metadata branch here: a preset without a valid one
    // hides the complete box. The proxy is read with full addresses, hence the leading "device".
    c->setStateFunction(meta, [](const BasicProxy &p) {
        return basicGroupShownIf(p.value(Pxa::TIAddr{"device", "speaker-meta", "product-line-id"}).isValid());
    });

    // The full component ID is put together from two values and has no binding of its own, so it
    // needs a first fill here; onPresetValueChanged() keeps it current afterwards.
    updateFullComponentId();
    return general;
}

// Creates the controls of one output, binds them to that output's branch of the preset and
// registers them in m_outputs. It does not select the measurement or set the delay's sampling
// rate; updateOutputPage() does that.
void BasicConfigurationWidget::buildOutputPage(QWidget *section, int outputIndex)
{
    const int i = outputIndex;
    OutputControls controls;
    auto *grid = new QGridLayout(section);

    controls.measurement = new CautiousComboBox(section);
    controls.measurement->setObjectName(QStringLiteral("measurementCombo%1").arg(i));
    controls.measurement->setModel(m_measurementModel);
    // Column 1 holds the text to show, while column 0 holds the measurement ID that the slots
    // read.
    controls.measurement->setModelColumn(1);
    auto *cleanUp = new QPushButton(QIcon(QStringLiteral("://resources/cleanup.png")), QString(), section);
    cleanUp->setObjectName(QStringLiteral("cleanUpButton%1").arg(i));
    cleanUp->setToolTip(tr("Remove unused measurements from project"));
    auto *add = new QPushButton(QIcon(QStringLiteral("://resources/mono/plus32.png")), QString(), section);
    add->setObjectName(QStringLiteral("newMeasurementButton%1").arg(i));
    add->setToolTip(tr("Add new measurement from file..."));
    for (QWidget *w : {static_cast<QWidget *>(controls.measurement), static_cast<QWidget *>(cleanUp),
                       static_cast<QWidget *>(add)})
        w->setProperty(basicPageOutputProperty, i);
    // A button whose icon is missing from the resources still says what it does.
    if (!QFile::exists(QStringLiteral("://resources/cleanup.png")))
        cleanUp->setText(tr("Clean Up"));
    if (!QFile::exists(QStringLiteral("://resources/mono/plus32.png")))
        add->setText(tr("New"));
    grid->addWidget(controls.measurement, 0, 0);
    grid->addWidget(cleanUp, 0, 1);
    grid->addWidget(add, 0, 2);
    grid->setColumnStretch(0, 1);

    controls.info = new MeasurementInfoDisplay(m_measurementModel, workingPreset(), section);
    controls.info->setObjectName(QStringLiteral("measurementInfo%1").arg(i));
    grid->addWidget(controls.info, 1, 0, 1, 3);
    // The info display follows the combo directly, so it also changes on selections made by the
    // page itself, for which onMeasurementPicked() stores nothing.
    connect(controls.measurement, QOverload<int>::of(&QComboBox::currentIndexChanged), controls.info,
            &MeasurementInfoDisplay::setMeasurementRow);
    connect(controls.measurement, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &BasicConfigurationWidget::onMeasurementPicked);
    // A reset of the list (an import, a clean-up) leaves the combo without its
    // row or on the built-in first row; what it then picks is no choice of the
    // user's. Connected after the combo's own handler, this runs after it.
    connect(m_measurementModel, &QAbstractItemModel::modelReset, this, [this, i]() {
        {
            // Selecting the measurement again must only repair the combo; the preset already holds
            // the right ID.
            QScopedValueRollback<bool> updating(m_updating, true);
            selectMeasurementOfOutput(i);
        }
        // Handlers run in the order they were connected, which is the order of the sections. The
        // last one therefore clears the flag after the others have selected their rows, and this
        // relies on all SectionCount sections having been built.
        if (i == SectionCount - 1)
            m_measurementsResetting = false;
    });
    connect(m_distanceMs, QOverload<double>::of(&QDoubleSpinBox::valueChanged), controls.info,
            &MeasurementInfoDisplay::setMeasurementDistance);

    auto *delayLabel = new QLabel(tr("Pre-FIR Delay"), section);
    delayLabel->setObjectName(QStringLiteral("preFirDelayLabel%1").arg(i));
    controls.preFirDelay = new DelayEditor(section);
    controls.preFirDelay->setObjectName(QStringLiteral("preFirDelayEditor%1").arg(i));
    controls.preFirDelay->setUnitBoxesReadOnly(false);
    // The label above the editor's four boxes, which need the whole row.
    grid->addWidget(delayLabel, 2, 0, 1, 3);
    grid->addWidget(controls.preFirDelay, 3, 0, 1, 3);
    const Pxa::TIAddr firActive = basicOutputAddr(i, "crossover-fir").child(QStringLiteral("active"));
    // The delay can be edited only while the output's FIR is active and the automatic delay is
    // off; the other three combinations disable it. The label shares the rule so that both change
    // together. The address is captured by value because the function is called long after this
    // method has returned.
    const UiPresetConnector::StateFunction delayRule = [firActive](const BasicProxy &p) {
        const bool active = p.value(firActive).toBool();
        const bool automatic = p.value(Pxa::TIAddr{"device", "auto-pre-delay"}).toBool();
        return !active || automatic ? UiPresetConnector::Disabled : UiPresetConnector::Enabled;
    };
    m_connector->connectWidgetWithState(controls.preFirDelay, Pxa::TIAddr{"output", i, "pre-fir-delay"}, delayRule);
    m_connector->connectRange(controls.preFirDelay);
    m_connector->setStateFunction(delayLabel, delayRule);

    auto *channelMeta = new QGroupBox(tr("Channel Metadata"), section);
    channelMeta->setObjectName(QStringLiteral("channelMetadataBox%1").arg(i));
    auto *metaForm = new QFormLayout(channelMeta);
    // A label above its field where the two do not fit the page side by side.
    metaForm->setRowWrapPolicy(QFormLayout::WrapLongRows);
    auto *category = new CautiousComboBox(channelMeta);
    category->setObjectName(QStringLiteral("channelCategoryCombo%1").arg(i));
    for (int code = 1; code <= 11; ++code)
        category->addItem(channelCategoryText(code), code);
    metaForm->addRow(tr("Channel Category"), category);
    grid->addWidget(channelMeta, 4, 0, 1, 3);
    const Pxa::TIAddr categoryAddr =
        basicOutputAddr(i, "speaker-channel-meta").child(QStringLiteral("speaker-channel-category"));
    // The item data is the category code, which starts at 1 while the index starts at 0: the third
    // item, LF, is stored as 3.
    UiPresetConnector::setUseData(category);
    m_connector->connectWidget(category, Pxa::TIAddr{"output", i, "speaker-channel-meta", "speaker-channel-category"});
    m_connector->setStateFunction(channelMeta,
                                  [categoryAddr](const BasicProxy &p) {
                                      return basicGroupShownIf(p.value(categoryAddr).isValid());
                                  });

    controls.channelEqBox = new QGroupBox(tr("Channel EQ"), section);
    controls.channelEqBox->setObjectName(QStringLiteral("channelEqBox%1").arg(i));
    auto *eqLayout = new QVBoxLayout(controls.channelEqBox);
    auto *preFir = new QCheckBox(tr("Pre-FIR"), controls.channelEqBox);
    preFir->setObjectName(QStringLiteral("eqPreFirCheck%1").arg(i));
    eqLayout->addWidget(preFir);
    const Pxa::TIAddr preFirAddr = basicOutputAddr(i, "is-eq-pre-fir");
    // A preset without this value hides the check box instead of showing it disabled.
    m_connector->connectWidgetWithState(preFir, Pxa::TIAddr{"output", i, "is-eq-pre-fir"},
                                        [preFirAddr](const BasicProxy &p) {
                                            return basicShownIf(p.value(preFirAddr).isValid());
                                        });
    controls.channelEq = new EqEditor(controls.channelEqBox);
    controls.channelEq->setObjectName(QStringLiteral("channelEqEditor%1").arg(i));
    controls.channelEqModel = new DeveloperEqTableModel(this);
    controls.channelEq->setUp(workingPreset(), controls.channelEqModel, tr("EQ"), Pxl::outputAddr(i), true);
    // The shares of the six columns add up to 1.
    controls.channelEq->setColumnProportions({0.09, 0.3, 0.22, 0.15, 0.15, 0.09});
    eqLayout->addWidget(controls.channelEq);
    grid->addWidget(controls.channelEqBox, 5, 0, 1, 3);
    // The signal comes from the table model, which does not carry the output property, so the
    // index is captured instead of being read from the sender.
    connect(controls.channelEqModel, &EqTableModel::eqEffectivelyChanged, this, [this, i]() { onChannelEqChanged(i); });

    connect(add, &QPushButton::clicked, this, &BasicConfigurationWidget::importMeasurement);
    connect(cleanUp, &QPushButton::clicked, this, &BasicConfigurationWidget::cleanUpMeasurements);
    // Until the section is appended, slots that look it up by index find it out of range and
    // return without effect.
    m_outputs.append(controls);
}

void BasicConfigurationWidget::updateOutputPage(int outputIndex)
{
    if (outputIndex < 0 || outputIndex >= m_outputs.size())
        return;
    // Selecting the row still runs onMeasurementPicked(), which checks the microphone distance but
    // stops before storing the ID.
    QScopedValueRollback<bool> updating(m_updating, true);
    selectMeasurementOfOutput(outputIndex);
    m_outputs.at(outputIndex).preFirDelay->setSingleSampleStep(presetTypeId() == basicPageCrossoverPresetType);
    // Passes the rate to the latency field and to the delay editors of all sections built so far,
    // not only to this one.
    updateDelaySampleRates();
}

void BasicConfigurationWidget::afterRefresh()
{
    QScopedValueRollback<bool> updating(m_updating, true);
    // The rates have to be in the combo before updateAll(), which can only select the stored rate
    // if its item exists.
    updateSampleRateChoice();
    m_connector->updateAll();
    updateFullComponentId();
}

// Runs after the sections are built and again on each change of preset. Only the title differs for
// "mv7": the EQ can still be edited. A preset without a description gets the normal title.
void BasicConfigurationWidget::afterOutputWidgetsInitialized()
{
    const Pxa::PresetDescription *description = workingPreset()->description();
    const bool notExported = description && description->name() == QLatin1String("mv7");
    for (const OutputControls &controls : qAsConst(m_outputs))
        controls.channelEqBox->setTitle(notExported ? tr("Channel EQ (NOT EXPORTED)") : tr("Channel EQ"));
}

void BasicConfigurationWidget::onUnblockedByUser()
{
    invalidateGeneratedFirs(*workingPreset());
}

int BasicConfigurationWidget::blockReason()
{
    return firAlgorithmState(*workingPreset());
}

QString BasicConfigurationWidget::copyButtonText() const
{
    return tr("Copy Speaker Settings to ...");
}

// What gets copied is decided by the page patterns alone. A setting added to this page is carried
// to the target only if one of those patterns matches its address.
void BasicConfigurationWidget::copySettingsTo(Pxa::DPreset &target)
{
    const PxaGui::DesignerPatterns::PageCopyPatterns &patterns = PxaGui::DesignerPatterns::basicPagePatterns();
    Pxa::copyValuesByPatterns(workingPreset(), &target, patterns.values);
    Pxa::copyItemsByPatterns(workingPreset(), &target, patterns.items);
}

void BasicConfigurationWidget::updateSampleRateChoice()
{
    const bool crossover = presetTypeId() == basicPageCrossoverPresetType;
    m_samplingRateLabel->setVisible(crossover);
    m_samplingRate->setVisible(crossover);
    if (!crossover)
        return;
    // Clearing the list and adding the first item both change the current index. Unblocked, the
    // connector could take that for a choice and overwrite the stored rate.
    const QSignalBlocker blocker(m_samplingRate);
    m_samplingRate->clear();
    for (int code : basicPageOfferedRateCodes)
        m_samplingRate->addItem(samplingRateText(code), samplingRateOfCode(code));
}

void BasicConfigurationWidget::updateFullComponentId()
{
    const QString line =
        presetValueText(workingPreset(), Pxa::TIAddr{"device", "speaker-meta", "product-line-id"}, QString());
    const QString component =
        presetValueText(workingPreset(), Pxa::TIAddr{"device", "speaker-meta", "speaker-component-id"}, QString());
    m_fullComponentId->setText(line + QLatin1Char('.') + component);
}

// The editors are given the rate and do not look it up in the preset, so it has to be passed on
// again after the preset's rate has changed.
void BasicConfigurationWidget::updateDelaySampleRates()
{
    const double rate = Pxa::sampleRateOf(workingPreset());
    m_latency->setSampleRate(rate);
    for (const OutputControls &controls : qAsConst(m_outputs))
        controls.preFirDelay->setSampleRate(rate);
}

// Returns whether the output's measurement is in the list. If it is not, the combo is set to -1,
// and onMeasurementPicked() may react at once by moving it to row 0, so a false result does not
// mean that the combo is still empty when this returns.
bool BasicConfigurationWidget::selectMeasurementOfOutput(int outputIndex)
{
    const Pxa::TIAddr address = basicOutputAddr(outputIndex, "measurement-id");
    if (outputIndex < 0 || outputIndex >= m_outputs.size() || !workingPreset()->exists(address))
        return false;
    const int id = workingPreset()->value(address).toInt();
    const int row = m_measurementModel->rowOfId(id);
    m_outputs.at(outputIndex).measurement->setCurrentIndex(row);
    return row >= 0;
}

void BasicConfigurationWidget::onPresetValueChanged(const Pxa::TIAddr &address)
{
    if (address.isEmpty())
        return;
    const QString tag = address.lastTag();
    // The full ID is for display only and writes nothing back, so it is updated even while the
    // page is refreshing itself.
    if (tag == QLatin1String("speaker-component-id") || tag == QLatin1String("product-line-id"))
        updateFullComponentId();
    // Without this stop, an algorithm change made during a refresh could start another refresh
    // from within.
    if (m_updating)
        return;
    if (tag == QLatin1String("algorithm-id"))
        refreshIfUnblocked();
    else if (tag == QLatin1String("samplerate"))
        updateDelaySampleRates();
}

// Works only in a slot that was called by a signal. A direct call has no sender, and a sender
// without the property fails the conversion; both give -1, which the callers treat as nothing to
// do.
int BasicConfigurationWidget::outputOfSender() const
{
    const QObject *origin = sender();
    if (!origin)
        return -1;
    bool ok = false;
    const int i = origin->property(basicPageOutputProperty).toInt(&ok);
    return ok ? i : -1;
}

int BasicConfigurationWidget::presetTypeId() const
{
    return workingPreset()->presetTypeId();
}

void BasicConfigurationWidget::onMeasurementPicked(int row)
{
    const int i = outputOfSender();
    // Only the outputs this page prepared sections for.
    if (i < 0 || i >= m_outputs.size() || i >= Pxl::outputCount(*workingPreset()) || m_measurementsResetting)
        return;
    QComboBox *combo = m_outputs.at(i).measurement;
    // The combo has lost its row. The preset's own measurement is tried first, and row 0 is the
    // fallback. Moving to row 0 enters this slot again, and that inner call stores the ID of row 0
    // unless the page is updating.
    if (row < 0) {
        if (selectMeasurementOfOutput(i))
            return;
        combo->setCurrentIndex(0);
        return;
    }
    // This comes before the m_updating check because the expected distance depends on the selected
    // measurements, whoever selected them.
    checkMicrophoneDistance();
    const int id = m_measurementModel->data(m_measurementModel->index(row, 0)).toInt();
    qCDebug(Pxl::lcDesigner) << "measurement picked: row" << row << "(" << id << ")"
                             << "for output" << i;
    if (m_updating)
        return;
    workingPreset()->setValue(basicOutputAddr(i, "measurement-id"), id);
}

void BasicConfigurationWidget::importMeasurement()
{
    const int i = outputOfSender();
    if (i < 0 || i >= m_outputs.size())
        return;
    // The preset is not written here. Selecting the imported row changes the index, and
    // onMeasurementPicked() then stores its ID. A negative row leaves the selection as it was.
    const int row = importMeasurementFiles(tr("Import Measurement"), m_measurementModel, this);
    if (row >= 0)
        m_outputs.at(i).measurement->setCurrentIndex(row);
}

void BasicConfigurationWidget::cleanUpMeasurements()
{
    MeasurementCleanUpDialog dialog(m_manager, this);
    dialog.setModal(true);
    // Nothing has to be repaired afterwards: a clean-up resets the list, and each section then
    // selects its measurement again in its modelReset handler.
    dialog.exec();
}

// Setting the other boxes calls their slots, which set the metres again. The loop ends because a
// spin box rounds to its decimals and reports no change for an equal value: 1.00 m gives 3.28 ft,
// which converts back to 0.9997 m and rounds to 1.00. The speed of sound cancels out for feet and
// matters only for milliseconds.
void BasicConfigurationWidget::onMicrophoneDistanceChanged_m(double metres)
{
    const double c = PxaGui::speedOfSound(basicPageAirCelsius);
    m_distanceFeet->setValue((metres / c) * c / PxaGui::metresPerFoot);
    m_distanceMs->setValue(metres / c * 1000.0);
    // The check compares the milliseconds box, so that box must already hold the new value.
    checkMicrophoneDistance();
}

void BasicConfigurationWidget::onMicrophoneDistanceChanged_ft(double feet)
{
    const double c = PxaGui::speedOfSound(basicPageAirCelsius);
    m_distanceMetres->setValue((feet / c) * PxaGui::metresPerFoot * c);
}

// At about 343 m/s, 10 ms become 3.43 m. The milliseconds are then set again from the rounded
// metres, so the number shown can differ slightly from the one typed.
void BasicConfigurationWidget::onMicrophoneDistanceChanged_ms(double milliseconds)
{
    m_distanceMetres->setValue(milliseconds / 1000.0 * PxaGui::speedOfSound(basicPageAirCelsius));
}

// Compares the distance with the earliest impulse start among the selected measurements and marks
// all three boxes if it is implausible. It only warns; the value stays as entered.
void BasicConfigurationWidget::checkMicrophoneDistance()
{
    double start = std::numeric_limits<double>::max();
    // The preset can have fewer outputs than the page has sections, or more, so only those present
    // in both are looked at.
    const int n = std::min(Pxl::outputCount(*workingPreset()), int(m_outputs.size()));
    for (int o = 0; o < n; ++o) {
        const int row = m_outputs.at(o).measurement->currentIndex();
        // One combo without a row makes the minimum incomplete. The marks stay as they are until
        // the next call.
        if (row < 0) {
            qCDebug(Pxl::lcDesigner) << "umds: No value set, returning. We'll be called again!";
            return;
        }
        const int id = m_measurementModel->data(m_measurementModel->index(row, 0)).toInt();
        // ID 0 stands for no measurement and must not take part in the minimum.
        if (id != 0)
            start = std::min(start, m_measurementModel->cachedDelayMs(id));
    }
    const QList<CautiousDoubleSpinBox *> boxes{m_distanceMs, m_distanceMetres, m_distanceFeet};
    // No output has a measurement, so there is nothing to compare with, and earlier marks and tips
    // are removed.
    if (start == std::numeric_limits<double>::max()) {
        for (CautiousDoubleSpinBox *box : boxes) {
            box->setStyleSheet(QString());
            box->setToolTip(QString());
            PxaGui::setBoolStyleProperty(box, "isRangeViolated", false);
        }
        return;
    }
    const double value = m_distanceMs->value();
    // The accepted window reaches from 2 ms before the impulse start up to the start itself. With
    // a start of 10 ms, values from 8 to 10 ms pass, 10.5 is too high and 7.9 too low.
    const bool tooHigh = value > start;
    const bool tooLow = value < start - 2.0;
    QString tip;
    if (tooHigh)
        tip = tr("Are you sure that this value is correct?\nIt is greater than the calculated Impulse Start.\n"
                 "The Measurement Mic Distance distance is needed\nfor latency normalisation in the FIR algorithm.");
    else if (tooLow)
        tip = tr("Are you sure that this value is correct?\nIt is over 2 ms less than the calculated Impulse Start.\n"
                 "The Measurement Mic Distance is needed\nfor latency normalisation in the FIR algorithm.");
    else
        tip = tr("The Measurement Mic Distance is needed\nfor latency normalisation in the FIR algorithm.");
    for (CautiousDoubleSpinBox *box : boxes) {
        PxaGui::setBoolStyleProperty(box, "isRangeViolated", tooHigh || tooLow);
        box->setToolTip(tip);
    }
}

// An effective EQ change sets the output's FIR algorithm to 0, except for an imported FIR. Writing
// the ID comes back through onPresetValueChanged(), which refreshes the page if it is not blocked.
void BasicConfigurationWidget::onChannelEqChanged(int outputIndex)
{
    // EQ changes that arrive while the page updates itself are not edits by the user and must not
    // reset the algorithm.
    if (m_updating)
        return;
    const Pxa::TIAddr algorithm = basicOutputAddr(outputIndex, "crossover-fir").child(QStringLiteral("algorithm-id"));
    if (!workingPreset()->exists(algorithm))
        return;
    if (workingPreset()->value(algorithm).toInt() != basicPageImportedFirAlgorithm)
        workingPreset()->setValue(algorithm, 0);
}
