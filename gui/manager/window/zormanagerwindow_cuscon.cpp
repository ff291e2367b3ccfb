// The manager window's custom-controller table; its actions are those of
// ManagerCusConActions, reachable here as well.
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

CusConCreatorWindow *ZorManagerWindow::customControllerCreator() const
{
    return m_cusConActions ? m_cusConActions->creator() : nullptr;
}

CusConMainWindow *ZorManagerWindow::customControllerWindow(const Pxl::Cus::DeviceSyncer *controller) const
{
    return m_cusConActions ? m_cusConActions->runtimeWindow(controller) : nullptr;
}

CusConDetailedStatusDisplay *
ZorManagerWindow::customControllerStatusDisplay(const Pxl::Cus::DeviceSyncer *controller) const
{
    return m_cusConActions ? m_cusConActions->statusDisplay(controller) : nullptr;
}

QString ZorManagerWindow::devicesHtmlList(const QList<Pxa::Device *> &devices, int unknownCount)
{
    return ManagerCusConActions::devicesHtmlList(devices, unknownCount);
}

void ZorManagerWindow::closeCustomControllerWindows(Pxl::Cus::DeviceSyncer *controller)
{
    m_cusConActions->closeWindows(controller);
}

void ZorManagerWindow::saveCustomControllerToFile(const Pxa::CusConDefinition &definition,
                                                  const Pxa::CusConValues *values)
{
    m_cusConActions->saveToFile(definition, values);
}

void ZorManagerWindow::checkCustomControllerState(
    const Pxl::Cus::AbstractCusCon *controller, const QString &incompleteText, const QString &notInSyncText,
    const QString &incompleteNotInSyncText,
    const std::function<void(const Pxa::CusConDefinition &, const Pxa::CusConValues *)> &then)
{
    m_cusConActions->checkState(controller, incompleteText, notInSyncText, incompleteNotInSyncText, then);
}

void ZorManagerWindow::loadCustomControllerThen(
    Pxl::Cus::DeviceSyncer *controller, const QString &incompleteText, const QString &notInSyncText,
    const QString &incompleteNotInSyncText,
    const std::function<void(const Pxa::CusConDefinition &, const Pxa::CusConValues *)> &then)
{
    m_cusConActions->loadThen(controller, incompleteText, notInSyncText, incompleteNotInSyncText, then);
}

void ZorManagerWindow::toggleCustomControllerWindow(const Pxl::Cus::OverviewModel::Entry *entry, bool show)
{
    m_cusConActions->toggleWindow(entry, show);
}

void ZorManagerWindow::eraseCustomController(const Pxl::Cus::OverviewModel::Entry *entry)
{
    m_cusConActions->erase(entry);
}

void ZorManagerWindow::showCustomControllerStatus(const Pxl::Cus::OverviewModel::Entry *entry)
{
    m_cusConActions->showStatus(entry);
}

void ZorManagerWindow::onCustomControllerTableClicked(const QModelIndex &index)
{
    m_cusConActions->onTableClicked(index);
}

void ZorManagerWindow::saveCustomController(const Pxl::Cus::OverviewModel::Entry *entry)
{
    m_cusConActions->save(entry);
}

void ZorManagerWindow::editCustomController(const Pxl::Cus::OverviewModel::Entry *entry)
{
    m_cusConActions->edit(entry);
}

void ZorManagerWindow::newCustomController()
{
    m_cusConActions->newController();
}

void ZorManagerWindow::loadCustomControllerFromFile()
{
    m_cusConActions->loadFromFile();
}
