// The manager window's custom-controller table; its actions are those of
// ManagerCusConActions.
#include "manager/window/zormanagerwindow.h"

#include <QHeaderView>

#include <memory>

#include "common/views/fixedrelativecolumnsizetableview.h"
#include "common/views/styleduserpresetdecorations.h"
#include "pxl/cuscon/modeldecorations.h"
#include "manager/window/managercusconactions.h"
#include "manager/window/zormanagerwindowform.h"
#include "pxl/cuscon/manager.h"

void ZorManagerWindow::setUpCustomControllers()
{
    // The table's button cells take their icons, colours and sizes from the style.
    Pxl::Cus::ModelDecorations::install(std::make_shared<const PxaGui::StyledCusConModelDecorations>());
    m_cusConOverviewModel = new Pxl::Cus::OverviewModel(m_cusConManager, this);
    m_ui->cusconTableView->setModel(m_cusConOverviewModel);
    m_ui->cusconTableView->setRelativeColumnSizes(m_cusConColumnWidths);
    m_ui->cusconTableView->horizontalHeader()->setSectionsClickable(false);
    m_ui->cusconTableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    m_cusConActions =
        new ManagerCusConActions(m_deviceManager, m_cusConManager, m_services.repository, m_services.developer, this);
    m_cusConActions->connectTable(m_cusConOverviewModel, m_ui->cusconTableView);
}
