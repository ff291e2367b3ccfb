/*
 * Shows the simulated input levels of one virtual matrix output above a table of its EQ bands. The
 * constructor only builds the widgets; setSimulation then attaches the table model and the
 * signals, and setChannel selects what is shown. The levels are pulled from the simulation
 * whenever it announces a change, while the bands come from the matrix's active preset through the
 * table model. Both level fields are read-only.
 */
#include "scenario/editors/virtualmatrixchanneleditor.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "common/editors/voltageeditor.h"
#include "common/models/dynamiceqtablemodel.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/views/fixedrelativecolumnsizetableview.h"
#include "common/views/styledeqtabledelegate.h"
#include "scenario/editors/virtualmatrixsignalsource.h"
#include "scenario/views/scenarioviewhelpers.h"

// The EQ model is made here but reaches the table only in setSimulation, so eqModel is usable
// before that.
VirtualMatrixChannelEditor::VirtualMatrixChannelEditor(QWidget *parent)
    : QWidget(parent)
    , m_model(new DynamicEqTableModel(this))
{
    setObjectName(QStringLiteral("VirtualMatrixChannelEditor"));
    setWindowTitle(QStringLiteral("Form"));
    resize(400, 300);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *form = new QFormLayout;
    form->setObjectName(QStringLiteral("formLayout"));
    form->setHorizontalSpacing(9);
    form->setVerticalSpacing(8);
    form->setContentsMargins(0, 0, 0, 9);

    auto *voltageLabel = new QLabel(tr("System Input Voltage"), this);
    voltageLabel->setObjectName(QStringLiteral("systemInputVoltageLabel"));
    m_voltageStack = new QStackedWidget(this);
    m_voltageStack->setObjectName(QStringLiteral("voltageStack"));
    m_voltage = new VoltageEditor(m_voltageStack);
    m_voltage->setObjectName(QStringLiteral("systemVoltageDisplay"));
    m_voltage->setReadOnly(true);
    auto *noVoltagePage = new QWidget(m_voltageStack);
    noVoltagePage->setObjectName(QStringLiteral("noVoltageDisplay"));
    auto *noVoltageLayout = new QVBoxLayout(noVoltagePage);
    noVoltageLayout->setContentsMargins(0, 0, 0, 0);
    m_noVoltage = new QLineEdit(tr("No Signal"), noVoltagePage);
    m_noVoltage->setObjectName(QStringLiteral("lineEdit"));
    m_noVoltage->setReadOnly(true);
    noVoltageLayout->addWidget(m_noVoltage);
    // The order of the pages matters: updateSignalDisplay selects index 0 for a voltage and index
    // 1 for "No Signal".
    m_voltageStack->addWidget(m_voltage);
    m_voltageStack->addWidget(noVoltagePage);
    m_voltageStack->setCurrentIndex(0);
    form->addRow(voltageLabel, m_voltageStack);

    auto *digitalLabel = new QLabel(tr("Digital Signal"), this);
    digitalLabel->setObjectName(QStringLiteral("digitalSignalLabel"));
    m_digitalSignal = new QDoubleSpinBox(this);
    m_digitalSignal->setObjectName(QStringLiteral("digitalSignalBox"));
    m_digitalSignal->setReadOnly(true);
    m_digitalSignal->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_digitalSignal->setDecimals(1);
    m_digitalSignal->setRange(-999.0, 0.0);
    // A spin box shows this text in place of its minimum, so -999.0 reads "Off" while -18.3 reads
    // "-18.3 dBFS".
    m_digitalSignal->setSpecialValueText(tr("Off"));
    m_digitalSignal->setSuffix(QStringLiteral(" dBFS"));
    form->addRow(digitalLabel, m_digitalSignal);
    layout->addLayout(form);

    m_table = new FixedRelativeColumnSizeTableView(this);
    m_table->setObjectName(QStringLiteral("eqTableView"));
    m_table->setProperty("joinWithBelow", true);
    m_table->setProperty("hasHeader", true);
    layout->addWidget(m_table, 1);
    m_addEq = new QPushButton(tr("Add EQ"), this);
    m_addEq->setObjectName(QStringLiteral("addEqButton"));
    m_addEq->setProperty("joinWithAbove", true);
    // Without a style instance the button simply has no icon.
    if (GlobalStyleParams *style = GlobalStyleParams::instance())
        m_addEq->setIcon(style->icon(QStringLiteral("plus32")));
    layout->addWidget(m_addEq);
    PxaGui::setUpEqTableView(m_table);
}

// Call this once per editor and before setChannel. Each call adds connections, so after a second
// one a single click would add two bands. It does not refresh the levels, so a channel set earlier
// would show no signal until the next announcement. With a null simulation the EQ table still
// works.
void VirtualMatrixChannelEditor::setSimulation(VirtualMatrixSignalSource *simulation)
{
    m_simulation = simulation;
    // A view does not take ownership of its delegate, so the table is made its parent.
    auto *delegate = new StyledEqTableDelegate(m_table);
    m_table->setItemDelegate(delegate);
    m_table->setModel(m_model);
    m_table->setRelativeColumnSizes(m_columnSizes);
    // Inserting, removing and resetting can each change whether there is room for another band, so
    // all three recheck the button.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &VirtualMatrixChannelEditor::updateAddButton);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &VirtualMatrixChannelEditor::updateAddButton);
    connect(m_model, &QAbstractItemModel::modelReset, this, &VirtualMatrixChannelEditor::updateAddButton);
    connect(m_addEq, &QPushButton::clicked, m_model, [this] { m_model->addElement(); });
    if (simulation) {
        connect(simulation, &VirtualMatrixSignalSource::audioSystemChanged, this,
                &VirtualMatrixChannelEditor::updateSignalDisplay);
        connect(simulation, &VirtualMatrixSignalSource::inputSignalChanged, this,
                &VirtualMatrixChannelEditor::updateSignalDisplay);
    }
    connect(delegate, &StyledEqTableDelegate::elementHovered, this, &VirtualMatrixChannelEditor::eqElementHovered);
    // Sets the initial state, as none of the signals above has fired yet.
    updateAddButton();
}

void VirtualMatrixChannelEditor::updateAddButton()
{
    m_addEq->setEnabled(m_model->canAddElement());
}

void VirtualMatrixChannelEditor::setChannel(Pxl::DeviceObject *virtualMatrix, const Pxa::TIAddr &output)
{
    // The channel is the index of the address's last element: a last index of 3 selects channel 3.
    // An empty address gives -1, meaning no channel.
    const int index = output.size() > 0 ? output.at(output.size() - 1).index : -1;
    // Setting the same channel again leaves the table as it is, without loading the preset into it
    // anew.
    if (virtualMatrix == m_object && index == m_channel)
        return;
    m_object = virtualMatrix;
    m_channel = index;
    // Without a matrix the preset cannot be read, so the model and the level fields keep what they
    // had.
    if (m_object) {
        m_model->setPreset(m_object->activePreset(), output);
        updateSignalDisplay();
    }
}

void VirtualMatrixChannelEditor::updateSignalDisplay()
{
    // A simulation signal can arrive before a channel is set, and -1 must not be passed on as a
    // channel number.
    if (m_channel < 0)
        return;
    // A simulation that is missing or already destroyed counts as no signal.
    const std::optional<double> voltage = m_simulation ? m_simulation->systemInputVoltage(m_channel) : std::nullopt;
    // When there is no voltage the editor keeps its last number, but the other page hides it.
    m_voltageStack->setCurrentIndex(voltage ? 0 : 1);
    if (voltage)
        m_voltage->setValue(*voltage);
    const std::optional<double> level = m_simulation ? m_simulation->digitalSignalLevel(m_channel) : std::nullopt;
    // The minimum is what makes the box read "Off"; leaving the value alone would keep showing the
    // previous level.
    m_digitalSignal->setValue(level ? *level : m_digitalSignal->minimum());
}
