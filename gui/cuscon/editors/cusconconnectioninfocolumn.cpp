#include "cuscon/editors/cusconconnectioninfocolumn.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

#include "common/views/readonlydelegate.h"
#include "controller/views/busydevicedelegate.h"
#include "pxl/cuscon/connectionmodel.h"

CusConConnectionInfoColumn::CusConConnectionInfoColumn(QWidget *parent) : QWidget(parent)
{
    resize(317, 607);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_heading = new QLabel(tr("<h2>Connection Info</h2>"), this);
    m_heading->setObjectName(QStringLiteral("heading"));
    layout->addWidget(m_heading);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("connTable"));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setProperty("hasHeader", true);
    m_table->verticalHeader()->setVisible(false);
    m_table->setItemDelegate(new PxaGui::ReadOnlyDelegate(m_table));
    m_table->setItemDelegateForColumn(0, new BusyDeviceDelegate(m_table));
    layout->addWidget(m_table);
}

void CusConConnectionInfoColumn::setup(Pxl::Cus::AbstractCusCon *customController,
                                       Pxl::Cus::DeviceSelectionModel *devices)
{
    m_customController = customController;
    m_devices = devices;
}

void CusConConnectionInfoColumn::showControl(int index)
{
    if (index == m_shownIndex || !m_customController)
        return;
    const Pxa::CusConDefinition &definition = m_customController->definition();
    if (index < 0 || index >= definition.controls().size())
        return;
    m_shownIndex = index;
    const Pxa::CusConCtlDefinition &control = definition.controls().at(index);
    // Control names come from the devices: shown escaped.
    m_heading->setText(QStringLiteral("<h2>%1</h2>").arg(control.nameText().toHtmlEscaped()));

    auto *model = new Pxl::Cus::ConnectionModel(control, m_devices, nullptr, definition.id(), this);
    model->setPrecedingControls(definition.controls().mid(0, index).toVector());
    m_table->setModel(model);
    if (m_model)
        m_model->deleteLater();
    m_model = model;
    QHeaderView *header = m_table->horizontalHeader();
    header->setSectionHidden(2, true);
    header->setSectionHidden(3, true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
}
