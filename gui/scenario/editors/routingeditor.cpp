/*
 * Shows a scenario's connections in a sortable table and offers four combo boxes and a button for
 * adding one. Picking a device refills the port box beside it, and a change in a port box decides
 * again whether the button is enabled. A click hands the two devices and port names to the routing
 * model. Edits and removals in the table reach that same model through the delegate and the
 * sorting proxy. Without a scenario the routing model is null and nothing can be added.
 */
#include "scenario/editors/routingeditor.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

#include "common/styleparams/globalstyleparams.h"
#include "pxa/core/exception.h"
#include "pxl/scenario/deviceobject.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/routingmodel.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "scenario/editors/routingtabledelegate.h"
#include "scenario/editors/socketdevicesmodel.h"
#include "scenario/views/scenariologcategories.h"

namespace {

// Gives null when nothing is selected, and also when the selected row holds no device pointer, so
// callers must check the result.
Pxl::DeviceObject *routingDeviceOf(const QComboBox *box)
{
    return box->currentIndex() < 0 ? nullptr
                                   : box->currentData(Pxl::DevicesModel::DeviceObjectRole).value<Pxl::DeviceObject *>();
}

void fillRoutingPorts(QComboBox *box, const QStringList &ports)
{
    box->clear();
    // The first item added to an empty box becomes current, so a device with ports ends up with
    // its first one selected, while one without ports leaves index -1. The name is stored as item
    // data too, which addConnection reads.
    for (const QString &port : ports)
        box->addItem(port, port);
}

} // namespace

RoutingEditor::RoutingEditor(Pxl::ScenarioDbManager *scenario, QWidget *parent)
    : QWidget(parent)
    , m_routing(scenario ? qobject_cast<Pxl::RoutingModel *>(scenario->routingModel()) : nullptr)
{
    setObjectName(QStringLiteral("RoutingEditor"));
    setWindowTitle(QStringLiteral("Form"));
    auto *layout = new QVBoxLayout(this);

    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("routingTable"));
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setSortingEnabled(true);
    m_table->setProperty("hasHeader", true);
    m_table->verticalHeader()->setVisible(false);
    layout->addWidget(m_table);

    auto *group = new QGroupBox(QStringLiteral("New Connection"), this);
    group->setObjectName(QStringLiteral("groupBox"));
    auto *grid = new QGridLayout(group);
    m_outDevBox = new QComboBox(group);
    m_outDevBox->setObjectName(QStringLiteral("outDevBox"));
    m_outPortBox = new QComboBox(group);
    m_outPortBox->setObjectName(QStringLiteral("outPortBox"));
    auto *arrow = new QLabel(QStringLiteral("->"), group);
    arrow->setObjectName(QStringLiteral("label_2"));
    m_inDevBox = new QComboBox(group);
    m_inDevBox->setObjectName(QStringLiteral("inDevBox"));
    m_inPortBox = new QComboBox(group);
    m_inPortBox->setObjectName(QStringLiteral("inPortBox"));
    m_addButton = new QPushButton(QStringLiteral("Add"), group);
    m_addButton->setObjectName(QStringLiteral("addButton"));
    if (GlobalStyleParams *style = GlobalStyleParams::instance())
        m_addButton->setIcon(style->icon(QStringLiteral("plus32")));
    m_addButton->setEnabled(false);
    grid->addWidget(m_outDevBox, 0, 0);
    grid->addWidget(m_outPortBox, 0, 1);
    grid->addWidget(arrow, 0, 2);
    grid->addWidget(m_inDevBox, 0, 3);
    grid->addWidget(m_inPortBox, 0, 4);
    grid->addWidget(m_addButton, 1, 0, 1, 5);
    layout->addWidget(group);

    Pxl::DevicesModel *devices = scenario ? scenario->devicesModel() : nullptr;
    m_outDevices = new SocketDevicesModel(devices, SocketDevicesModel::Outputs, this);
    m_inDevices = new SocketDevicesModel(devices, SocketDevicesModel::Inputs, this);
    m_outDevBox->setModel(m_outDevices);
    // The box shows column 2, and currentData reads from that column as well, so the device role
    // has to be answered there.
    m_outDevBox->setModelColumn(2);
    m_inDevBox->setModel(m_inDevices);
    m_inDevBox->setModelColumn(2);

    // Sorting happens in the proxy and leaves the routing model's own order alone, so the rows the
    // delegate sees are proxy rows.
    m_sorted = new QSortFilterProxyModel(this);
    m_sorted->setSourceModel(m_routing);
    m_delegate = new RoutingTableDelegate(m_table);
    m_table->setItemDelegate(m_delegate);
    m_table->setModel(m_sorted);
    // The header has columns to hide or size only once the model is set.
    m_table->setColumnHidden(0, true);
    m_table->setColumnHidden(5, true);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // This has to follow the call for all columns, which would otherwise set column 6 back to
    // stretching.
    m_table->horizontalHeader()->setSectionResizeMode(6, QHeaderView::ResizeToContents);

    connect(m_outDevBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &RoutingEditor::fillOutPorts);
    connect(m_inDevBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &RoutingEditor::fillInPorts);
    connect(m_outPortBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &RoutingEditor::updateAddButton);
    connect(m_inPortBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &RoutingEditor::updateAddButton);
    connect(m_addButton, &QPushButton::clicked, this, &RoutingEditor::addConnection);
    // The device boxes may have picked a row in setModel, before the signals were connected, so
    // the port boxes need this first fill.
    fillOutPorts();
    fillInPorts();
}

void RoutingEditor::fillOutPorts()
{
    Pxl::DeviceObject *device = routingDeviceOf(m_outDevBox);
    fillRoutingPorts(m_outPortBox, device ? device->outputPorts() : QStringList());
    // A port box that was empty and stays empty emits no index change, so the button is updated
    // here as well.
    updateAddButton();
}

void RoutingEditor::fillInPorts()
{
    Pxl::DeviceObject *device = routingDeviceOf(m_inDevBox);
    fillRoutingPorts(m_inPortBox, device ? device->inputPorts() : QStringList());
    updateAddButton();
}

void RoutingEditor::updateAddButton()
{
    // All four selections are needed: with an output port at index 0 but an input device without
    // ports, whose box stays at -1, the button is disabled.
    m_addButton->setEnabled(m_routing && m_outDevBox->currentIndex() >= 0 && m_outPortBox->currentIndex() >= 0 &&
                            m_inDevBox->currentIndex() >= 0 && m_inPortBox->currentIndex() >= 0);
}

void RoutingEditor::addConnection()
{
    Pxl::DeviceObject *out = routingDeviceOf(m_outDevBox);
    Pxl::DeviceObject *in = routingDeviceOf(m_inDevBox);
    // The pointers are checked besides the indexes, because a selected row alone does not prove
    // that a device comes with it.
    if (!m_routing || !out || !in || m_outPortBox->currentIndex() < 0 || m_inPortBox->currentIndex() < 0)
        return;
    try {
        m_routing->connectPorts(out, m_outPortBox->currentData().toString(), in,
                                m_inPortBox->currentData().toString());
    } catch (const Pxa::Exception &e) {
        // The connection was not stored; the table shows what the file holds.
        qCCritical(lcScenarioEditors).noquote() << "Adding the connection failed:" << e.message();
    }
}
