#include "manager/window/managercontrolleractions.h"

#include <QAction>
#include <QDialog>
#include <QString>
#include <QWidget>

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

void ManagerControllerActions::closeWindows()
{
    m_windows.clear();
}

void ManagerControllerActions::uncheckControllerAction(const Pxa::Device *device)
{
    if (!m_overview)
        return;
    if (QAction *action = m_overview->actionOf(device, ManagerDeviceEntry::Controller))
        action->setChecked(false);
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
    if (!device)
        return;
    if (!on) {
        if (AbstractControllerWindow *window = controllerWindow(device))
            window->hide();
        return;
    }
    AbstractConWindowFactory *factory = m_factory;
    if (!factory) {
        uncheckControllerAction(device);
        return;
    }
    // A firmware the controller module cannot work with is offered its update
    // first (with the testing-only ignore option).
    const QString text = tr("In order to work with this version of %1, the firmware on \"%2\" needs an update.")
                             .arg(factory->windowTitle(device), device->displayName());
    const auto firmwareGood = [factory](const Pxa::Device *d) { return !factory->needsFirmwareUpdate(d); };
    if (!m_firmwareHelper || !m_firmwareHelper->ensureFirmwareGood(device, firmwareGood, text, true)) {
        uncheckControllerAction(device);
        return;
    }
    if (factory->needsPresetLibUpdate(device)) {
        // The library update comes first; the window opens once it is done.
        auto *dialog = qobject_cast<QDialog *>(factory->openPresetLibSingleDeviceUpdate(device, m_window));
        if (!dialog) {
            uncheckControllerAction(device);
            return;
        }
        // The row may go while the dialog is open: it is looked up again.
        const QPointer<Pxa::Device> updated(device);
        connect(dialog, &QDialog::finished, this, [this, updated](int result) {
            const int row = updated && m_overview ? m_overview->rowOf(updated) : -1;
            if (row >= 0)
                presetLibUpdateFinished(m_overview->entryAt(row), result);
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
        uncheckControllerAction(device);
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
        uncheckControllerAction(device);
        return;
    }
    connect(window, &AbstractControllerWindow::windowClosed, this,
            [this, device] { uncheckControllerAction(device); });
    m_windows.insert(device, std::shared_ptr<AbstractControllerWindow>(window));
}
