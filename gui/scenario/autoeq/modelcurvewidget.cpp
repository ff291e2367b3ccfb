/*
 * Edits the parameters of one auto-EQ object and plots the resulting curves. Scalar parameters are
 * bound to their input widgets by key through the connector. The EQ bands take another way: they
 * live in a private preset that the table and the plot share through the EQ model,
 * writeBandsToTable() fills it from the object and copyTableToObject() carries edits back. The
 * flag m_updating keeps the first from setting off the second. Changes of the object return
 * through onObjectChanged() and reach the plot only. Saving and loading use parameter files and
 * remember the last folder.
 */
#include "scenario/autoeq/modelcurvewidget.h"

#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "common/dialogs/savefiledialog.h"
#include "common/inputs/cautiouscombobox.h"
#include "common/inputs/cautiousdoublespinbox.h"
#include "common/inputs/cautiousspinbox.h"
#include "common/inputs/frequencydoublespinbox.h"
#include "common/models/dynamiceqtablemodel.h"
#include "common/prompt/prompter.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/views/fixedrelativecolumnsizetableview.h"
#include "common/views/styledeqtabledelegate.h"
#include "pxa/core/exception.h"
#include "pxa/core/filenames.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeutils.h"
#include "pxl/autoeq/autoeqconfigfile.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariolistenermodel.h"
#include "scenario/autoeq/autoeqlogging.h"
#include "scenario/autoeq/modelcurveplot.h"
#include "scenario/editors/widgetmodelconnector.h"
#include "scenario/views/scenarioviewhelpers.h"

namespace {

const char *const kAutoEqParamPathKey = "autoEqParamPath";

// Until a save or load has succeeded once, there is no stored folder and the documents folder is
// used.
QString autoEqParamFolder()
{
    return QSettings()
        .value(QLatin1String(kAutoEqParamPathKey),
               QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
        .toString();
}

// The item data is the position in this list, and it is what the connector binds to the object.
// Reordering the names would therefore change the meaning of stored values: Butterworth carries 2.
void fillCharacteristics(QComboBox *box)
{
    const QStringList names{QObject::tr("Critical"), QObject::tr("Bessel"), QObject::tr("Butterworth"),
                            QObject::tr("Linkwitz-Riley")};
    for (int i = 0; i < names.size(); ++i)
        box->addItem(names[i], i);
}

// The text shows the steepness and the data holds the filter order, at 6 dB per octave for each
// order: i = 1 gives "12 dB/Oct" with order 2, i = 4 gives "48 dB/Oct" with order 8. Only even
// orders are offered.
void fillOrders(QComboBox *box)
{
    for (int i = 1; i <= 4; ++i)
        box->addItem(QObject::tr("%1 dB/Oct").arg(12 * i), 2 * i);
}

FrequencyDoubleSpinBox *modelCurveFrequencyBox(const QString &name, QWidget *parent)
{
    auto *box = new FrequencyDoubleSpinBox(false, parent);
    box->setObjectName(name);
    box->setRange(20.0, 24000.0);
    return box;
}

} // namespace

ModelCurveWidget::ModelCurveWidget(Pxl::ScenarioDbManager *dbManager, QWidget *parent)
    : QWidget(parent)
    , m_dbManager(dbManager)
    , m_connector(new WidgetModelConnector(this))
    , m_eqModel(new DynamicEqTableModel(this))
{
    // Creates the widgets that all the following steps use, so it has to come first.
    buildForm();
    Pxl::DCRUniversal *repository = dbManager ? dbManager->repository() : nullptr;
    // The preset serves only as storage for the band table and belongs to this widget. Without a
    // repository it stays null; the table then has no bands to show, and both copy methods return
    // at once.
    m_preset = repository ? repository->createPreset(6504, this) : nullptr;
    if (m_preset) {
        // The input channel must exist before bandsAddress() can refer to an item in the tree.
        m_preset->setChildCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("input"), 1);
        m_eqModel->setPreset(m_preset, bandsAddress());
        // Value edits, added or removed bands and a replaced preset all end in the same full copy,
        // so no case needs to work out which band changed.
        connect(m_preset, &Pxa::DPreset::valueChanged, this, &ModelCurveWidget::copyTableToObject);
        connect(m_preset, &Pxa::DPreset::structureChanged, this, &ModelCurveWidget::copyTableToObject);
        connect(m_preset, &Pxa::DPreset::presetChanged, this, &ModelCurveWidget::copyTableToObject);
    }
    PxaGui::setUpEqTableView(m_table);
    auto *delegate = new StyledEqTableDelegate(m_table);
    m_table->setItemDelegate(delegate);
    m_table->setModel(m_eqModel);
    m_table->setRelativeColumnSizes(m_columnWidths);
    // Plot and table share one model, so an edit in either shows in both.
    m_plot->setModel(m_eqModel);
    if (dbManager && dbManager->listenerObjectsModel()) {
        m_listener->setModel(dbManager->listenerObjectsModel());
        m_listener->setModelColumn(2);
    }

    // Adding or removing a band can change whether another one fits, so the button is checked
    // again after each change of the rows.
    connect(m_eqModel, &QAbstractItemModel::rowsInserted, this, &ModelCurveWidget::updateAddButton);
    connect(m_eqModel, &QAbstractItemModel::rowsRemoved, this, &ModelCurveWidget::updateAddButton);
    connect(m_eqModel, &QAbstractItemModel::modelReset, this, &ModelCurveWidget::updateAddButton);
    connect(m_addEq, &QPushButton::clicked, m_eqModel, [this] { m_eqModel->addElement(); });
    // Hovering is linked both ways: a table row highlights its band in the plot, and a band
    // hovered in the plot highlights its row.
    connect(delegate, &StyledEqTableDelegate::elementHovered, m_plot, &EqGui::setHighlightedBand);
    connect(m_plot, &EqGui::eqHovered, m_eqModel, &AbstractTreeTableModel::setHighlightedRow);
    connect(m_save, &QPushButton::clicked, this, &ModelCurveWidget::saveParameters);
    connect(m_load, &QPushButton::clicked, this, &ModelCurveWidget::loadParameters);
    connect(m_continue, &QPushButton::clicked, this, &ModelCurveWidget::continueRequested);

    // The strings are the object's parameter keys and must match them exactly. Combo boxes are
    // bound by item data, not by row or text, so translated names don't affect what is stored.
    m_connector->addDoubleSpinBox(QStringLiteral("low_cut_off_freq"), m_hpFreq);
    m_connector->addComboBoxByData(QStringLiteral("low_cut_off_filter_char"), m_hpChar);
    m_connector->addComboBoxByData(QStringLiteral("low_cut_off_order"), m_hpOrder);
    m_connector->addDoubleSpinBox(QStringLiteral("slope_db_octave"), m_slope);
    m_connector->addDoubleSpinBox(QStringLiteral("high_cut_off_freq"), m_lpFreq);
    m_connector->addComboBoxByData(QStringLiteral("high_cut_off_filter_char"), m_lpChar);
    m_connector->addComboBoxByData(QStringLiteral("high_cut_off_order"), m_lpOrder);
    m_connector->addSpinBox(QStringLiteral("log_smooth_bw_oct_fraction"), m_smoothing);
    m_connector->addDoubleSpinBox(QStringLiteral("max_boost_db"), m_maxBoost);
    // The listener is stored by its id, so the choice doesn't depend on the order of rows in the
    // listener model.
    m_connector->addComboBoxByData(QStringLiteral("listener_object_id"), m_listener);
    updateEnabling();
}

// The preset is a child and is deleted by the base class destructor, when the members of this
// class are already gone. Cutting the connections here keeps a late signal from calling
// copyTableToObject() on a half-destroyed widget.
ModelCurveWidget::~ModelCurveWidget()
{
    disconnect(m_objectConnection);
    if (m_preset)
        disconnect(m_preset, nullptr, this, nullptr);
}

// The one place that names the channel whose "eq" children are the bands. The table model, the
// reader and the writer all use it, so they can't drift apart.
Pxa::TIAddr ModelCurveWidget::bandsAddress()
{
    return Pxa::TIAddr::deviceRoot().child(QStringLiteral("input"), 0);
}

// Lays out four rows in two columns: the plot across the top, the target box at the left over rows
// 1 and 2, source and algorithm boxes beside it, and the buttons across the bottom. It only
// creates and names widgets; models, signals and parameter bindings follow in the constructor.
void ModelCurveWidget::buildForm()
{
    setObjectName(QStringLiteral("ModelCurveWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(1011, 552);
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 1);

    m_plot = new ModelCurvePlot(this);
    m_plot->setObjectName(QStringLiteral("plot"));
    m_plot->setMinimumHeight(200);
    m_plot->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    grid->addWidget(m_plot, 0, 0, 1, 2);

    auto *target = new QGroupBox(tr("Target Curve"), this);
    target->setObjectName(QStringLiteral("targetCurveBox"));
    auto *targetLayout = new QHBoxLayout(target);
    auto *hp = new QFormLayout;
    m_hpFreq = modelCurveFrequencyBox(QStringLiteral("hPFreqBox"), target);
    m_hpChar = new CautiousComboBox(target);
    m_hpChar->setObjectName(QStringLiteral("hPCharBox"));
    fillCharacteristics(m_hpChar);
    m_hpOrder = new CautiousComboBox(target);
    m_hpOrder->setObjectName(QStringLiteral("hPOrderBox"));
    fillOrders(m_hpOrder);
    m_slope = new CautiousDoubleSpinBox(target);
    m_slope->setObjectName(QStringLiteral("slopeBox"));
    // Negative values are allowed, so the target can fall as well as rise with frequency.
    m_slope->setRange(-20.0, 20.0);
    m_slope->setDecimals(1);
    m_slope->setSingleStep(0.1);
    m_slope->setSuffix(QStringLiteral(" dB/Oct"));
    hp->addRow(tr("HP Freq."), m_hpFreq);
    hp->addRow(tr("HP Char."), m_hpChar);
    hp->addRow(tr("HP Order"), m_hpOrder);
    hp->addRow(tr("Slope"), m_slope);
    auto *lp = new QFormLayout;
    m_lpFreq = modelCurveFrequencyBox(QStringLiteral("lPFreqBox"), target);
    m_lpChar = new CautiousComboBox(target);
    m_lpChar->setObjectName(QStringLiteral("lPCharBox"));
    fillCharacteristics(m_lpChar);
    m_lpOrder = new CautiousComboBox(target);
    m_lpOrder->setObjectName(QStringLiteral("lPOrderBox"));
    fillOrders(m_lpOrder);
    lp->addRow(tr("LP Freq."), m_lpFreq);
    lp->addRow(tr("LP Char."), m_lpChar);
    lp->addRow(tr("LP Order"), m_lpOrder);
    auto *tableColumn = new QVBoxLayout;
    tableColumn->setSpacing(0);
    m_table = new FixedRelativeColumnSizeTableView(target);
    m_table->setObjectName(QStringLiteral("eqTableView"));
    m_table->setMinimumWidth(200);
    m_table->setProperty("joinWithBelow", true);
    m_table->setProperty("hasHeader", true);
    m_addEq = new QPushButton(tr("Add EQ"), target);
    m_addEq->setObjectName(QStringLiteral("addEqButton"));
    m_addEq->setProperty("joinWithAbove", true);
    // Without a style instance the button just has no icon.
    if (GlobalStyleParams *style = GlobalStyleParams::instance())
        m_addEq->setIcon(style->icon(QStringLiteral("plus32")));
    tableColumn->addWidget(m_table);
    tableColumn->addWidget(m_addEq);
    targetLayout->addLayout(hp);
    targetLayout->addLayout(lp);
    targetLayout->addLayout(tableColumn, 1);
    grid->addWidget(target, 1, 0, 2, 1);

    auto *source = new QGroupBox(tr("Source Curve"), this);
    source->setObjectName(QStringLiteral("srcCurveBox"));
    auto *sourceLayout = new QVBoxLayout(source);
    m_listener = new CautiousComboBox(source);
    m_listener->setObjectName(QStringLiteral("listenerObjectSelector"));
    sourceLayout->addWidget(m_listener);
    grid->addWidget(source, 1, 1);

    auto *algorithm = new QGroupBox(tr("Algorithm"), this);
    algorithm->setObjectName(QStringLiteral("algorithmBox"));
    auto *algorithmLayout = new QFormLayout(algorithm);
    m_smoothing = new CautiousSpinBox(algorithm);
    m_smoothing->setObjectName(QStringLiteral("logSmoothingBox"));
    m_smoothing->setRange(1, 12);
    // The value is the denominator of the fraction: 3 reads "1 / 3 Octave", and a larger number
    // means a narrower smoothing band.
    m_smoothing->setPrefix(QStringLiteral("1 / "));
    m_smoothing->setSuffix(QStringLiteral(" Octave "));
    m_maxBoost = new CautiousDoubleSpinBox(algorithm);
    m_maxBoost->setObjectName(QStringLiteral("maxBoostBox"));
    m_maxBoost->setDecimals(1);
    // Typed digits are reported only once the entry is finished, so typing 12 doesn't pass on 1
    // first.
    m_maxBoost->setKeyboardTracking(false);
    m_maxBoost->setSuffix(QStringLiteral(" dB"));
    auto *smoothingLabel = new QLabel(tr("Smoothing"), algorithm);
    smoothingLabel->setObjectName(QStringLiteral("smoothingLabel"));
    auto *boostLabel = new QLabel(tr("Max Boost"), algorithm);
    boostLabel->setObjectName(QStringLiteral("maxBoostCutLabel"));
    algorithmLayout->addRow(smoothingLabel, m_smoothing);
    algorithmLayout->addRow(boostLabel, m_maxBoost);
    grid->addWidget(algorithm, 2, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout_2"));
    m_save = new QPushButton(tr("Save Parameters to File"), this);
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_load = new QPushButton(tr("Load Parameters from File"), this);
    m_load->setObjectName(QStringLiteral("loadButton"));
    m_continue = new QPushButton(tr("Continue"), this);
    m_continue->setObjectName(QStringLiteral("continueButton"));
    // The button can be reached with Tab, but a click doesn't move the focus to it.
    m_continue->setFocusPolicy(Qt::TabFocus);
    m_continue->setAutoDefault(true);
    m_continue->setDefault(false);
    m_continue->setProperty("important", true);
    m_continue->setProperty("ver4_style", QStringLiteral("accent"));
    buttons->addWidget(m_save);
    buttons->addWidget(m_load);
    buttons->addStretch(1);
    buttons->addWidget(m_continue);
    grid->addLayout(buttons, 3, 0, 1, 2);

    // Each call puts the second widget right after the first, so the pairs must form an unbroken
    // chain in this order.
    QWidget::setTabOrder(m_hpFreq, m_hpChar);
    QWidget::setTabOrder(m_hpChar, m_hpOrder);
    QWidget::setTabOrder(m_hpOrder, m_slope);
    QWidget::setTabOrder(m_slope, m_lpFreq);
    QWidget::setTabOrder(m_lpFreq, m_lpChar);
    QWidget::setTabOrder(m_lpChar, m_lpOrder);
    QWidget::setTabOrder(m_lpOrder, m_listener);
    QWidget::setTabOrder(m_listener, m_smoothing);
    QWidget::setTabOrder(m_smoothing, m_maxBoost);
    QWidget::setTabOrder(m_maxBoost, m_continue);
}

// Binds the page to another object, or to none if null. The parameter widgets are switched first,
// then the signal connection, and last the plot and the band table are filled from the new object.
void ModelCurveWidget::setAutoEqObject(Pxl::AutoEqObject *object)
{
    m_connector->setObject(object, QString());
    m_connector->updateWidgets();
    // Without this, changes of the former object would keep updating the plot.
    disconnect(m_objectConnection);
    m_objectConnection = {};
    m_object = object;
    // Reads m_object, so it must come after the assignment.
    updateEnabling();
    if (!object)
        return;
    m_objectConnection =
        connect(object, &Pxl::AbstractPersistentObject::somethingChanged, this, &ModelCurveWidget::onObjectChanged);
    // Curves that aren't ready yet are picked up later, when the object reports
    // "calc.model_curve".
    if (object->isModelCurveReady())
        m_plot->setModelCurves(object->curves());
    // One copy serves both table and plot, so they start from the same parameters.
    const Pxa::AutoEqConfig config = object->config();
    writeBandsToTable(config.biquads);
    m_plot->setConfig(config);
    m_plot->setProgressWatcher(object->curveWatcher());
}

void ModelCurveWidget::onObjectChanged(const QString &key)
{
    if (!m_object)
        return;
    // Only the computed curve has a path of its own; any other key just hands the parameters to
    // the plot again. The band table isn't touched here: it is filled when an object is bound or a
    // file is loaded, and otherwise it is the source of the bands.
    if (key == QLatin1String("calc.model_curve"))
        m_plot->setModelCurves(m_object->curves());
    else
        m_plot->setConfig(m_object->config());
}

// Makes the number of "eq" items equal to the number of bands, then overwrites them in order. An
// empty list clears the table.
void ModelCurveWidget::writeBandsToTable(const QVector<Pxl::AutoEqObject::Band> &bands)
{
    if (!m_preset)
        return;
    // Every change below makes the preset signal. Going from one band to three, the resize alone
    // would otherwise copy two unfilled bands into the object before their values are written.
    m_updating = true;
    try {
        m_preset->setChildCount(bandsAddress(), QStringLiteral("eq"), bands.size());
        Pxa::TreeItem *parent = m_preset->item(bandsAddress());
        const QList<Pxa::TreeItem *> items = parent->children(QStringLiteral("eq"));
        // Both lengths are checked, so a preset that holds fewer items than asked for shows the
        // first bands and the rest are skipped.
        for (int i = 0; i < bands.size() && i < items.size(); ++i) {
            Pxa::EqBand band;
            band.frequency = bands[i].first.freq;
            band.eqType = bands[i].first.type;
            band.quality = bands[i].first.q;
            band.gain = bands[i].first.gain;
            // A band is a pair: the filter parameters and, as its second part, whether it is
            // switched on.
            band.active = bands[i].second;
            Pxa::writeEqToItem(band, items[i]);
        }
    } catch (const std::exception &e) {
        qCWarning(lcAutoEqGui).noquote() << "Auto EQ bands not shown:" << e.what();
    }
    // Also reached after a caught exception; if the flag stayed set, later edits in the table
    // would never get to the object.
    m_updating = false;
}

// Reads all bands back from the preset and replaces the object's list with them, the reverse of
// writeBandsToTable(). It does nothing while that method runs or when no object is bound.
void ModelCurveWidget::copyTableToObject()
{
    if (m_updating || !m_object || !m_preset)
        return;
    QVector<Pxl::AutoEqObject::Band> bands;
    try {
        for (const Pxa::EqBand &band : Pxa::readEqBands(m_preset->item(bandsAddress()))) {
            Pxa::BiquadParam param;
            param.freq = band.frequency;
            param.type = band.eqType;
            param.q = band.quality;
            param.gain = band.gain;
            bands.append({param, band.active});
        }
    } catch (const std::exception &e) {
        qCWarning(lcAutoEqGui).noquote() << "Auto EQ bands not taken over:" << e.what();
        // Leaves the object's bands as they were; a list that was read only in part is dropped.
        return;
    }
    m_object->setBiquads(bands);
}

void ModelCurveWidget::updateAddButton()
{
    // Needs both an object to receive the band and room in the model for one more.
    m_addEq->setEnabled(m_object && m_eqModel->canAddElement());
}

// Run this after each change of m_object; rows coming and going only affect the add button, which
// has its own method.
void ModelCurveWidget::updateEnabling()
{
    const bool bound = m_object != nullptr;
    m_save->setEnabled(bound);
    m_load->setEnabled(bound);
    m_table->setEnabled(bound);
    updateAddButton();
}

void ModelCurveWidget::saveParameters()
{
    if (!m_object)
        return;
    const QString name = m_object->name();
    // The subsystem name is made fit for a file name first; a subsystem called Front is proposed
    // as "Front.aeq" in the last used folder.
    const QString proposed =
        QDir(autoEqParamFolder()).filePath(Pxa::toSafeFileName(name) + QStringLiteral(".aeq"));
    const QString path = PxaGui::getSaveFileNameWithSuffix(this, tr("Save Auto EQ Parameters to File..."), proposed,
                                                           Pxl::autoEqConfigFileFilter());
    // An empty path means the dialog was cancelled, which is no error and needs no message.
    if (path.isEmpty())
        return;
    try {
        Pxl::writeAutoEqConfigFile(m_object->config(), path);
    } catch (const std::exception &e) {
        qCWarning(lcAutoEqGui).noquote() << "Auto EQ Parameters" << path << "couldn't be written:" << e.what();
        PxaGui::Prompter::critical(this, tr("Failed Saving Auto EQ Parameters"),
                                   tr("Auto EQ Parameters for Subsystem \"%1\" could not be saved to %2.")
                                       .arg(name, path));
        return;
    }
    // Reached only after a successful write, so a failed one doesn't change the remembered folder.
    // Only the directory is kept: for /shows/front.aeq that is /shows.
    QSettings().setValue(QLatin1String(kAutoEqParamPathKey), QFileInfo(path).absolutePath());
}

void ModelCurveWidget::loadParameters()
{
    if (!m_object)
        return;
    const QString path = PxaGui::Prompter::instance().openFileName(
        this, tr("Load Auto EQ Parameters from File..."), autoEqParamFolder(), Pxl::autoEqConfigFileFilter(), nullptr);
    if (path.isEmpty())
        return;
    const std::optional<Pxa::AutoEqConfig> config = Pxl::readAutoEqConfigFile(path);
    // An unreadable file is reported and leaves the object, the table and the remembered folder
    // unchanged.
    if (!config) {
        PxaGui::Prompter::critical(this, tr("Unreadable Auto EQ Parameters"),
                                   tr("The file \"%1\" could not be read as a Auto EQ Parameters.").arg(path));
        return;
    }
    // Events can be handled while the file dialog is open, and the object may be gone by now, so
    // it is checked a second time.
    if (!m_object)
        return;
    // The object gets the whole configuration first. Its change signal updates only the plot, so
    // the bands have to be written to the table separately; m_updating keeps that from sending
    // them back to the object.
    m_object->setConfig(*config);
    writeBandsToTable(config->biquads);
    QSettings().setValue(QLatin1String(kAutoEqParamPathKey), QFileInfo(path).absolutePath());
}
