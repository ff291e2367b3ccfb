#include "manager/window/managercontrolleractions.h"

#include <QAction>
#include <QDialog>
#include <QEvent>
#include <QString>
#include <QWidget>

#include <utility>

#include "common/modules/abstractcontrollerwindow.h"
#include "common/modules/abstractconwindowfactory.h"
#include "manager/firmware/firmwareupdateuihelper.h"
#include "manager/overview/deviceoverviewmodel.h"
#include "manager/overview/managerdeviceentry.h"
#include "manager/window/windowlogcategories.h"
#include "pxa/deviceinterface/device.h"
#include "pxl/sync/syncmanagerbase.h"

ManagerControllerActions::ManagerControllerActions(DeviceOverviewModel *overview,
                                                   FirmwareUpdateUIHelper *firmwareHelper,
                                                   AbstractConWindowFactory *factory, QWidget *window)
    : QObject(window), m_overview(overview), m_firmwareHelper(firmwareHelper), m_factory(factory), m_window(window)
{
}

ManagerControllerActions::~ManagerControllerActions()
{
    closeWindows();
}

void ManagerControllerActions::connectSignals()
{
    connect(m_overview, &DeviceOverviewModel::toggleControllerRequested, this,
            &ManagerControllerActions::toggleControllerWindow);
    connect(m_overview, &DeviceOverviewModel::openInputConfigurationRequested, this,
            &ManagerControllerActions::openInputConfiguration);
    connect(m_overview, &DeviceOverviewModel::updatePresetLibRequested, this,
            &ManagerControllerActions::openPresetLibUpdate);
    connect(m_overview, &DeviceOverviewModel::uploadPresetLibRequested, this,
            &ManagerControllerActions::openPresetLibUpload);
}

AbstractControllerWindow *ManagerControllerActions::controllerWindow(const Pxa::Device *device) const
{
    const auto it = m_windows.constFind(device);
    return it != m_windows.constEnd() ? it->get() : nullptr;
}

bool ManagerControllerActions::isAnyWindowVisible() const
{
    for (const auto &window : m_windows) {
        if (window && window->isVisible())
            return true;
    }
    return false;
}

bool ManagerControllerActions::isWindowOpen(const Pxa::Device *device) const
{
    const AbstractControllerWindow *window = controllerWindow(device);
    return (window && window->isVisible()) || m_opening.contains(device);
}

void ManagerControllerActions::closeWindows()
{
    const auto windows = std::exchange(m_windows, {});
    for (auto it = windows.cbegin(); it != windows.cend(); ++it) {
        if (*it)
            (*it)->removeEventFilter(this);
    }
    for (auto it = windows.cbegin(); it != windows.cend(); ++it)
        followWindow(it.key());
}

void ManagerControllerActions::followWindow(const Pxa::Device *device)
{
    QAction *action = m_overview ? m_overview->actionOf(device, ManagerDeviceEntry::Controller) : nullptr;
    const bool open = isWindowOpen(device);
    if (!action || action->isChecked() == open)
        return;
    // The action's own toggle request that this sets off is no request.
    const bool following = std::exchange(m_following, true);
    action->setChecked(open);
    m_following = following;
}

bool ManagerControllerActions::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
        for (auto it = m_windows.cbegin(); it != m_windows.cend(); ++it) {
            if (it->get() == watched)
                followWindow(it.key());
        }
    }
    return QObject::eventFilter(watched, event);
}

void ManagerControllerActions::openInputConfiguration(const ManagerDeviceEntry *entry)
{
    // The controller module's dialog over the device's sync manager; it opens
    // nothing for a device whose inputs it does not configure.
    Pxl::SyncManagerBase *manager = entry ? entry->syncManager() : nullptr;
    if (manager && m_factory)
        m_factory->openInputSettingsFor(manager, m_window);
}

void ManagerControllerActions::toggleControllerWindow(const ManagerDeviceEntry *entry, bool on)
{
    Pxa::Device *device = entry ? entry->device() : nullptr;
    if (!device || m_following)
        return;
    if (!on) {
        if (AbstractControllerWindow *window = controllerWindow(device))
            window->hide();
        return;
    }
    AbstractConWindowFactory *factory = m_factory;
    if (!factory) {
        followWindow(device);
        return;
    }
    // A firmware the controller module cannot work with is offered its update
    // first (with the testing-only ignore option).
    const QString text = tr("In order to work with this version of %1, the firmware on \"%2\" needs an update.")
                             .arg(factory->windowTitle(device), device->displayName());
    const auto firmwareGood = [factory](const Pxa::Device *d) { return !factory->needsFirmwareUpdate(d); };
    if (!m_firmwareHelper || !m_firmwareHelper->ensureFirmwareGood(device, firmwareGood, text, true)) {
        followWindow(device);
        return;
    }
    if (factory->needsPresetLibUpdate(device)) {
        // The library update comes first; the window opens once it is done.
        auto *dialog = qobject_cast<QDialog *>(factory->openPresetLibSingleDeviceUpdate(device, m_window));
        if (!dialog) {
            followWindow(device);
            return;
        }
        // The window counts as opening until the dialog is done. The row may
        // go while the dialog is open: it is looked up again.
        m_opening.insert(device);
        followWindow(device);
        const QPointer<Pxa::Device> updated(device);
        connect(dialog, &QDialog::finished, this, [this, updated](int result) {
            m_opening.remove(updated.data());
            const int row = updated && m_overview ? m_overview->rowOf(updated) : -1;
            if (row >= 0)
                presetLibUpdateFinished(m_overview->entryAt(row), result);
        });
        // A dialog that goes unfinished leaves no opening window behind.
        connect(dialog, &QObject::destroyed, this, [this, device] {
            if (m_opening.remove(device))
                followWindow(device);
        });
        return;
    }
    openControllerWindow(entry);
}

void ManagerControllerActions::openPresetLibUpdate(const ManagerDeviceEntry *entry)
{
    Pxa::Device *device = entry ? entry->device() : nullptr;
    if (device && m_factory)
        m_factory->openPresetLibSingleDeviceUpdate(device, m_window);
}

void ManagerControllerActions::openPresetLibUpload(const ManagerDeviceEntry *entry)
{
    Pxa::Device *device = entry ? entry->device() : nullptr;
    if (device && m_factory)
        m_factory->openPresetLibSingleDeviceUpload(device, m_window);
}

void ManagerControllerActions::presetLibUpdateFinished(const ManagerDeviceEntry *entry, int result)
{
    Pxa::Device *device = entry ? entry->device() : nullptr;
    if (!device)
        return;
    AbstractConWindowFactory *factory = m_factory;
    if (result != 2 && (!factory || factory->needsPresetLibUpdate(device))) {
        followWindow(device);
        return;
    }
    openControllerWindow(entry);
}

void ManagerControllerActions::openControllerWindow(const ManagerDeviceEntry *entry)
{
    Pxa::Device *device = entry ? entry->device() : nullptr;
    if (!device)
        return;
    if (AbstractControllerWindow *window = controllerWindow(device)) {
        window->showNormal();
        window->raise();
        return;
    }
    AbstractConWindowFactory *factory = m_factory;
    if (!factory)
        return;

    qCDebug(lcManagerWindow).noquote() << "Start Module::Controller"
                                       << QStringLiteral("0x%1").arg(device->deviceTypeId(), 0, 16);
    QWidget *made =
        factory->createControllerWindow(entry->syncManager(), entry->action(ManagerDeviceEntry::ManageUserPresets));
    // Only a controller window tells when it is closed, which keeps the
    // device's entry in step.
    auto *window = qobject_cast<AbstractControllerWindow *>(made);
    if (!window) {
        delete made;
        qCWarning(lcManagerWindow).noquote() << "No controller window was made for" << device->toString();
        followWindow(device);
        return;
    }
    // Closed by the user, the window only hides: its showing and hiding is
    // what the device's controller action shows.
    window->installEventFilter(this);
    m_windows.insert(device, std::shared_ptr<AbstractControllerWindow>(window));
    followWindow(device);
}
