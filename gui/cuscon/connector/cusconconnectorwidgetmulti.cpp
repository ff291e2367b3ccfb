/*
 * Builds the two tables and keeps the buttons in step with the models behind them.
 * setDeviceSelectionModel makes the left-hand side, an overview wrapped in a sort and filter
 * proxy; setConnectionModel supplies the right-hand side and hands the same model to the overview
 * and the proxy. Either setter may come first, since each picks up what the other has stored.
 * Adding and removing go through the connection model, whose row signals lead back to
 * updateButtons. That model is not owned here: a QPointer holds it, and it may be destroyed while
 * the widget lives.
 */
#include "cuscon/connector/cusconconnectorwidgetmulti.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableView>

#include "common/styleparams/globalstyleparams.h"
#include "common/views/fancytabledelegate.h"
#include "cuscon/connector/cusconchannelsortfiltermodel.h"
#include "pxa/deviceinterface/device.h"
#include "pxl/cuscon/channeloverview.h"
#include "pxl/cuscon/connectionmodel.h"

namespace {

QTableView *makeTable(const QString &name, QWidget *parent)
{
    auto *table = new QTableView(parent);
    table->setObjectName(name);
    table->setProperty("joinWithBelow", false);
    table->setProperty("hasHeader", true);
    table->horizontalHeader()->setVisible(true);
    table->horizontalHeader()->setCascadingSectionResizes(true);
    table->verticalHeader()->setVisible(false);
    // setItemDelegate takes no ownership, so the delegate is made a child of the table and goes
    // with it.
    table->setItemDelegate(new PxaGui::FancyTableDelegate(table));
    return table;
}

// Must run after setModel: the header has no sections before that, and the calls below address
// sections 0, 1 and 2.
void sizeColumns(QTableView *table)
{
    table->setColumnHidden(2, true);
    QHeaderView *header = table->horizontalHeader();
    // Sets the mode of all sections at once, so it has to come before the two calls that let
    // columns 0 and 1 share the spare width.
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
}

} // namespace

CusConConnectorWidgetMulti::CusConConnectorWidgetMulti(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Form"));
    resize(469, 315);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);

    auto *top = new QHBoxLayout;
    m_availableLabel = new QLabel(tr("Available Channels"), this);
    m_availableLabel->setObjectName(QStringLiteral("label_3"));
    top->addWidget(m_availableLabel);
    top->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_showInactiveBox = new QCheckBox(tr("show inactive"), this);
    m_showInactiveBox->setObjectName(QStringLiteral("showInactiveBox"));
    m_showInactiveBox->setProperty("secondary", true);
    top->addWidget(m_showInactiveBox);
    grid->addLayout(top, 0, 0);

    m_connectedLabel = new QLabel(tr("Connected Channels"), this);
    m_connectedLabel->setObjectName(QStringLiteral("label_2"));
    grid->addWidget(m_connectedLabel, 0, 1);

    m_channelsTable = makeTable(QStringLiteral("channelsTable"), this);
    grid->addWidget(m_channelsTable, 1, 0);
    m_connsTable = makeTable(QStringLiteral("connsTable"), this);
    // Without this policy the table would not emit customContextMenuRequested, to which
    // showConnectionsMenu is connected.
    m_connsTable->setContextMenuPolicy(Qt::CustomContextMenu);
    grid->addWidget(m_connsTable, 1, 1);

    GlobalStyleParams *style = GlobalStyleParams::instance();
    m_addAllButton = new QPushButton(style->icon(QStringLiteral("plus32")), tr("Add All"), this);
    m_addAllButton->setObjectName(QStringLiteral("addAllButton"));
    grid->addWidget(m_addAllButton, 2, 0);
    m_removeAllButton = new QPushButton(style->icon(QStringLiteral("minus32")), tr("Remove All"), this);
    m_removeAllButton->setObjectName(QStringLiteral("removeAllButton"));
    grid->addWidget(m_removeAllButton, 2, 1);

    connect(m_addAllButton, &QPushButton::clicked, this, &CusConConnectorWidgetMulti::addAll);
    connect(m_removeAllButton, &QPushButton::clicked, this, &CusConConnectorWidgetMulti::removeAll);
    connect(m_connsTable, &QWidget::customContextMenuRequested, this,
            &CusConConnectorWidgetMulti::showConnectionsMenu);
    // No model is set yet, so both buttons start disabled.
    updateButtons();
}

// QObject drops connections only in its own destructor, after the members of this class are gone.
// Disconnecting first keeps a late model signal from running updateButtons on destroyed members.
CusConConnectorWidgetMulti::~CusConConnectorWidgetMulti()
{
    disconnectModel();
}

void CusConConnectorWidgetMulti::setDeviceSelectionModel(Pxl::Cus::DeviceSelectionModel *devices)
{
    m_overview = new Pxl::Cus::ChannelOverview(devices, this);
    m_proxy = new CusConChannelSortFilterModel(m_overview, this);
    m_overview->setConnectionModel(m_connectionModel);
    m_proxy->setConnectionModel(m_connectionModel);
    // setModel gives the view a new selection model and leaves the old one alive, so the old one
    // is fetched before the switch and deleted after it. It is null if the view had no model yet.
    QItemSelectionModel *oldSelection = m_channelsTable->selectionModel();
    m_channelsTable->setModel(m_proxy);
    if (oldSelection)
        oldSelection->deleteLater();
    sizeColumns(m_channelsTable);

    // A request without a device is dropped, since a connection names its device by unique id.
    connect(m_overview, &Pxl::Cus::ChannelOverview::addChannelRequested, this,
            [this](Pxa::Device *device, Pxa::TIAddr address) {
                if (device)
                    addOne(device->uniqueId(), QVariant::fromValue(address));
            });
    // A change of the filter also arrives as changed rows here, and it can alter whether all
    // listed channels still fit.
    connect(m_proxy, &QAbstractItemModel::rowsInserted, this, &CusConConnectorWidgetMulti::updateButtons);
    connect(m_proxy, &QAbstractItemModel::rowsRemoved, this, &CusConConnectorWidgetMulti::updateButtons);
    connect(m_proxy, &QAbstractItemModel::modelReset, this, &CusConConnectorWidgetMulti::updateButtons);
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this, &CusConConnectorWidgetMulti::updateButtons);
    connect(m_showInactiveBox, &QCheckBox::toggled, m_proxy, &CusConChannelSortFilterModel::setShowInactive);
    updateButtons();
}

// Clears the list too, so that handles of former models do not pile up. Disconnecting a handle
// whose model is already destroyed has no effect.
void CusConConnectorWidgetMulti::disconnectModel()
{
    for (const QMetaObject::Connection &c : qAsConst(m_modelConnections))
        disconnect(c);
    m_modelConnections.clear();
}

void CusConConnectorWidgetMulti::setConnectionModel(Pxl::Cus::ConnectionModel *model)
{
    // A destroyed model has already turned the QPointer null, so a new model at the same address
    // is not mistaken for the old one.
    if (model == m_connectionModel)
        return;
    disconnectModel();
    m_connectionModel = model;
    if (m_overview)
        m_overview->setConnectionModel(model);
    if (m_proxy)
        m_proxy->setConnectionModel(model);
    QItemSelectionModel *oldSelection = m_connsTable->selectionModel();
    m_connsTable->setModel(model);
    if (oldSelection)
        oldSelection->deleteLater();
    if (model) {
        // Needs the sections of a real model; after setModel(nullptr) there are none to size.
        sizeColumns(m_connsTable);
        m_modelConnections << connect(model, &QAbstractItemModel::rowsInserted, this,
                                      &CusConConnectorWidgetMulti::updateButtons);
        m_modelConnections << connect(model, &QAbstractItemModel::rowsRemoved, this,
                                      &CusConConnectorWidgetMulti::updateButtons);
        m_modelConnections << connect(model, &QAbstractItemModel::modelReset, this,
                                      &CusConConnectorWidgetMulti::updateButtons);
        // Queued, so that the rows are counted once the destruction is over and m_connectionModel
        // reads null, not in the middle of the model's destructor.
        m_modelConnections << connect(model, &QObject::destroyed, this, &CusConConnectorWidgetMulti::updateButtons,
                                      Qt::QueuedConnection);
    }
    updateButtons();
}

// Add All is all or nothing: it is enabled only if every listed channel fits beside the existing
// connections. With one free place left, one listed channel enables it and two disable it,
// although one of them would fit. A missing model or proxy counts as zero rows.
void CusConConnectorWidgetMulti::updateButtons()
{
    const int available = m_proxy ? m_proxy->rowCount() : 0;
    const int connected = m_connectionModel ? m_connectionModel->rowCount() : 0;
    m_addAllButton->setEnabled(m_connectionModel && available >= 1
                               && available + connected <= Pxl::Cus::ChannelOverview::MaxConnections);
    m_removeAllButton->setEnabled(connected >= 1);
}

// Checks only for null; the limit on the number of connections is kept by updateButtons, which
// disables the button when the channels would not fit.
void CusConConnectorWidgetMulti::addAll()
{
    if (!m_connectionModel || !m_proxy)
        return;
    m_connectionModel->addConnections(m_proxy->connections());
}

void CusConConnectorWidgetMulti::removeAll()
{
    if (m_connectionModel)
        m_connectionModel->removeAllConnections();
}

void CusConConnectorWidgetMulti::addOne(quint32 uniqueId, const QVariant &address)
{
    if (!m_connectionModel)
        return;
    Pxa::CusConConnection connection;
    connection.deviceUniqueId = uniqueId;
    // A variant holding something that does not convert to TIAddr yields a default-constructed
    // address here, not an error.
    connection.address = address.value<Pxa::TIAddr>();
    m_connectionModel->addConnection(connection);
}

void CusConConnectorWidgetMulti::showConnectionsMenu(const QPoint &pos)
{
    // For a scroll area the requested position is in viewport coordinates, which is what indexAt
    // expects and why the viewport does the mapping to global coordinates below.
    const QModelIndex index = m_connsTable->indexAt(pos);
    if (!index.isValid() || index.column() != 0)
        return;
    // Read now and captured by value: the menu stays open while the event loop runs, and by the
    // time of the click the index may point to another row or none.
    const auto uniqueId = static_cast<uint32_t>(index.data(Pxl::Cus::ConnectionModel::UniqueIdRole).toUInt());
    // Shown without blocking; it goes away once closed.
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("replaceDeviceMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *replace = menu->addAction(tr("Replace Device in Custom Controller"));
    connect(replace, &QAction::triggered, this, [this, uniqueId]() { emit replaceDeviceRequested(uniqueId); });
    menu->popup(m_connsTable->viewport()->mapToGlobal(pos));
}
