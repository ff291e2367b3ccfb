/*
 * Creates the fixed set of actions of one device row and turns their use into signals of the
 * overview model. The constructor runs createActions, which makes one action per entry of the
 * Specs table, groups some of them in a reset submenu and connects them. The connections carry the
 * entry's own pointer, so whoever receives a model signal knows which device is meant. Table
 * position, enum value and position in m_actions have to agree, because actions are looked up by
 * index throughout. The entry deletes its actions and the submenu itself, while device and model
 * are merely referenced.
 */
#include "manager/overview/managerdeviceentry.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

#include "common/styleparams/globalstyleparams.h"
#include "manager/overview/deviceoverviewmodel.h"
#include "pxa/deviceinterface/device.h"
#include "pxl/devicemanager/devicemanager.h"

namespace {

// One table row of string literals. The text stays untranslated here and is translated when the
// action is made; an empty icon name means that no icon is set.
struct ActionSpec
{
    const char *text;
    const char *icon;
};

// Texts and icons by action index; an empty text marks a separator or the
// Controller button, which has no text.
const ActionSpec Specs[ManagerDeviceEntry::ActionCount] = {
    {"", ""},
    {"", ""},
    {QT_TRANSLATE_NOOP("ManagerDeviceEntry", "Reset"), ""},
    {QT_TRANSLATE_NOOP("ManagerDeviceEntry", "Device/Network Settings..."), "linedpaper32"},
    {QT_TRANSLATE_NOOP("ManagerDeviceEntry", "Update Firmware..."), "wrench32"},
    {QT_TRANSLATE_NOOP("ManagerDeviceEntry", "Upload Custom Firmware..."), "wrench32"},
    {QT_TRANSLATE_NOOP("ManagerDeviceEntry", "Switch to Firmware Update Mode"), "wrench32"},
    {QT_TRANSLATE_NOOP("ManagerDeviceEntry", "Update Preset Library..."), "upload32"},
    {QT_TRANSLATE_NOOP("ManagerDeviceEntry", "Upload Custom Preset Lib..."), "upload32"},
    {QT_TRANSLATE_NOOP("ManagerDeviceEntry", "Upload %1..."), "upload32"},
    {QT_TRANSLATE_NOOP("ManagerDeviceEntry", "Upload Designer Project"), "boxupload32"},
    {QT_TRANSLATE_NOOP("ManagerDeviceEntry", "Force Resync"), "exchange32"},
    {QT_TRANSLATE_NOOP("ManagerDeviceEntry", "Change Vendor Id..."), ""},
    {QT_TRANSLATE_NOOP("ManagerDeviceEntry", "Send Vendor Data..."), ""},
    {QT_TRANSLATE_NOOP("ManagerDeviceEntry", "Edit Model Info..."), ""},
    {"", "bargraph32"},
    {QT_TRANSLATE_NOOP("ManagerDeviceEntry", "Erase Flash"), ""},
    {QT_TRANSLATE_NOOP("ManagerDeviceEntry", "Reset Flash"), ""},
    {QT_TRANSLATE_NOOP("ManagerDeviceEntry", "Reset Audio State"), ""},
    {QT_TRANSLATE_NOOP("ManagerDeviceEntry", "Erase All Custom Controllers"), ""},
    {QT_TRANSLATE_NOOP("ManagerDeviceEntry", "Reset Device to Generic"), ""},
    {QT_TRANSLATE_NOOP("ManagerDeviceEntry", "Reboot Device"), ""},
    {QT_TRANSLATE_NOOP("ManagerDeviceEntry", "Manage User Presets..."), "smile32"},
    {QT_TRANSLATE_NOOP("ManagerDeviceEntry", "Identify Device"), "lightbulb32"},
    {QT_TRANSLATE_NOOP("ManagerDeviceEntry", "Monitor Device..."), "monitor32"},
    {QT_TRANSLATE_NOOP("ManagerDeviceEntry", "Return to Encoder Setting"), "leftturnarrow32"},
    {QT_TRANSLATE_NOOP("ManagerDeviceEntry", "Encoder Setting (DEMO)"), "wrench32"},
    {QT_TRANSLATE_NOOP("ManagerDeviceEntry", "Configure"), ""},
    {QT_TRANSLATE_NOOP("ManagerDeviceEntry", "Restore Device Consistency..."), "wrench32"},
    {QT_TRANSLATE_NOOP("ManagerDeviceEntry", "Set Device PIN..."), "lock32"},
    {QT_TRANSLATE_NOOP("ManagerDeviceEntry", "Remove PIN Protection"), "unlock32"},
    {QT_TRANSLATE_NOOP("ManagerDeviceEntry", "Lock Device Screen"), "lock32"},
};

// Action indexes in the order in which the menu shows them. Seven of the 32 are left out:
// Controller (15), the five of the reset submenu (16 to 20) and ConfigureInput (27). The
// separators 0 and 1 stand between the groups, so moving an index across them changes its group.
const int MenuOrder[] = {3, 23, 22, 24, 11, 25, 26, 0, 29, 30, 31, 7, 8, 9, 10, 1, 4, 5, 6, 28, 2, 21, 12, 13, 14};
// The order inside the submenu of ResetMenu: audio state, custom controllers, reset flash, erase
// flash, reset to generic.
const int ResetMenuOrder[] = {18, 19, 17, 16, 20};

} // namespace

// The model must not be null, as createActions calls it for the parent widget. Both pointers are
// stored before createActions runs, because it reads m_model.
ManagerDeviceEntry::ManagerDeviceEntry(Pxa::Device *device, DeviceOverviewModel *model)
    : m_model(model), m_device(device)
{
    createActions();
}

ManagerDeviceEntry::~ManagerDeviceEntry()
{
    // Nearly all actions are children of the model and would otherwise stay until the model goes.
    // The entry therefore has to be destroyed before the model, which would delete the same
    // actions as its children. Deleting an action also ends its connections, so no handler can run
    // later with a dangling entry pointer.
    for (QAction *action : qAsConst(m_actions))
        delete action;
    // A menu does not own actions added to it, and setMenu does not hand the menu to the action,
    // so both need a delete of their own.
    delete m_resetMenu;
}

void ManagerDeviceEntry::createActions()
{
    m_actions.reserve(ActionCount);
    // Appending in index order makes m_actions[i] the action of enum value i, which the code below
    // and action() rely on.
    for (int i = 0; i < ActionCount; ++i) {
        const ActionSpec &spec = Specs[i];
        // The context has to equal the one in QT_TRANSLATE_NOOP, or the translation is not found.
        QString text = QCoreApplication::translate("ManagerDeviceEntry", spec.text);
        // This is the one text with a placeholder: "Upload %1..." becomes "Upload DDD...". Filling
        // it after translation keeps the inserted name out of the translators' texts.
        if (i == UploadDdd)
            text = text.arg(QStringLiteral("DDD"));
        // ConfigureInput gets no parent, so the destructor above is what frees it; the others have
        // the model as parent.
        auto *action = new QAction(text, i == ConfigureInput ? nullptr : m_model);
        if (*spec.icon)
            action->setIcon(GlobalStyleParams::instance()->icon(QString::fromLatin1(spec.icon), true, QString()));
        m_actions.append(action);
    }
    m_actions[Separator0]->setSeparator(true);
    m_actions[Separator1]->setSeparator(true);
    // The toggled signal connected below is emitted only by a checkable action.
    m_actions[Controller]->setCheckable(true);

    m_resetMenu = new QMenu(m_model->parentWidget());
    for (int i : ResetMenuOrder)
        m_resetMenu->addAction(m_actions[i]);
    m_actions[ResetMenu]->setMenu(m_resetMenu);

    // Local copies for the handlers to capture by value, since the handlers outlive this call.
    DeviceOverviewModel *model = m_model;
    const ManagerDeviceEntry *self = this;
    // Connects an action's triggered signal to a model signal that takes just the entry. For
    // example, triggering Reboot emits rebootRequested(self). The model is the context object, so
    // the connection ends with it.
    auto on = [&](int index, void (DeviceOverviewModel::*signal)(const ManagerDeviceEntry *)) {
        QObject::connect(m_actions[index], &QAction::triggered, model, [model, self, signal]() { emit(model->*signal)(self); });
    };
    on(DeviceInfo, &DeviceOverviewModel::showDeviceInfoRequested);
    on(UpdateFirmware, &DeviceOverviewModel::guidedFirmwareUpdateRequested);
    on(UploadCustomFirmware, &DeviceOverviewModel::guidedFirmwareUploadRequested);
    on(SwitchToFirmwareUpload, &DeviceOverviewModel::switchToFirmwareUploadRequested);
    on(UpdatePresetLib, &DeviceOverviewModel::updatePresetLibRequested);
    on(UploadPresetLib, &DeviceOverviewModel::uploadPresetLibRequested);
    on(UploadDdd, &DeviceOverviewModel::uploadDddRequested);
    on(UploadDesignerProject, &DeviceOverviewModel::uploadDeveloperProjectRequested);
    on(ForceResync, &DeviceOverviewModel::refreshDeviceRequested);
    on(ChangeVendorId, &DeviceOverviewModel::openVendorIdDialogRequested);
    on(SendVendorData, &DeviceOverviewModel::openVendorDataDialogRequested);
    on(EditModelInfo, &DeviceOverviewModel::openModelInfoDialogRequested);
    // Uses toggled, so a setChecked call from code that changes the state also sends the request,
    // while setting the same state again sends nothing.
    QObject::connect(m_actions[Controller], &QAction::toggled, model,
                     [model, self](bool checked) { emit model->toggleControllerRequested(self, checked); });
    // Erasing and resetting the flash share one signal; the flag is false for erase and true for
    // reset.
    QObject::connect(m_actions[EraseFlash], &QAction::triggered, model,
                     [model, self]() { emit model->eraseFlashRequested(self, false); });
    QObject::connect(m_actions[ResetFlash], &QAction::triggered, model,
                     [model, self]() { emit model->eraseFlashRequested(self, true); });
    on(ResetAudioState, &DeviceOverviewModel::resetLivePresetRequested);
    on(EraseCustomControllers, &DeviceOverviewModel::eraseCusConsRequested);
    on(ResetToGeneric, &DeviceOverviewModel::resetDeviceRequested);
    on(Reboot, &DeviceOverviewModel::rebootRequested);
    on(ManageUserPresets, &DeviceOverviewModel::showUserPresetManagerRequested);
    on(Identify, &DeviceOverviewModel::sendIdentifyRequested);
    on(Monitor, &DeviceOverviewModel::monitorRequested);
    on(ReturnToEncoderSetting, &DeviceOverviewModel::returnToEncoderSettingRequested);
    on(EncoderSimulation, &DeviceOverviewModel::encoderSimulationRequested);
    on(ConfigureInput, &DeviceOverviewModel::openInputConfigurationRequested);
    on(RestoreConsistency, &DeviceOverviewModel::deviceDoctorRequested);
    on(SetPin, &DeviceOverviewModel::setPasswordRequested);
    on(RemovePin, &DeviceOverviewModel::removePasswordRequested);
    on(LockScreen, &DeviceOverviewModel::toggleLockingStateRequested);
}

// Builds a new list on each call, but the actions in it still belong to this entry and must not be
// deleted by the caller.
QList<QAction *> ManagerDeviceEntry::menuActions() const
{
    QList<QAction *> list;
    for (int i : MenuOrder)
        list.append(m_actions[i]);
    return list;
}

QSerialPortInfo ManagerDeviceEntry::serialPort() const
{
    return m_device->connectionInfo().serialPort;
}

// A model without a device manager gives null as well, so callers have to test the result.
Pxl::SyncManagerBase *ManagerDeviceEntry::syncManager() const
{
    return m_model->deviceManager() ? m_model->deviceManager()->syncManager(m_device) : nullptr;
}
