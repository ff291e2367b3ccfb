/*
 * Lets the user pick a measurement and computes it as an extra curve with offset gain and optional
 * input EQ. The widgets hold the settings: curve() reads them anew at each call and caches
 * nothing. Changes to the selection, the boxes, the input index or relevant preset values end in
 * curveChanged(), upon which a listener can call curve() again. The show box gates the result, and
 * choosing a measurement checks it.
 */
#include "designer/plots/extracurvepicker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cmath>

#include "common/inputs/cautiousdoublespinbox.h"
#include "common/inputs/cautiouscombobox.h"
#include "common/dialogs/importmeasurementfiles.h"
#include "designer/plots/plotlogcategories.h"
#include "pxa/preset/dpreset.h"
#include "pxa/presetfilters/treefilters.h"
#include "pxa/repo/presetfunctions.h"
#include "pxa/tree/tiba.h"
#include "pxa/tree/treeitem.h"
#include "pxl/curves/curvefunctions.h"
#include "pxl/curves/curvesimulation.h"
#include "pxl/db/measurementlistmodel.h"

namespace {

// An EQ item without the "is-special" flag counts as master EQ, as does one whose flag is false.
bool extraCurveIsRoomEq(const Pxa::TreeItem *item)
{
    const Pxa::TreeItem *flag = item->findChild(QStringLiteral("is-special"));
    return flag && flag->value().toBool();
}

} // namespace

ExtraCurvePicker::ExtraCurvePicker(Pxl::MeasurementListModel *measurements, Pxl::CurveSimulation *simulation,
                                   QWidget *parent)
    : QGroupBox(parent)
    , m_measurements(measurements)
    , m_simulation(simulation)
    , m_checkBox(new QCheckBox(this))
    , m_curveSelector(new CautiousComboBox(this))
    , m_newButton(new QPushButton(this))
    , m_offsetGainBox(new CautiousDoubleSpinBox(this))
    , m_applyMasterEqBox(new QCheckBox(this))
    , m_applyRoomEqBox(new QCheckBox(this))
{
    setObjectName(QStringLiteral("ExtraCurvePicker"));
    setTitle(tr("Extra Curve"));
    resize(184, 123);
    m_checkBox->setObjectName(QStringLiteral("checkBox"));
    m_checkBox->setEnabled(false);
    m_checkBox->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    m_curveSelector->setObjectName(QStringLiteral("curveSelector"));
    m_newButton->setObjectName(QStringLiteral("newButton"));
    m_newButton->setIcon(QIcon(QStringLiteral(":/resources/mono/plus32.png")));
    m_newButton->setToolTip(tr("Add new Curve from file..."));
    m_newButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_newButton->setEnabled(false);
    m_offsetGainBox->setObjectName(QStringLiteral("offsetGainBox"));
    m_offsetGainBox->setEnabled(false);
    m_offsetGainBox->setDecimals(1);
    m_offsetGainBox->setRange(-99.9, 99.9);
    m_offsetGainBox->setSuffix(QStringLiteral(" dB"));
    m_applyMasterEqBox->setObjectName(QStringLiteral("applyMasterEqBox"));
    m_applyMasterEqBox->setEnabled(false);
    m_applyRoomEqBox->setObjectName(QStringLiteral("applyRoomEqBox"));
    m_applyRoomEqBox->setEnabled(false);

    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->addWidget(m_checkBox, 0, 0);
    grid->addWidget(m_curveSelector, 0, 1);
    grid->addWidget(m_newButton, 0, 2);
    auto *form = new QFormLayout;
    form->setObjectName(QStringLiteral("formLayout"));
    auto *offsetLabel = new QLabel(tr("Offset Gain"), this);
    offsetLabel->setObjectName(QStringLiteral("offsetGainLabel"));
    auto *masterLabel = new QLabel(tr("Apply Master EQ"), this);
    masterLabel->setObjectName(QStringLiteral("applyMasterEQLabel"));
    auto *roomLabel = new QLabel(tr("Apply Room EQ"), this);
    roomLabel->setObjectName(QStringLiteral("applyRoomEQLabel"));
    form->addRow(offsetLabel, m_offsetGainBox);
    form->addRow(masterLabel, m_applyMasterEqBox);
    form->addRow(roomLabel, m_applyRoomEqBox);
    grid->addLayout(form, 1, 0, 1, 3);

    // The offset and EQ fields can be edited only while the curve is shown; they start disabled
    // like the unchecked box.
    for (QWidget *field : {static_cast<QWidget *>(m_offsetGainBox), static_cast<QWidget *>(m_applyMasterEqBox),
                           static_cast<QWidget *>(m_applyRoomEqBox)})
        connect(m_checkBox, &QCheckBox::toggled, field, &QWidget::setEnabled);

    // The model is set before the selector's signal is connected, so a row that becomes current
    // here does not check the box. Column 1 supplies the visible text, while curve() reads the id
    // from column 0.
    if (measurements) {
        m_curveSelector->setModel(measurements);
        m_curveSelector->setModelColumn(1);
    }

    connect(m_newButton, &QPushButton::clicked, this, &ExtraCurvePicker::importCurve);
    connect(m_curveSelector, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ExtraCurvePicker::onSelectionChanged);
    connect(m_checkBox, &QCheckBox::stateChanged, this, &ExtraCurvePicker::curveChanged);
    connect(m_offsetGainBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &ExtraCurvePicker::curveChanged);
    connect(m_applyMasterEqBox, &QCheckBox::stateChanged, this, &ExtraCurvePicker::curveChanged);
    connect(m_applyRoomEqBox, &QCheckBox::stateChanged, this, &ExtraCurvePicker::curveChanged);
    if (simulation && simulation->workingPreset())
        connect(simulation->workingPreset(), &Pxa::DPreset::valueChanged, this,
                &ExtraCurvePicker::onPresetValueChanged);

    // Makes up for the selection signal not yet connected above: a row that is already current
    // makes the box available, but leaves it unchecked.
    m_checkBox->setEnabled(m_curveSelector->currentIndex() >= 0);
    setImporter(&importMeasurementFiles);
}

// Also decides whether the "new" button is enabled, replacing the disabled state the constructor
// gave it.
void ExtraCurvePicker::setImporter(Importer importer)
{
    m_importer = std::move(importer);
    m_newButton->setEnabled(bool(m_importer) && m_measurements);
}

bool ExtraCurvePicker::isCurveShown() const
{
    return m_checkBox->isChecked();
}

void ExtraCurvePicker::setInputIndex(int input)
{
    m_inputIndex = input;
    emit curveChanged();
}

// Announces a changed selection and keeps the show box in step with it. Going from no row to row 2
// checks the box, and going back to -1 unchecks and disables it.
void ExtraCurvePicker::onSelectionChanged(int row)
{
    const bool selected = row >= 0;
    // The box already has the right state, so setChecked() would emit nothing; the signal is sent
    // directly. In the other case the box's stateChanged brings it.
    if (selected == m_checkBox->isChecked()) {
        emit curveChanged();
        return;
    }
    m_checkBox->setEnabled(selected);
    m_checkBox->setChecked(selected);
}

void ExtraCurvePicker::onPresetValueChanged(const Pxa::TIAddr &address)
{
    // Without a shown curve and at least one EQ applied, no filter enters the result, so preset
    // edits cannot alter it.
    if (!m_checkBox->isChecked() || !(m_applyMasterEqBox->isChecked() || m_applyRoomEqBox->isChecked()))
        return;
    // Of the remaining edits, just those to the EQ of the selected input count; the same filter on
    // another input is ignored.
    if (address.containsTag(QStringLiteral("input")) && address.containsTag(QStringLiteral("eq"))
        && address.indexOfTag(QStringLiteral("input")) == m_inputIndex)
        emit curveChanged();
}

void ExtraCurvePicker::importCurve()
{
    if (!m_importer || !m_measurements)
        return;
    // The import returns the row to select. Selecting a different row runs onSelectionChanged(),
    // which also shows the curve; -1 leaves the selection as it was.
    const int row = m_importer(tr("Import Extra Curve"), m_measurements, this);
    if (row >= 0)
        m_curveSelector->setCurrentIndex(row);
}

// Builds the curve in steps: load the measurement, scale it, then filter it if an EQ box is
// checked. A hidden curve, a failed load or a missing input gives an empty response, so callers
// must be ready for one.
Pxa::SampledResponse ExtraCurvePicker::curve() const
{
    if (!m_checkBox->isChecked() || !m_measurements)
        return Pxa::SampledResponse();
    const int row = m_curveSelector->currentIndex();
    const int id = m_measurements->data(m_measurements->index(row, 0)).toInt();
    Pxa::SampledResponse spectrum;
    // A failed database read is logged and ends here, so that plotting goes on without this curve.
    try {
        spectrum = m_measurements->measurement(id);
    } catch (const std::exception &e) {
        qCWarning(lcDesignerPlots).noquote() << "Couldn't retrieve spk from database." << e.what();
        return Pxa::SampledResponse();
    }
    // The factor is ln(10) / 20, which turns decibels into an amplitude ratio: 6 dB gives e^0.691,
    // about 2.0, and -20 dB gives 0.1.
    const float gain = float(std::exp(m_offsetGainBox->value() * 0.1151292546497023));
    spectrum.values *= gain;
    const bool master = m_applyMasterEqBox->isChecked();
    const bool room = m_applyRoomEqBox->isChecked();
    // Without EQ neither the preset nor the input is needed, so the scaled measurement is returned
    // even when they are missing.
    if (!master && !room)
        return spectrum;

    Pxa::DPreset *preset = m_simulation ? m_simulation->workingPreset() : nullptr;
    const double sampleRate = Pxa::sampleRateOf(preset);
    const Pxa::TIAddr input = Pxa::inputAddress(m_inputIndex);
    // With an EQ requested, a missing input yields no curve at all, not an unfiltered one that
    // would pass for the filtered result.
    if (!preset || !preset->exists(input)) {
        qCCritical(lcDesignerPlots).noquote() << "Missing input channel" << input.toString();
        return Pxa::SampledResponse();
    }
    QList<Pxa::TreeItem *> items = preset->itemsMatching(Pxa::TIBA{input.child(QStringLiteral("eq"), -1)});
    items.erase(std::remove_if(items.begin(), items.end(),
                               [room, master](const Pxa::TreeItem *item) {
                                   const bool isRoom = extraCurveIsRoomEq(item);
                                   // True drops the item. With only the room box checked, room
                                   // items stay and master items go; with both checked, everything
                                   // stays.
                                   return isRoom ? !room : !master;
                               }),
                items.end());
    // Filters the values in place, at the frequencies of the measurement's own grid.
    Pxl::applyFilterNodes(spectrum.values, Pxl::gridFrequencies(spectrum.grid), items, sampleRate);
    return spectrum;
}
