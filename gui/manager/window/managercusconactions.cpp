// The manager window's custom controllers: the runtime windows and status
// displays, erasing, saving to a file, and the creator.
#include "manager/window/managercusconactions.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>
#include <QWidget>

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include "common/dialogs/savefiledialog.h"
#include "common/modules/abstractcontrollerwindow.h"
#include "common/prompt/prompter.h"
#include "common/utils/guiutils.h"
#include "cuscon/creator/cusconcreatorwindow.h"
#include "cuscon/runtime/cuscondetailedstatusdisplay.h"
#include "cuscon/runtime/cusconmainwindow.h"
#include "manager/cuscon/cusconloadtexts.h"
#include "manager/window/windowlogcategories.h"
#include "pxa/core/filenames.h"
#include "pxa/cuscon/cusconvalues.h"
#include "pxa/deviceinterface/device.h"
#include "pxl/cuscon/cusconfile.h"
#include "pxl/cuscon/devicesyncer.h"
#include "pxl/cuscon/manager.h"
#include "pxl/registry/dcruniversal.h"

namespace {

// Settings key of the folder last used for these files: cusConFolder() reads it, loadFromFile()
// and saveToFile() write it after a success, so both dialogs share one remembered folder.
const char *const CusConPathKey = "cusConPath";
// Held without a dot: the dialog filters put "*." in front, which gives "*.hycd".
const char *const CusConSuffix = "hycd";

// Start folder of the open and save dialogs. Until a folder has been stored, the settings lookup
// falls back to the user's documents folder. Whether the stored folder still exists is not tested
// here.
QString cusConFolder()
{
    return QSettings()
        .value(QLatin1String(CusConPathKey), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
        .toString();
}

// Counts the finished erase as well as the running one, so a state change that arrives only at the
// end still closes the windows.
bool isBeingErased(const Pxl::Cus::DeviceSyncer *controller)
{
    const Pxl::Cus::DefinitionState state = controller->definitionState();
    return state == Pxl::Cus::BeingErased || state == Pxl::Cus::Erased;
}

} // namespace

ManagerCusConActions::ManagerCusConActions(Pxl::DeviceManager *deviceManager, Pxl::Cus::Manager *cusConManager,
                                           Pxl::DCRUniversal *repository, bool developer, QWidget *window)
    : QObject(window), m_deviceManager(deviceManager), m_repository(repository), m_developer(developer),
      m_window(window)
{
    // The creator is a child of the window and is also deleted in the destructor. A deleted child
    // leaves its parent's list, so the window does not delete it a second time.
    m_creator = new CusConCreatorWindow(deviceManager, cusConManager, repository, window);
    // A widget with a parent is shown inside that parent unless it carries a window flag. With the
    // flag it is a separate window that still belongs to the parent.
    m_creator->setWindowFlag(Qt::Window);
}

ManagerCusConActions::~ManagerCusConActions()
{
    // Runtime windows have no parent and work on the controllers' syncers.
    const auto windows = std::exchange(m_windows, {});
    // The member hash is already empty when the first window is deleted. Code that runs during
    // these deletes and asks runtimeWindow() or isWindowOpen() gets null or false, not a window
    // that is half gone.
    for (const QPointer<CusConMainWindow> &runtime : windows) {
        // The filter comes off first because deleting a visible window hides it, and that Hide
        // event would otherwise reach eventFilter() during the teardown. A pointer that is already
        // null needs nothing, and deleting null has no effect.
        if (runtime)
            runtime->removeEventFilter(this);
        delete runtime.data();
    }
    // The table's window buttons read no window from here any more.
    if (m_model)
        m_model->setWindowQuery(nullptr);
    // Displays the user has closed have deleted themselves and left null pointers here. The ones
    // still open are children of the window but go now, before this object does.
    for (const QPointer<CusConDetailedStatusDisplay> &display : qAsConst(m_statusDisplays))
        delete display.data();
    m_statusDisplays.clear();
    // The creator's design follows the devices and asks the custom-controller
    // manager about names: it goes before both.
    delete m_creator;
    m_creator = nullptr;
}

void ManagerCusConActions::connectTable(Pxl::Cus::OverviewModel *model, QAbstractItemView *table)
{
    m_model = model;
    // The model is not owned and keeps the query function, so the function holds a guarded
    // pointer. Once this object is gone the query answers false instead of calling into it.
    const QPointer<ManagerCusConActions> self(this);
    model->setWindowQuery(
        [self](const Pxl::Cus::DeviceSyncer *controller) { return self && self->isWindowOpen(controller); });
    connect(model, &Pxl::Cus::OverviewModel::toggleControllerRequested, this, &ManagerCusConActions::toggleWindow);
    connect(model, &Pxl::Cus::OverviewModel::eraseRequested, this, &ManagerCusConActions::erase);
    connect(model, &Pxl::Cus::OverviewModel::showDetailedStatusRequested, this, &ManagerCusConActions::showStatus);
    connect(model, &Pxl::Cus::OverviewModel::saveRequested, this, &ManagerCusConActions::save);
    connect(table, &QAbstractItemView::clicked, this, &ManagerCusConActions::onTableClicked);
    connect(model, &Pxl::Cus::OverviewModel::editRequested, this, &ManagerCusConActions::edit);
}

void ManagerCusConActions::edit(const Pxl::Cus::OverviewModel::Entry *entry)
{
    Pxl::Cus::DeviceSyncer *controller = entry ? entry->controller() : nullptr;
    // The creator is asked before anything is loaded: if it refuses, no wait cursor appears and no
    // load starts.
    if (!controller || !m_creator->canClose())
        return;
    qCDebug(lcManagerWindow) << "Open" << controller->displayName() << "...";
    loadThen(controller, CusConLoadTexts::edit(),
             [this](const Pxa::CusConDefinition &definition, const Pxa::CusConValues *values) {
                 // The values pointer refers to a local of checkState() and is valid only during
                 // this call, so the values are copied into the optional. Null, for values not in
                 // sync, becomes an empty optional and the definition is loaded alone.
                 m_creator->loadDefinition(definition, true,
                                           values ? std::optional<Pxa::CusConValues>(*values) : std::nullopt);
                 PxaGui::bringToFront(m_creator);
             });
}

// A design with unsaved changes in the creator is replaced only after the
// creator's close question (Cancel leaves it as it is).
void ManagerCusConActions::newController()
{
    if (!m_creator->canClose())
        return;
    m_creator->startOver();
    PxaGui::bringToFront(m_creator);
}

void ManagerCusConActions::loadFromFile()
{
    if (!m_creator->canClose())
        return;
    const QString path = PxaGui::Prompter::instance().openFileName(
        m_window, tr("Create new Custom Controller from File..."), cusConFolder(),
        tr("Custom Controller (*.%1)").arg(QLatin1String(CusConSuffix)), nullptr);
    if (path.isEmpty())
        return;
    const Pxl::Cus::CusConFileContent content = Pxl::Cus::loadCusConFile(path);
    // The first part is the definition, the second the optional values. Without a definition the
    // method returns before the creator is given anything and before the folder is remembered.
    if (!content.first) {
        PxaGui::Prompter::critical(
            m_window, tr("Unreadable Custom Controller"),
            tr("The file \"%1\" could not be read as a Custom Controller definition.").arg(path));
        return;
    }
    m_creator->loadDefinition(*content.first, false,
                                    content.second ? std::optional<Pxa::CusConValues>(*content.second)
                                                   : std::nullopt);
    PxaGui::bringToFront(m_creator);
    // Stored only after a successful read, so a cancelled dialog or an unreadable file leaves the
    // remembered folder alone. Loading /home/a/x.hycd stores /home/a.
    QSettings().setValue(QLatin1String(CusConPathKey), QFileInfo(path).absoluteDir().absolutePath());
}

CusConMainWindow *ManagerCusConActions::runtimeWindow(const Pxl::Cus::DeviceSyncer *controller) const
{
    // An unknown controller and a window that has been deleted both give null. A window the user
    // closed is only hidden and is still returned; isWindowOpen() adds the test for visibility.
    return m_windows.value(controller).data();
}

bool ManagerCusConActions::isWindowOpen(const Pxl::Cus::DeviceSyncer *controller) const
{
    const CusConMainWindow *window = runtimeWindow(controller);
    return window && window->isVisible();
}

bool ManagerCusConActions::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
        // The hash is keyed by controller, so the window is looked up by value to find its key.
        // The loop runs over m_windows itself: nothing reached from windowChanged() may insert or
        // remove entries there. The event is only observed and goes on to the base class.
        for (auto it = m_windows.cbegin(); it != m_windows.cend(); ++it) {
            if (it->data() == watched && m_model)
                m_model->windowChanged(it.key());
        }
    }
    return QObject::eventFilter(watched, event);
}

CusConDetailedStatusDisplay *
ManagerCusConActions::statusDisplay(const Pxl::Cus::DeviceSyncer *controller) const
{
    // A display deletes itself on closing, which turns its pointer null while the entry stays. The
    // next showStatus() overwrites that entry, or closeWindows() takes it out.
    return m_statusDisplays.value(controller).data();
}

void ManagerCusConActions::watch(Pxl::Cus::DeviceSyncer *controller)
{
    // One connection per controller, however many windows it has.
    connect(
        controller, &Pxl::Cus::DeviceSyncer::stateChanged, this,
        [this, controller](bool definitionStateChanged) {
            if (definitionStateChanged && isBeingErased(controller))
                closeWindows(controller);
        },
        Qt::UniqueConnection);
    // A controller that goes without being erased takes its windows along.
    connect(controller, &QObject::destroyed, this, [this, controller] { closeWindows(controller); });
}

void ManagerCusConActions::toggleWindow(const Pxl::Cus::OverviewModel::Entry *entry, bool show)
{
    Pxl::Cus::DeviceSyncer *controller = entry ? entry->controller() : nullptr;
    if (!controller)
        return;
    auto it = m_windows.find(controller);
    // A missing entry and a null pointer both mean that there is no window yet. One is then made
    // only for a show request; a hide request has nothing to do.
    if (it == m_windows.end() || it->isNull()) {
        if (!show)
            return;
        qCDebug(lcManagerWindow) << "Start Module::CustomController";
        auto *window = new CusConMainWindow(controller, m_deviceManager, m_repository, 0,
                                            m_developer, nullptr);
        // Without a parent the window inherits no style sheet, so the main window's is copied.
        // This happens once, at creation; a later change of the main window's sheet is not passed
        // on here.
        window->setStyleSheet(m_window->styleSheet());
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        // Closed by the user, the window only hides: its showing and hiding
        // is what the table's window button shows.
        window->installEventFilter(this);
        // The entry must be in the hash before show() is called: eventFilter() finds the
        // controller through it, and without it the first Show event would not be reported to the
        // table.
        m_windows.insert(controller, window);
        watch(controller);
        window->show();
        return;
    }
    CusConMainWindow *window = it->data();
    if (show) {
        // The window may be hidden or minimized; showNormal() brings it back from both, and the
        // next two calls put it in front and give it the focus.
        window->showNormal();
        window->raise();
        window->activateWindow();
    } else {
        window->hide();
    }
}

void ManagerCusConActions::showStatus(const Pxl::Cus::OverviewModel::Entry *entry)
{
    Pxl::Cus::DeviceSyncer *controller = entry ? entry->controller() : nullptr;
    if (!controller)
        return;
    // At most one display per controller: an open one is only raised. A null pointer, left by a
    // closed display, falls through to making a new one.
    if (CusConDetailedStatusDisplay *display = m_statusDisplays.value(controller).data()) {
        display->raise();
        return;
    }
    auto *display = new CusConDetailedStatusDisplay(controller, m_window);
    display->setAttribute(Qt::WA_DeleteOnClose, true);
    display->show();
    m_statusDisplays.insert(controller, display);
    watch(controller);
}

void ManagerCusConActions::onTableClicked(const QModelIndex &index)
{
    if (!index.isValid() || index.column() != Pxl::Cus::OverviewModel::StatusColumn || !m_model)
        return;
    // The row of the clicked index is used directly as a row of the model, so the table has to
    // show this model itself, without a sorting or filtering proxy in between.
    showStatus(m_model->entry(index.row()));
}

void ManagerCusConActions::closeWindows(Pxl::Cus::DeviceSyncer *controller)
{
    if (QPointer<CusConDetailedStatusDisplay> display = m_statusDisplays.take(controller))
        display->deleteLater();
    // The entry is taken and the filter removed before hide(), so this Hide event is not reported;
    // the model is told once, at the end. Deletion is deferred because this can run inside a
    // signal handler while code of the window is still on the call stack.
    if (QPointer<CusConMainWindow> window = m_windows.take(controller)) {
        window->removeEventFilter(this);
        window->hide();
        window->deleteLater();
    }
    // Drops all connections from the controller to this object, including those made by watch().
    // Opening a window or a display for it later calls watch() again and restores them.
    disconnect(controller, nullptr, this, nullptr);
    if (m_model)
        m_model->windowChanged(controller);
}

QString ManagerCusConActions::devicesHtmlList(const QList<Pxa::Device *> &devices, int unknownCount)
{
    QString html = QStringLiteral("<ul>");
    for (const Pxa::Device *device : devices) {
        // Device names are chosen by users on the devices: escaped, they
        // cannot change the box's layout.
        html += QStringLiteral("<li>") + (device ? device->displayName().toHtmlEscaped() : QString())
            + QStringLiteral("</li>");
    }
    // The unknown devices have no object and so no name; they are only counted. An empty device
    // list with a count of 2 gives a list with the single line "+ 2 unknown devices".
    if (unknownCount > 0)
        html += QStringLiteral("<li><i>+ %1 unknown devices</i></li>").arg(unknownCount);
    html += QStringLiteral("</ul>");
    return html;
}

void ManagerCusConActions::erase(const Pxl::Cus::OverviewModel::Entry *entry)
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
    // Devices that belong to the controller but are not known here. With 4 involved and 3 known,
    // of which 2 are online and 1 offline, missing is 1: the partial text then names 1 offline
    // device and adds "+ 1 unknown devices". More known than involved gives 0.
    const int missing = qMax(0, controller->nDevicesInvolved() - int(controller->devices().size()));
    // For the rich texts below.
    const QString name = controller->displayName().toHtmlEscaped();
    PxaGui::Prompter &prompter = PxaGui::Prompter::instance();
    const QMessageBox::StandardButtons buttons = QMessageBox::Ok | QMessageBox::Cancel;

    // With no device online no erase is started: OK only leads to checkExterminated(), and Cancel
    // changes nothing.
    if (online.isEmpty()) {
        // A plain text: the name goes in as it is.
        const QMessageBox::StandardButton answer = prompter.message(
            m_window, QMessageBox::Information, tr("Remove Controller from View"),
            tr("All Devices belonging to the Custom Controller \"%1\" are currently offline, so we cannot erase it "
               "on any Device. The Custom Controller will just be removed from our view.")
                .arg(controller->displayName()),
            buttons, QMessageBox::Ok);
        if (answer != QMessageBox::Cancel)
            controller->checkExterminated();
        return;
    }

    QMessageBox::StandardButton answer;
    // The plain text is used only when every involved device is known and online; a single offline
    // or missing device selects the partial text with its second list.
    if (offline.isEmpty() && missing == 0) {
        // Name and list are filled in by one arg() call. Chained calls would scan the inserted
        // name again, and a controller named "%2" would then swallow the device list.
        answer = prompter.message(
            m_window, QMessageBox::Information, tr("Erasing Custom Controller"),
            tr("<p>The Custom Controller \"%1\" will be erased on:</p>%2<p>Erasing CusCons may lead to sudden changes "
               "of output levels, therefore remember to <b>turn off all input signals</b> on these devices!</p>")
                .arg(name, devicesHtmlList(online, 0)),
            buttons, QMessageBox::Ok, Qt::RichText);
    } else {
        answer = prompter.message(
            m_window, QMessageBox::Information, tr("Erasing Partial Custom Controller"),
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

void ManagerCusConActions::loadThen(Pxl::Cus::DeviceSyncer *controller, const CusConLoadTexts &texts,
                                    const LoadedThen &then)
{
    // Override cursors form a stack, so this call needs exactly one restore on whichever path
    // follows: the two early returns below or the start of checkState().
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QPointer<Pxl::Cus::DeviceSyncer> guard(controller);
    QPointer<ManagerCusConActions> self(this);
    // The lambda may run after this method has returned. Capturing by value copies the texts and
    // the continuation, which callers pass as temporaries, and the guarded pointers show whether
    // this object and the controller still exist.
    controller->executeWhenInSync([=]() {
        if (!self) {
            QApplication::restoreOverrideCursor();
            return;
        }
        if (!guard) {
            QApplication::restoreOverrideCursor();
            return;
        }
        self->checkState(guard.data(), texts, then);
    });
}

void ManagerCusConActions::checkState(const Pxl::Cus::AbstractCusCon *controller, const CusConLoadTexts &texts,
                                      const LoadedThen &then)
{
    // Comes first, so that the warning boxes below are not shown under a wait cursor.
    QApplication::restoreOverrideCursor();
    // Copies, because a warning box runs an event loop in which the controller can change. What is
    // handed on is the state that the warning was chosen for.
    const Pxa::CusConDefinition definition = controller->definition();
    const Pxa::CusConValues values = controller->values();
    const bool inSync = controller->valueState() == Pxl::Cus::InSync;
    const bool incomplete = int(definition.nDevicesInvolved()) > int(controller->devices().size());
    // At most one box appears. Incompleteness comes first and has a second text for values that
    // are also out of sync: 3 devices involved, 2 known and values out of sync shows
    // incompleteNotInSync.
    if (incomplete) {
        PxaGui::Prompter::warning(m_window, tr("Incomplete Custom Controller"),
                                  inSync ? texts.incomplete : texts.incompleteNotInSync);
    } else if (!inSync) {
        PxaGui::Prompter::warning(m_window, tr("Custom Controller values not in sync"), texts.notInSync);
    }
    // Runs after a warning too, since the boxes only inform. The pointer is valid only during the
    // call; a continuation that keeps the values must copy them.
    then(definition, inSync ? &values : nullptr);
}

void ManagerCusConActions::save(const Pxl::Cus::OverviewModel::Entry *entry)
{
    Pxl::Cus::DeviceSyncer *controller = entry ? entry->controller() : nullptr;
    if (!controller)
        return;
    qCDebug(lcManagerWindow) << "Save" << controller->displayName() << "...";
    loadThen(controller, CusConLoadTexts::save(),
             [this](const Pxa::CusConDefinition &definition, const Pxa::CusConValues *values) {
                 saveToFile(definition, values);
             });
}

void ManagerCusConActions::saveToFile(const Pxa::CusConDefinition &definition,
                                                  const Pxa::CusConValues *values)
{
    // A display name can hold characters that a file name cannot. A leading slash, for example,
    // would make filePath() below ignore the folder and take the name as an absolute path.
    const QString proposed = Pxa::toSafeFileName(definition.displayName());
    const QString start = QDir(cusConFolder()).filePath(proposed);
    const QString path = PxaGui::getSaveFileNameWithSuffix(
        m_window, tr("Save Custom Controller to File..."), start,
        tr("Custom Controller (*.%1)").arg(QLatin1String(CusConSuffix)));
    if (path.isEmpty())
        return;
    // Write failures arrive as exceptions. They are caught here and shown in a box, because Qt
    // does not support exceptions passing through its event loop.
    try {
        Pxl::Cus::saveCusConFile(definition, values, path);
    } catch (const std::exception &e) {
        qCWarning(lcManagerWindow) << "CusCon definitinon" << definition.displayName()
                                   << "couldn't be written:" << e.what();
        PxaGui::Prompter::critical(m_window, tr("Failed Saving Custom Controller"),
                                   tr("The Custom Controller \"%1\" could not be saved to %2.")
                                       .arg(definition.displayName(), path));
        return;
    }
    // Reached only after a successful write, so a failed or cancelled save does not change the
    // folder where the next dialog starts.
    QSettings().setValue(QLatin1String(CusConPathKey), QFileInfo(path).absolutePath());
}
