/*
 * Lets the user choose which found device stands for a scenario object and assigns it on OK. The
 * table shows the devices through a FilterFmiProxyModel, and its selection is the dialog's only
 * state of choice: selectedDevice reads it, and each change refreshes the OK button and the labels
 * that set project and device side by side. The constructor preselects a likely row, and accept
 * hands device and object to the mapper taken from the connected-devices model.
 */
#include "scenario/sync/identifydevicedialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "common/views/rowwisehoverdelegatedecorator.h"
#include "common/views/rowwisehovertableview.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/devices/presetlistsyncer.h"
#include "pxa/preset/dpreset.h"
#include "pxl/deviceinfo/devicetexts.h"
#include "pxl/mapping/devicemapper.h"
#include "pxl/mapping/systemconnecteddevicesmodel.h"
#include "pxl/scenario/amplifierobject.h"
#include "pxl/userpresets/pup.h"
#include "scenario/sync/filterfmiproxymodel.h"

namespace {

// For names that come from users or devices: plain text format shows a name such as "<b>Left</b>"
// letter by letter instead of reading it as markup.
QLabel *plainLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Keeps QLabel's automatic text format, so the <b> tags in the fixed headings are rendered as bold
// type.
QLabel *headingLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

} // namespace

IdentifyDeviceDialog::IdentifyDeviceDialog(Pxl::SystemConnectedDevicesModel *devices, Pxl::DeviceObject *object,
                                           QWidget *parent)
    : QDialog(parent)
    , m_mapper(devices ? devices->mapper() : nullptr)
    , m_object(object)
{
    setObjectName(QStringLiteral("IdentifyDeviceDialog"));
    resize(434, 389);
    setWindowTitle(tr("Identify Device"));
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));

    m_table = new RowWiseHoverTableView(this);
    m_table->setObjectName(QStringLiteral("deviceTable"));
    m_table->setMouseTracking(true);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setProperty("hasHeader", true);
    m_table->verticalHeader()->setVisible(false);
    layout->addWidget(m_table);

    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    auto *project = new QGroupBox(tr("Project"), this);
    project->setObjectName(QStringLiteral("groupBox_2"));
    auto *projectGrid = new QGridLayout(project);
    projectGrid->setObjectName(QStringLiteral("gridLayout"));
    projectGrid->addWidget(headingLabel(QStringLiteral("label"), tr("<b>Name:</b>"), project), 0, 0);
    projectGrid->addWidget(headingLabel(QStringLiteral("label_2"), tr("<b>Active Preset:</b>"), project), 1, 0);
    m_projectName = plainLabel(QStringLiteral("projectNameLabel"), QStringLiteral("xyz"), project);
    m_projectPreset = plainLabel(QStringLiteral("projectPresetLabel"), QStringLiteral("nice preset"), project);
    projectGrid->addWidget(m_projectName, 0, 1);
    projectGrid->addWidget(m_projectPreset, 1, 1);
    auto *selected = new QGroupBox(tr("Selected Device"), this);
    selected->setObjectName(QStringLiteral("groupBox_3"));
    auto *selectedGrid = new QGridLayout(selected);
    selectedGrid->setObjectName(QStringLiteral("gridLayout_2"));
    selectedGrid->addWidget(headingLabel(QStringLiteral("label_5"), tr("<b>Name:</b>"), selected), 0, 0);
    selectedGrid->addWidget(headingLabel(QStringLiteral("label_6"), tr("<b>Active Preset:</b>"), selected), 1, 0);
    m_deviceName = plainLabel(QStringLiteral("devNameLabel"), QStringLiteral("xyz"), selected);
    m_devicePreset = plainLabel(QStringLiteral("devPresetLabel"), QStringLiteral("nice preset"), selected);
    selectedGrid->addWidget(m_deviceName, 0, 1);
    selectedGrid->addWidget(m_devicePreset, 1, 1);
    row->addWidget(project);
    row->addWidget(selected);
    layout->addLayout(row);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_buttons->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &IdentifyDeviceDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    m_proxy = new FilterFmiProxyModel(devices, object, this);
    // The view gets its selection model here, so the connections to selectionChanged have to come
    // after this line.
    m_table->setModel(m_proxy);
    m_table->setItemDelegate(new PxaGui::RowWiseHoverDelegateDecorator(new QStyledItemDelegate(m_table), m_table));
    QHeaderView *header = m_table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Set after the general mode, which would overwrite it: the first column takes the space left
    // over while the others fit their contents.
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionsClickable(false);

    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &IdentifyDeviceDialog::updateOkButton);
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &IdentifyDeviceDialog::updateDeviceLabels);
    // Rows that go (the object removed, a device gone) take the selection.
    const auto rowsGone = [this] {
        updateOkButton();
        updateDeviceLabels();
    };
    connect(m_proxy, &QAbstractItemModel::rowsRemoved, this, rowsGone);
    // A reset clears the selection without emitting selectionChanged, so without this connection
    // the OK button and the labels would keep describing a device no longer selected.
    connect(m_proxy, &QAbstractItemModel::modelReset, this, rowsGone);

    preselect();
    m_projectName->setText(object ? object->name() : QString());
    // Called directly as well, because preselect may find no row and then no selection signal
    // brings the button and labels up to date.
    updateOkButton();
    updateDeviceLabels();
}

// Looks for the row most likely meant, in two passes. The first takes the first row whose trimmed
// text equals the object's trimmed name; only if there is none does the second take the first
// enabled row. For an object "Left" and the rows "Right" and "Left ", row 1 is chosen even if row
// 0 is enabled. If both passes fail, nothing is selected.
void IdentifyDeviceDialog::preselect()
{
    const QString name = m_object ? m_object->name().trimmed() : QString();
    int chosen = -1;
    for (int row = 0; row < m_proxy->rowCount() && chosen < 0; ++row) {
        if (m_proxy->index(row, 0).data().toString().trimmed() == name)
            chosen = row;
    }
    for (int row = 0; row < m_proxy->rowCount() && chosen < 0; ++row) {
        if (m_proxy->flags(m_proxy->index(row, 0)) & Qt::ItemIsEnabled)
            chosen = row;
    }
    // The Rows flag extends the selection over all columns; selectedRows, on which selectedDevice
    // relies, reports only rows selected in full.
    if (chosen >= 0)
        m_table->selectionModel()->select(m_proxy->index(chosen, 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// The proxy row is resolved anew at each call, so no device pointer is kept that could outlive its
// row. Null means that nothing is selected.
Pxa::Device *IdentifyDeviceDialog::selectedDevice() const
{
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : m_proxy->deviceAt(rows.first().row());
}

void IdentifyDeviceDialog::updateOkButton()
{
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(m_table->selectionModel()->hasSelection());
}

// Refreshes the project's preset text along with the device's, since for an amplifier that text
// depends on the selected device's preset list.
void IdentifyDeviceDialog::updateDeviceLabels()
{
    Pxa::Device *device = selectedDevice();
    if (!device) {
        m_deviceName->setText(QStringLiteral("---"));
        m_devicePreset->setText(QStringLiteral("---"));
        return;
    }
    m_deviceName->setText(device->displayName());
    m_devicePreset->setText(Pxl::currentPresetDisplayText(device->presetListSyncer, tr("(Unnamed Preset)")));
    // Only an amplifier object has an active preset to look up; other kinds, and an object that is
    // gone, get the fixed text.
    auto *amplifier = qobject_cast<Pxl::AmplifierObject *>(m_object.data());
    if (!amplifier) {
        m_projectPreset->setText(tr("(UI State)"));
        return;
    }
    // The name the device's list gives the slot of the object's base preset.
    Pxa::DPreset *preset = amplifier->activePreset();
    const Pxa::PresetListSyncer *syncer = device->presetListSyncer;
    // The name is looked up by address in the device's own list, so both sides can be compared in
    // the device's terms. Without an active preset or a preset list the label is empty.
    m_projectPreset->setText(preset && syncer ? syncer->presetList().nameOf(Pxl::Pup::basePresetAddr(*preset))
                                              : QString());
}

// The assignment is made before QDialog::accept, so code that acts on the accepted result runs
// after the mapper was called. If the selection, the object or the mapper is missing, nothing is
// assigned, yet the dialog still closes as accepted.
void IdentifyDeviceDialog::accept()
{
    Pxa::Device *device = selectedDevice();
    if (device && m_object && m_mapper)
        m_mapper->assignDevice(device, m_object);
    QDialog::accept();
}
