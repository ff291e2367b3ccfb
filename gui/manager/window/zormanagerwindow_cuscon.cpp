// The manager window's custom controllers: the table, the runtime windows and
// status displays, erasing, and saving to a file.
#include "manager/window/zormanagerwindow.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QSettings>
#include <QStandardPaths>

#include <exception>

#include "common/dialogs/savefiledialog.h"
#include "common/prompt/prompter.h"
#include "common/views/fixedrelativecolumnsizetableview.h"
#include "common/views/styleduserpresetdecorations.h"
#include "common/utils/guiutils.h"
#include "cuscon/creator/cusconcreatorwindow.h"
#include "cuscon/runtime/cuscondetailedstatusdisplay.h"
#include "cuscon/runtime/cusconmainwindow.h"
#include "manager/cuscon/cusconloadtexts.h"
#include "manager/window/windowlogcategories.h"
#include "manager/window/zormanagerwindowform.h"
#include "pxa/core/filenames.h"
#include "pxa/cuscon/cusconvalues.h"
#include "pxa/deviceinterface/device.h"
#include "pxl/cuscon/cusconfile.h"
#include "pxl/cuscon/devicesyncer.h"
#include "pxl/cuscon/manager.h"
#include "pxl/registry/dcruniversal.h"

namespace {

const char *const CusConPathKey = "cusConPath";
const char *const CusConSuffix = "hycd";

QString cusConFolder()
{
    return QSettings()
        .value(QLatin1String(CusConPathKey), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
        .toString();
}

bool isBeingErased(const Pxl::Cus::DeviceSyncer *controller)
{
    const Pxl::Cus::DefinitionState state = controller->definitionState();
    return state == Pxl::Cus::BeingErased || state == Pxl::Cus::Erased;
}

} // namespace

void ZorManagerWindow::setUpCustomControllers()
{
    // The table's button cells draw and run QActions with the style's icons.
    Pxl::Cus::ModelDecorations::install(std::make_shared<const PxaGui::StyledCusConModelDecorations>());
    m_cusConOverviewModel = new Pxl::Cus::OverviewModel(m_cusConManager, this);
    m_ui->cusconTableView->setModel(m_cusConOverviewModel);
    m_ui->cusconTableView->setRelativeColumnSizes(m_cusConColumnWidths);
    m_ui->cusconTableView->horizontalHeader()->setSectionsClickable(false);
    m_ui->cusconTableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    connect(m_cusConOverviewModel, &Pxl::Cus::OverviewModel::toggleControllerRequested, this,
            &ZorManagerWindow::toggleCustomControllerWindow);
    connect(m_cusConOverviewModel, &Pxl::Cus::OverviewModel::eraseRequested, this,
            &ZorManagerWindow::eraseCustomController);
    connect(m_cusConOverviewModel, &Pxl::Cus::OverviewModel::showDetailedStatusRequested, this,
            &ZorManagerWindow::showCustomControllerStatus);
    connect(m_cusConOverviewModel, &Pxl::Cus::OverviewModel::saveRequested, this,
            &ZorManagerWindow::saveCustomController);
    connect(m_ui->cusconTableView, &QAbstractItemView::clicked, this,
            &ZorManagerWindow::onCustomControllerTableClicked);

    m_cusConCreator = new CusConCreatorWindow(m_deviceManager, m_cusConManager, m_services.repository, this);
    m_cusConCreator->setWindowFlag(Qt::Window);
    connect(m_cusConOverviewModel, &Pxl::Cus::OverviewModel::editRequested, this,
            &ZorManagerWindow::editCustomController);
}

void ZorManagerWindow::editCustomController(const Pxl::Cus::OverviewModel::Entry *entry)
{
    Pxl::Cus::DeviceSyncer *controller = entry ? entry->controller() : nullptr;
    if (!controller || !m_cusConCreator->canClose())
        return;
    qCDebug(lcManagerWindow) << "Open" << controller->displayName() << "...";
    const CusConLoadTexts &texts = CusConLoadTexts::edit();
    loadCustomControllerThen(controller, texts.incomplete, texts.notInSync, texts.incompleteNotInSync,
                             [this](const Pxa::CusConDefinition &definition, const Pxa::CusConValues *values) {
                                 m_cusConCreator->loadDefinition(
                                     definition, true,
                                     values ? std::optional<Pxa::CusConValues>(*values) : std::nullopt);
                                 PxaGui::bringToFront(m_cusConCreator);
                             });
}

// A design with unsaved changes in the creator is replaced only after the
// creator's close question (Cancel leaves it as it is).
void ZorManagerWindow::newCustomController()
{
    if (!m_cusConCreator->canClose())
        return;
    m_cusConCreator->startOver();
    PxaGui::bringToFront(m_cusConCreator);
}

void ZorManagerWindow::loadCustomControllerFromFile()
{
    if (!m_cusConCreator->canClose())
        return;
    const QString path = PxaGui::Prompter::instance().openFileName(
        this, tr("Create new Custom Controller from File..."), cusConFolder(),
        tr("Custom Controller (*.%1)").arg(QLatin1String(CusConSuffix)), nullptr);
    if (path.isEmpty())
        return;
    const Pxl::Cus::CusConFileContent content = Pxl::Cus::loadCusConFile(path);
    if (!content.first) {
        PxaGui::Prompter::critical(
            this, tr("Unreadable Custom Controller"),
            tr("The file \"%1\" could not be read as a Custom Controller definition.").arg(path));
        return;
    }
    m_cusConCreator->loadDefinition(*content.first, false,
                                    content.second ? std::optional<Pxa::CusConValues>(*content.second)
                                                   : std::nullopt);
    PxaGui::bringToFront(m_cusConCreator);
    QSettings().setValue(QLatin1String(CusConPathKey), QFileInfo(path).absoluteDir().absolutePath());
}

CusConMainWindow *ZorManagerWindow::customControllerWindow(const Pxl::Cus::DeviceSyncer *controller) const
{
    return m_cusConWindows.value(controller).data();
}

CusConDetailedStatusDisplay *
ZorManagerWindow::customControllerStatusDisplay(const Pxl::Cus::DeviceSyncer *controller) const
{
    return m_cusConStatusDisplays.value(controller).data();
}

void ZorManagerWindow::watchCustomController(Pxl::Cus::DeviceSyncer *controller)
{
    // One connection per controller, however many windows it has.
    connect(
        controller, &Pxl::Cus::DeviceSyncer::stateChanged, this,
        [this, controller](bool definitionStateChanged) {
            if (definitionStateChanged && isBeingErased(controller))
                closeCustomControllerWindows(controller);
        },
        Qt::UniqueConnection);
}

void ZorManagerWindow::toggleCustomControllerWindow(const Pxl::Cus::OverviewModel::Entry *entry, bool show)
{
    Pxl::Cus::DeviceSyncer *controller = entry ? entry->controller() : nullptr;
    if (!controller)
        return;
    auto it = m_cusConWindows.find(controller);
    if (it == m_cusConWindows.end() || it->isNull()) {
        if (!show)
            return;
        qCDebug(lcManagerWindow) << "Start Module::CustomController";
        auto *window = new CusConMainWindow(controller, m_deviceManager, m_services.repository, 0,
                                            m_services.developer, nullptr);
        window->setStyleSheet(styleSheet());
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        Pxl::Cus::OverviewModel *model = m_cusConOverviewModel;
        QPointer<Pxl::Cus::DeviceSyncer> guard(controller);
        connect(window, &AbstractControllerWindow::windowClosed, this, [model, guard]() {
            if (!guard || !model)
                return;
            model->setActionChecked(guard.data(), Pxl::Cus::OverviewModel::ToggleAction, false);
        });
        m_cusConWindows.insert(controller, window);
        watchCustomController(controller);
        window->show();
        return;
    }
    CusConMainWindow *window = it->data();
    if (show) {
        window->showNormal();
        window->raise();
        window->activateWindow();
    } else {
        window->hide();
    }
}

void ZorManagerWindow::showCustomControllerStatus(const Pxl::Cus::OverviewModel::Entry *entry)
{
    Pxl::Cus::DeviceSyncer *controller = entry ? entry->controller() : nullptr;
    if (!controller)
        return;
    if (CusConDetailedStatusDisplay *display = m_cusConStatusDisplays.value(controller).data()) {
        display->raise();
        return;
    }
    auto *display = new CusConDetailedStatusDisplay(controller, this);
    display->setAttribute(Qt::WA_DeleteOnClose, true);
    display->show();
    m_cusConStatusDisplays.insert(controller, display);
    watchCustomController(controller);
}

void ZorManagerWindow::onCustomControllerTableClicked(const QModelIndex &index)
{
    if (!index.isValid() || index.column() != Pxl::Cus::OverviewModel::StatusColumn || !m_cusConOverviewModel)
        return;
    showCustomControllerStatus(m_cusConOverviewModel->entry(index.row()));
}

void ZorManagerWindow::closeCustomControllerWindows(Pxl::Cus::DeviceSyncer *controller)
{
    if (QPointer<CusConDetailedStatusDisplay> display = m_cusConStatusDisplays.take(controller))
        display->deleteLater();
    if (QPointer<CusConMainWindow> window = m_cusConWindows.take(controller))
        window->deleteLater();
    disconnect(controller, nullptr, this, nullptr);
}

QString ZorManagerWindow::devicesHtmlList(const QList<Pxa::Device *> &devices, int unknownCount)
{
    QString html = QStringLiteral("<ul>");
    for (const Pxa::Device *device : devices) {
        // Device names are chosen by users on the devices: escaped, they
        // cannot change the box's layout.
        html += QStringLiteral("<li>") + (device ? device->displayName().toHtmlEscaped() : QString())
            + QStringLiteral("</li>");
    }
    if (unknownCount > 0)
        html += QStringLiteral("<li><i>+ %1 unknown devices</i></li>").arg(unknownCount);
    html += QStringLiteral("</ul>");
    return html;
}

void ZorManagerWindow::eraseCustomController(const Pxl::Cus::OverviewModel::Entry *entry)
{
    Pxl::Cus::DeviceSyncer *controller = entry ? entry->controller() : nullptr;
    if (!controller)
        return;
    QList<Pxa::Device *> online;
    QList<Pxa::Device *> offline;
    for (Pxa::Device *device : controller->devices())
        (device->isOnline() ? online : offline).append(device);
    auto byName = [](const Pxa::Device *a, const Pxa::Device *b) { return a->displayName() < b->displayName(); };
    std::sort(online.begin(), online.end(), byName);
    std::sort(offline.begin(), offline.end(), byName);
    const int missing = qMax(0, controller->nDevicesInvolved() - int(controller->devices().size()));
    // For the rich texts below.
    const QString name = controller->displayName().toHtmlEscaped();
    PxaGui::Prompter &prompter = PxaGui::Prompter::instance();
    const QMessageBox::StandardButtons buttons = QMessageBox::Ok | QMessageBox::Cancel;

    if (online.isEmpty()) {
        // A plain text: the name goes in as it is.
        const QMessageBox::StandardButton answer = prompter.message(
            this, QMessageBox::Information, tr("Remove Controller from View"),
            tr("All Devices belonging to the Custom Controller \"%1\" are currently offline, so we cannot erase it "
               "on any Device. The Custom Controller will just be removed from our view.")
                .arg(controller->displayName()),
            buttons, QMessageBox::Ok);
        if (answer != QMessageBox::Cancel)
            controller->checkExterminated();
        return;
    }

    QMessageBox::StandardButton answer;
    if (offline.isEmpty() && missing == 0) {
        answer = prompter.message(
            this, QMessageBox::Information, tr("Erasing Custom Controller"),
            tr("<p>The Custom Controller \"%1\" will be erased on:</p>%2<p>Erasing CusCons may lead to sudden changes "
               "of output levels, therefore remember to <b>turn off all input signals</b> on these devices!</p>")
                .arg(name, devicesHtmlList(online, 0)),
            buttons, QMessageBox::Ok, Qt::RichText);
    } else {
        answer = prompter.message(
            this, QMessageBox::Information, tr("Erasing Partial Custom Controller"),
            tr("<p>The Custom Controller \"%1\" will be erased on all online devices, these are currently:</p>%2"
               "<p>The following devices cannot be reached at the moment:</p>%3<p>Don't forget that erasing CusCons "
               "may lead to sudden changes of output levels, so please <b>turn off all input signals</b> on these "
               "devices!</p>")
                .arg(name, devicesHtmlList(online, 0), devicesHtmlList(offline, missing)),
            buttons, QMessageBox::Ok, Qt::RichText);
    }
    if (answer != QMessageBox::Cancel)
        controller->erase();
}

void ZorManagerWindow::loadCustomControllerThen(
    Pxl::Cus::DeviceSyncer *controller, const QString &incompleteText, const QString &notInSyncText,
    const QString &incompleteNotInSyncText,
    const std::function<void(const Pxa::CusConDefinition &, const Pxa::CusConValues *)> &then)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QPointer<Pxl::Cus::DeviceSyncer> guard(controller);
    QPointer<ZorManagerWindow> self(this);
    controller->executeWhenInSync([=]() {
        if (!self) {
            QApplication::restoreOverrideCursor();
            return;
        }
        if (!guard) {
            QApplication::restoreOverrideCursor();
            return;
        }
        self->checkCustomControllerState(guard.data(), incompleteText, notInSyncText, incompleteNotInSyncText,
                                         then);
    });
}

void ZorManagerWindow::checkCustomControllerState(
    const Pxl::Cus::AbstractCusCon *controller, const QString &incompleteText, const QString &notInSyncText,
    const QString &incompleteNotInSyncText,
    const std::function<void(const Pxa::CusConDefinition &, const Pxa::CusConValues *)> &then)
{
    QApplication::restoreOverrideCursor();
    const Pxa::CusConDefinition definition = controller->definition();
    const Pxa::CusConValues values = controller->values();
    const bool inSync = controller->valueState() == Pxl::Cus::InSync;
    const bool incomplete = int(definition.nDevicesInvolved()) > int(controller->devices().size());
    if (incomplete) {
        PxaGui::Prompter::warning(this, tr("Incomplete Custom Controller"),
                                  inSync ? incompleteText : incompleteNotInSyncText);
    } else if (!inSync) {
        PxaGui::Prompter::warning(this, tr("Custom Controller values not in sync"), notInSyncText);
    }
    then(definition, inSync ? &values : nullptr);
}

void ZorManagerWindow::saveCustomController(const Pxl::Cus::OverviewModel::Entry *entry)
{
    Pxl::Cus::DeviceSyncer *controller = entry ? entry->controller() : nullptr;
    if (!controller)
        return;
    qCDebug(lcManagerWindow) << "Save" << controller->displayName() << "...";
    const CusConLoadTexts &texts = CusConLoadTexts::save();
    loadCustomControllerThen(controller, texts.incomplete, texts.notInSync, texts.incompleteNotInSync,
                             [this](const Pxa::CusConDefinition &definition, const Pxa::CusConValues *values) {
                                 saveCustomControllerToFile(definition, values);
                             });
}

void ZorManagerWindow::saveCustomControllerToFile(const Pxa::CusConDefinition &definition,
                                                  const Pxa::CusConValues *values)
{
    const QString proposed = Pxa::toSafeFileName(definition.displayName());
    const QString start = QDir(cusConFolder()).filePath(proposed);
    const QString path = PxaGui::getSaveFileNameWithSuffix(
        this, tr("Save Custom Controller to File..."), start,
        tr("Custom Controller (*.%1)").arg(QLatin1String(CusConSuffix)));
    if (path.isEmpty())
        return;
    try {
        Pxl::Cus::saveCusConFile(definition, values, path);
    } catch (const std::exception &e) {
        qCWarning(lcManagerWindow) << "CusCon definitinon" << definition.displayName()
                                   << "couldn't be written:" << e.what();
        PxaGui::Prompter::critical(this, tr("Failed Saving Custom Controller"),
                                   tr("The Custom Controller \"%1\" could not be saved to %2.")
                                       .arg(definition.displayName(), path));
        return;
    }
    QSettings().setValue(QLatin1String(CusConPathKey), QFileInfo(path).absolutePath());
}
