/*
 * Shows the inconsistencies found in a device, one section for each kind, and carries out the
 * chosen repairs. The steps run in a fixed order: firmware, preset library, device name. The
 * firmware step blocks in an update dialog, while the other two send requests whose finished
 * signal starts the next step and whose failed signal ends everything. A single-shot timer limits
 * each request step. The dialog closes through finishRepairs() or failRepairs() once requests are
 * involved, and m_repairing blocks a second start and an early exit until then.
 */
#include "manager/doctor/devicedoctordialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "common/core/logcategories.h"
#include "common/prompt/prompter.h"
#include "common/utils/screenfit.h"
#include "common/views/readonlydelegate.h"
#include "common/views/rowwisehoverdelegatedecorator.h"
#include "common/views/rowwisehovertableview.h"
#include "manager/doctor/inconsistentdeviceinfomodel.h"
#include "manager/doctor/inconsistentfirmwaremodel.h"
#include "manager/doctor/inconsistentpresetlistmodel.h"
#include "manager/doctor/inconsistentpresetsbystatemodel.h"
#include "manager/doctor/repairpresetlibrequest.h"
#include "manager/firmware/firmwareupdatedialog.h"
#include "pxa/core/exception.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/devices/presetlistsyncer.h"
#include "pxa/firmware/firmwarefile.h"
#include "pxa/request/simplecommandrequest.h"
#include "pxa/request/submitdevicedatarequest.h"
#include "pxa/update/firmwareuploader.h"
#include "pxl/firmware/firmwarerepositoryuniversal.h"

namespace {

using State = InconsistentPresetListModel::ExtPresetState;

constexpr int FlashResetAllPresets = 8;
constexpr quint8 deviceDoctorDialogAllComponents = 255;
constexpr qint64 UpdateSupervisionInterval = 120000;

// The default runner. exec() returns when the update dialog closes, so runFirmwareStep() can read
// the outcome right after the call.
void runUpdateDialog(Pxa::FirmwareUploader *uploader, Pxa::Device *device, QWidget *parent)
{
    FirmwareUpdateDialog dialog(uploader, device, parent);
    dialog.exec();
}

QRadioButton *radio(const QString &text, const char *name, QWidget *parent)
{
    auto *button = new QRadioButton(text, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

// The model's size hints leave no room for the header's own font and margins:
// no column becomes narrower than its header text.
void fitHeaderTexts(QTableView *table)
{
    // Takes the widest header text plus 24 pixels and applies it as the minimum for all columns:
    // texts of 60 and 110 pixels give 134, unless the header's own minimum is larger. Needs the
    // model to be set already, as both the column count and the texts come from it.
    QHeaderView *header = table->horizontalHeader();
    int widest = header->minimumSectionSize();
    for (int section = 0; section < header->count(); ++section) {
        const QString text = table->model()->headerData(section, Qt::Horizontal).toString();
        widest = qMax(widest, header->fontMetrics().horizontalAdvance(text) + 24);
    }
    header->setMinimumSectionSize(widest);
}

QLabel *label(const QString &text, const char *name, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

} // namespace

// Only the sections for inconsistencies found here are built, so the members of the others must
// not be used without testing their box, as isChosen() does. The identity taken at this point is
// what checkConfiguration() later compares with.
DeviceDoctorDialog::DeviceDoctorDialog(Pxa::Device *device, Pxl::FirmwareRepositoryUniversal *repository,
                                       QWidget *parent)
    : QDialog(parent), m_device(device), m_repository(repository), m_identity(Pxa::deviceIdentityOf(device)),
      m_runner(runUpdateDialog)
{
    setObjectName(QStringLiteral("DeviceDoctorDialog"));
    setWindowTitle(tr("Device Doctor"));
    m_stepTimer = new QTimer(this);
    m_stepTimer->setSingleShot(true);
    // Acts as a failure of the current step. The request is disconnected first, because a late
    // finished signal would otherwise start the next step while the failure is being reported.
    connect(m_stepTimer, &QTimer::timeout, this, [this]() {
        // The step's request is left behind: nothing it reports later reaches the dialog.
        if (m_stepRequest)
            disconnect(m_stepRequest, nullptr, this, nullptr);
        qCWarning(PxaGui::lcViews).noquote() << "Device doctor: no answer to the" << m_stepCategory << "repair within"
                                             << m_stepTimer->interval() << "ms";
        failRepairs(m_stepCategory, Pxa::AbstractRequest::TimedOut);
    });
    PxaGui::resizeWithinScreen(this, QSize(1176, 563));

    m_inconsistencies = findInconsistencies(device);
    auto *layout = new QVBoxLayout(this);
    auto *sections = new QHBoxLayout;
    layout->addLayout(sections, 1);
    // The stretch factors give the preset section, with its two tables, twice the share of each
    // other section.
    if (m_inconsistencies.testFlag(DeviceInconsistency::PresetLibrary))
        sections->addWidget(buildPresetSection(), 2);
    if (m_inconsistencies.testFlag(DeviceInconsistency::DeviceName))
        sections->addWidget(buildNameSection(), 1);
    if (m_inconsistencies.testFlag(DeviceInconsistency::Firmware))
        sections->addWidget(buildFirmwareSection(), 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancelButton = new QPushButton(tr("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    // Keeps Cancel from taking over the Enter key when it has the focus; Enter goes to the default
    // button instead.
    m_cancelButton->setAutoDefault(false);
    m_okayButton = new QPushButton(tr("Perform Repair Actions"), this);
    m_okayButton->setObjectName(QStringLiteral("okayButton"));
    m_okayButton->setDefault(true);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_okayButton);
    layout->addLayout(buttons);

    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_okayButton, &QPushButton::clicked, this, &DeviceDoctorDialog::accept);
    if (m_device) {
        connect(device, &Pxa::Device::deviceDataChanged, this, &DeviceDoctorDialog::checkConfiguration);
        connect(device, &Pxa::Device::onlineStateChanged, this, &DeviceDoctorDialog::updateOkayButton);
    }
    // Nothing chosen, or an offline device, from the start: nothing to perform.
    updateOkayButton();
}

// The override cursor belongs to the whole application, so it must be taken back even if the
// dialog is destroyed in the middle of a repair.
DeviceDoctorDialog::~DeviceDoctorDialog()
{
    restoreCursor();
}

DeviceInconsistencies DeviceDoctorDialog::findInconsistencies(const Pxa::Device *device)
{
    return findDeviceInconsistencies(device);
}

bool DeviceDoctorDialog::needsRepair(const Pxa::Device *device)
{
    return isDeviceInconsistent(device);
}

// A replacement has to return only after the update has ended: runFirmwareStep() evaluates the
// result and deletes the uploader directly after the call.
void DeviceDoctorDialog::setFirmwareUpdateRunner(FirmwareUpdateRunner runner)
{
    m_runner = std::move(runner);
}

QTableView *DeviceDoctorDialog::makeTable(QTableView *table, const char *name)
{
    table->setObjectName(QLatin1String(name));
    table->setProperty("hasHeader", true);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A view does not take ownership of its delegate; the table as parent makes sure it is
    // deleted.
    table->setItemDelegate(new PxaGui::ReadOnlyDelegate(table));
    return table;
}

// Both tables filter the same source model by preset state. The radio buttons do not touch the
// presets, they only move states between the two filters, and the rows of the "to be removed" side
// later become the repair targets.
QGroupBox *DeviceDoctorDialog::buildPresetSection()
{
    m_presetLibBox = new QGroupBox(tr("Preset Library"), this);
    m_presetLibBox->setObjectName(QStringLiteral("presetLibBox"));
    auto *layout = new QVBoxLayout(m_presetLibBox);

    // Without a device or a preset list syncer the section works on an empty list.
    const Pxa::PresetInfoList list =
        m_device && m_device->presetListSyncer ? m_device->presetListSyncer->presetList() : Pxa::PresetInfoList();
    m_presetModel = new InconsistentPresetListModel(InconsistentPresetListModel::componentEntriesOf(list), this);
    m_keptModel = new InconsistentPresetsByStateModel(m_presetModel, this);
    m_removedModel = new InconsistentPresetsByStateModel(m_presetModel, this);

    auto *tables = new QHBoxLayout;
    layout->addLayout(tables, 1);
    // The table must have its object name before this is called, since the name is read back for
    // makeTable(). The model is set before the header calls because the resize modes address
    // columns 0 and 1, which do not exist without it.
    auto addTable = [&](QTableView *table, QAbstractItemModel *model, QLabel *title) {
        auto *column = new QVBoxLayout;
        column->addWidget(title);
        makeTable(table, table->objectName().toLatin1().constData());
        table->setModel(model);
        fitHeaderTexts(table);
        table->setSelectionMode(QAbstractItemView::NoSelection);
        table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
        table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
        column->addWidget(table, 1);
        tables->addLayout(column, 1);
    };
    m_presetsKeptTable = new QTableView(m_presetLibBox);
    m_presetsKeptTable->setObjectName(QStringLiteral("presetsKeptTable"));
    addTable(m_presetsKeptTable, m_keptModel, label(tr("To be kept"), "label", m_presetLibBox));
    m_presetsRemovedTable = new QTableView(m_presetLibBox);
    m_presetsRemovedTable->setObjectName(QStringLiteral("presetsRemovedTable"));
    QLabel *removedTitle = label(tr("To be removed"), "label_2", m_presetLibBox);
    removedTitle->setProperty("isWarning", true);
    addTable(m_presetsRemovedTable, m_removedModel, removedTitle);

    m_optPresetOnlyIncomplete = radio(tr("Remove only incomplete"), "optPresetOnlyIncomplete", m_presetLibBox);
    m_optPresetIncompleteAndIncompat = radio(tr("Remove incomplete and incompatible presets"),
                                             "optPresetIncompleteAndIncompat", m_presetLibBox);
    m_optPresetResetFlash = radio(tr("Reset flash (delete all presets)"), "optPresetResetFlash", m_presetLibBox);
    m_optPresetDoNothing = radio(tr("Do nothing (library remains unusable)"), "optPresetDoNothing", m_presetLibBox);
    m_presetOptions = new QButtonGroup(this);
    for (QRadioButton *b : {m_optPresetOnlyIncomplete, m_optPresetIncompleteAndIncompat, m_optPresetResetFlash,
                            m_optPresetDoNothing}) {
        m_presetOptions->addButton(b);
        layout->addWidget(b);
    }
    // The initial choice is made and applied before the connection below. The handler calls
    // updateOkayButton(), and the constructor creates that button only after all sections are
    // built.
    m_optPresetOnlyIncomplete->setChecked(true);
    applyPresetStates();
    // Switching options signals twice, for the button left and the button chosen. The handler
    // ignores the arguments and reads the buttons' states, so running it twice gives the same
    // result.
    connect(m_presetOptions, QOverload<QAbstractButton *, bool>::of(&QButtonGroup::buttonToggled), this,
            [this](QAbstractButton *, bool) {
                applyPresetStates();
                updateOkayButton();
            });
    return m_presetLibBox;
}

QGroupBox *DeviceDoctorDialog::buildNameSection()
{
    m_deviceNameBox = new QGroupBox(tr("Device Name"), this);
    m_deviceNameBox->setObjectName(QStringLiteral("deviceNameBox"));
    auto *layout = new QVBoxLayout(m_deviceNameBox);
    layout->addWidget(label(tr("Device name / Component"), "label_3", m_deviceNameBox));

    m_nameModel = new InconsistentDeviceInfoModel(m_device ? m_device->deviceData() : Pxa::DeviceData(), this);
    m_deviceNameTable = new RowWiseHoverTableView(m_deviceNameBox);
    makeTable(m_deviceNameTable, "deviceNameTable");
    // Wraps the delegate that makeTable() installed, so makeTable() has to come first; the inner
    // delegate stays owned by the table.
    auto *inner = m_deviceNameTable->itemDelegate();
    m_deviceNameTable->setItemDelegate(new PxaGui::RowWiseHoverDelegateDecorator(inner, m_deviceNameTable));
    m_deviceNameTable->setModel(m_nameModel);
    fitHeaderTexts(m_deviceNameTable);
    m_deviceNameTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_deviceNameTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_deviceNameTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_deviceNameTable->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // Gives runNameStep() a name to use without a click. It has to follow setModel(), which
    // replaces the selection model and with it any selection.
    m_deviceNameTable->selectRow(0);
    layout->addWidget(m_deviceNameTable, 1);

    m_optInfoUseName = radio(tr("Use selected name for system"), "optInfoUseName", m_deviceNameBox);
    m_optInfoDoNothing = radio(tr("Do nothing"), "optInfoDoNothing", m_deviceNameBox);
    m_nameOptions = new QButtonGroup(this);
    for (QRadioButton *b : {m_optInfoUseName, m_optInfoDoNothing}) {
        m_nameOptions->addButton(b);
        layout->addWidget(b);
    }
    m_optInfoUseName->setChecked(true);
    connect(m_nameOptions, QOverload<QAbstractButton *, bool>::of(&QButtonGroup::buttonToggled), this,
            &DeviceDoctorDialog::updateOkayButton);
    return m_deviceNameBox;
}

QGroupBox *DeviceDoctorDialog::buildFirmwareSection()
{
    m_firmwareBox = new QGroupBox(tr("Firmware"), this);
    m_firmwareBox->setObjectName(QStringLiteral("firmwareBox"));
    auto *layout = new QVBoxLayout(m_firmwareBox);
    layout->addWidget(label(tr("Firmware Version / Component"), "label_4", m_firmwareBox));

    const Pxa::DeviceData data = m_device ? m_device->deviceData() : Pxa::DeviceData();
    m_firmwareModel = new InconsistentFirmwareModel(data, this);
    m_firmwareTable = makeTable(new QTableView(m_firmwareBox), "firmwareTable");
    m_firmwareTable->setModel(m_firmwareModel);
    fitHeaderTexts(m_firmwareTable);
    m_firmwareTable->setSelectionMode(QAbstractItemView::NoSelection);
    m_firmwareTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_firmwareTable->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    layout->addWidget(m_firmwareTable, 1);

    m_optFWUpdate = radio(tr("Update Firmware to v XYZ on all components"), "optFWUpdate", m_firmwareBox);
    m_optFWDoNothing = radio(tr("Do nothing (may lead to unexpected behaviour)"), "optFWDoNothing", m_firmwareBox);
    const Pxa::FirmwareVersionNumber available =
        m_repository ? m_repository->availableVersion(data) : Pxa::FirmwareVersionNumber();
    // A version with any negative part counts as not available.
    const bool unknown = available.major() < 0 || available.minor() < 0 || available.patch() < 0
        || available.build() < 0;
    if (unknown) {
        m_optFWUpdate->setText(tr("No firmware available"));
        m_optFWUpdate->setEnabled(false);
        // With "do nothing" checked and the update disabled, isChosen() reports no firmware
        // repair, so this section alone cannot enable the okay button.
        m_optFWDoNothing->setChecked(true);
        m_optFWDoNothing->setText(tr("No automatic firmware update possible.\nPlease contact support for help."));
    } else {
        // The wording follows from comparing the available version with that of each component.
        // For 2.1 available, components at 2.0 and 2.1 give "Update", 2.1 and 2.2 give
        // "Downgrade", 2.0 and 2.2 give "Install". If all of them equal the available version both
        // tests hold, and "Update" wins by being asked first.
        const QVector<Pxa::FirmwareVersionNumber> versions = m_firmwareModel->versions();
        const bool allAtMost = std::all_of(versions.begin(), versions.end(),
                                           [&](const Pxa::FirmwareVersionNumber &v) { return v <= available; });
        const bool allAtLeast = std::all_of(versions.begin(), versions.end(),
                                            [&](const Pxa::FirmwareVersionNumber &v) { return v >= available; });
        QString text;
        if (allAtMost)
            text = tr("Update firmware to v%1 on all DSPs");
        else if (allAtLeast)
            text = tr("Downgrade firmware to v%1 on all DSPs");
        else
            text = tr("Install firmware v%1 on all DSPs");
        m_optFWUpdate->setText(text.arg(available.toDisplayString()));
        m_optFWUpdate->setChecked(true);
    }
    m_firmwareOptions = new QButtonGroup(this);
    for (QRadioButton *b : {m_optFWUpdate, m_optFWDoNothing}) {
        m_firmwareOptions->addButton(b);
        layout->addWidget(b);
    }
    connect(m_firmwareOptions, QOverload<QAbstractButton *, bool>::of(&QButtonGroup::buttonToggled), this,
            &DeviceDoctorDialog::updateOkayButton);
    return m_firmwareBox;
}

void DeviceDoctorDialog::applyPresetStates()
{
    // The starting value serves "do nothing": all three states are kept and none removed. Each
    // other option splits the same three states between the lists, so a preset state appears on
    // exactly one side.
    QVector<State> kept{State::Okay, State::Incomplete, State::Incompatible};
    QVector<State> removed;
    if (m_optPresetOnlyIncomplete->isChecked()) {
        kept = {State::Okay, State::Incompatible};
        removed = {State::Incomplete};
    } else if (m_optPresetIncompleteAndIncompat->isChecked()) {
        kept = {State::Okay};
        removed = {State::Incomplete, State::Incompatible};
    } else if (m_optPresetResetFlash->isChecked()) {
        kept = {};
        removed = {State::Okay, State::Incomplete, State::Incompatible};
    }
    m_keptModel->setAcceptedStates(kept);
    m_removedModel->setAcceptedStates(removed);
}

bool DeviceDoctorDialog::isChosen(QGroupBox *box, QAbstractButton *doNothing) const
{
    // The box is tested first: for a section that was not built there is no usable "do nothing"
    // button either.
    return box && !doNothing->isChecked();
}

void DeviceDoctorDialog::updateOkayButton()
{
    // A section without a checked option counts as a wanted repair.
    const bool wanted = isChosen(m_presetLibBox, m_optPresetDoNothing) || isChosen(m_deviceNameBox, m_optInfoDoNothing)
        || isChosen(m_firmwareBox, m_optFWDoNothing);
    m_okayButton->setEnabled(wanted && m_device && m_device->isOnline());
}

// Handles changes from outside while the user is still choosing. Changes during a repair are
// expected, as the repairs cause them, and data changes that leave the identity equal are ignored.
void DeviceDoctorDialog::checkConfiguration()
{
    if (m_repairing || !m_device)
        return;
    if (Pxa::deviceIdentityOf(m_device) == m_identity)
        return;
    PxaGui::Prompter::instance().message(
        this, QMessageBox::Warning, tr("Unexpected Change of Device Configuration"),
        tr("An unexpected change of the device configuration occurred during the execution of Device Doctor."),
        QMessageBox::Ok, QMessageBox::Ok);
    QDialog::reject();
}

// Starts the chain of repairs. m_repairing is not reset, because each outcome closes the dialog.
void DeviceDoctorDialog::accept()
{
    // Disabling the button is not enough to prevent a second start: updateOkayButton() may enable
    // it again when the device's online state changes.
    if (m_repairing)
        return;
    m_repairing = true;
    m_okayButton->setEnabled(false);
    m_cancelButton->setEnabled(false);
    if (!runFirmwareStep()) {
        // The base class is called directly because the override of reject() refuses to close
        // while m_repairing is set.
        QDialog::reject();
        return;
    }
    // Set only after the firmware step, during which the user still works with the update dialog.
    // m_cursorSet records it for restoreCursor().
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_cursorSet = true;
    runPresetStep();
}

void DeviceDoctorDialog::reject()
{
    // A repair under way ends by itself (its step times out at worst) and
    // closes the dialog with its outcome; leaving earlier would hide it.
    if (m_repairing) {
        PxaGui::Prompter::instance().message(
            this, QMessageBox::Warning, tr("Repair Running"),
            tr("The repairs are still running and cannot be interrupted. Please wait until they have finished."),
            QMessageBox::Ok, QMessageBox::Ok);
        return;
    }
    QDialog::reject();
}

// Starting the timer again restarts it, so the limit applies to each step and not to the repairs
// as a whole.
void DeviceDoctorDialog::watchStep(Pxa::AbstractRequest *request, const QString &category)
{
    m_stepRequest = request;
    m_stepCategory = category;
    m_stepTimer->start(m_stepTimeoutMs);
}

// Has to run whenever a step ends; a timer left running would report a finished step as timed out.
void DeviceDoctorDialog::endStep()
{
    m_stepTimer->stop();
    m_stepRequest = nullptr;
}

// Returns true if the repairs may go on, which covers both a successful update and no firmware
// repair being chosen. False makes accept() close the dialog without touching presets or name.
bool DeviceDoctorDialog::runFirmwareStep()
{
    if (!isChosen(m_firmwareBox, m_optFWDoNothing))
        return true;
    const Pxa::DeviceData data = m_device ? m_device->deviceData() : Pxa::DeviceData();
    const QString path = m_repository ? m_repository->firmwarePath(data) : QString();
    if (path.isEmpty() || !m_device) {
        PxaGui::Prompter::critical(this, tr("No Firmware Found"),
                                   tr("The software could not finde a firmware for the device."));
        return false;
    }
    auto *uploader = new Pxa::FirmwareUploader(QStringLiteral("tftp_tmp"), m_repository, this);
    uploader->setSupervisionInterval(UpdateSupervisionInterval);
    // The file must be identified before productKind() is compared with the kind the device needs,
    // which also depends on whether it is connected serially.
    uploader->identifyFile(path);
    const int required = Pxa::requiredFirmwareKind(data, m_device->connectionInfo().isSerial());
    if (!Pxa::isFirmwareCompatible(uploader->productKind(), required)) {
        delete uploader;
        PxaGui::Prompter::critical(this, tr("No Compatible Firmware Found"),
                                   tr("The software could not finde a compatible firmware for the device."));
        return false;
    }
    // Only an update that the uploader reports as done counts as a repair;
    // a cancelled or failed update ends the repairs.
    bool started = false;
    bool succeeded = false;
    // Progress, log output or a final status each prove that the update was started. The lambdas
    // refer to local variables, which is sound because the uploader is deleted, and its
    // connections with it, before this method returns.
    connect(uploader, &Pxa::FirmwareUploader::transferProgressed, this, [&started]() { started = true; });
    connect(uploader, &Pxa::FirmwareUploader::logOutputAvailable, this, [&started]() { started = true; });
    connect(uploader, &Pxa::FirmwareUploader::finished, this,
            [&started, &succeeded](Pxa::FirmwareUploader::Status status) {
                started = true;
                succeeded = status == Pxa::FirmwareUploader::Success;
            });
    m_runner(uploader, m_device, this);
    // Copied before the uploader that supplies it is deleted.
    const QString message = uploader->message();
    delete uploader;
    if (succeeded)
        return true;
    // If the update dialog was closed before anything started, there is no failure to report and
    // the repairs end without a message.
    if (started) {
        qCWarning(PxaGui::lcViews).noquote() << "Device doctor: firmware update failed on"
                                             << (m_device ? m_device->toString() : QString());
        // The uploader's messages are rich text with their outside texts escaped.
        PxaGui::Prompter::instance().message(this, QMessageBox::Critical, tr("Failed Repairing %1").arg(tr("Firmware")),
                                             message, QMessageBox::Ok, QMessageBox::Ok, Qt::RichText);
    }
    return false;
}

void DeviceDoctorDialog::runPresetStep()
{
    // The device is tested again, as the firmware step ran its own event loop in between. With
    // nothing to do here the chain passes straight on to the name step.
    if (!isChosen(m_presetLibBox, m_optPresetDoNothing) || !m_device) {
        runNameStep();
        return;
    }
    Pxa::AbstractRequest *request = nullptr;
    RepairPresetLibRequest *repair = nullptr;
    if (m_optPresetResetFlash->isChecked()) {
        request = m_device->resetFlash(FlashResetAllPresets);
    } else {
        // The targets are the rows of the "to be removed" table, so what is repaired is exactly
        // what applyPresetStates() put there.
        QList<RepairPresetLibRequest::Target> targets;
        for (int row = 0; row < m_removedModel->rowCount(); ++row)
            targets.append(m_removedModel->repairTargetAt(row));
        repair = new RepairPresetLibRequest(m_device->presetListSyncer, targets);
        request = repair;
    }
    // Without a request no signal would ever arrive to continue the chain, so the next step is
    // called directly.
    if (!request) {
        runNameStep();
        return;
    }
    connect(request, &Pxa::AbstractRequest::finished, this, &DeviceDoctorDialog::runNameStep);
    connect(request, &Pxa::AbstractRequest::failed, this, [this](Pxa::AbstractRequest::FailureReason reason) {
        failRepairs(tr("Preset Library"), reason);
    });
    // The signals are connected and the timer is started before start(). If the request ended
    // during start(), runNameStep() would already have called endStep(), and watching it
    // afterwards would time a step that is over.
    watchStep(request, tr("Preset Library"));
    if (repair)
        repair->start();
}

void DeviceDoctorDialog::runNameStep()
{
    // Closes the preset step when this runs as its finished slot; when called directly no step is
    // being watched and this has no effect.
    endStep();
    if (!isChosen(m_deviceNameBox, m_optInfoDoNothing) || !m_device) {
        finishRepairs();
        return;
    }
    const QModelIndexList selected = m_deviceNameTable->selectionModel()->selectedRows(0);
    // An empty selection is logged but not treated as a failure: the earlier repairs stand and the
    // dialog closes as accepted.
    if (selected.isEmpty()) {
        qCCritical(PxaGui::lcViews).noquote() << "Unexpected empty selection for" << m_device->toString();
        finishRepairs();
        return;
    }
    // Works on a copy, so a name that setName() refuses by throwing is reported without anything
    // having been sent.
    Pxa::DeviceData data = m_device->deviceData();
    try {
        data.setName(selected.first().data(Qt::DisplayRole).toString());
    } catch (const Pxa::Exception &e) {
        qCWarning(PxaGui::lcViews).noquote() << "Device doctor: name not accepted:" << e.what();
        failRepairs(tr("Device Info"), Pxa::AbstractRequest::ApplicationError);
        return;
    }
    Pxa::AbstractRequest *request = m_device->createSubmitDeviceDataRequest(data, QByteArray(), false, deviceDoctorDialogAllComponents);
    // No request means nothing to wait for; the repairs end as completed.
    if (!request) {
        finishRepairs();
        return;
    }
    connect(request, &Pxa::AbstractRequest::finished, this, &DeviceDoctorDialog::finishRepairs);
    connect(request, &Pxa::AbstractRequest::failed, this, [this](Pxa::AbstractRequest::FailureReason reason) {
        failRepairs(tr("Device Info"), reason);
    });
    watchStep(request, tr("Device Info"));
}

// Calls the base class accept(), since the override would return at once while m_repairing is set
// and leave the dialog open.
void DeviceDoctorDialog::finishRepairs()
{
    endStep();
    restoreCursor();
    QDialog::accept();
}

// The common end for rejected, failed and timed-out steps. The timer is stopped and the cursor
// restored before the message, so that no timeout is reported on top of it and the user does not
// face a wait cursor.
void DeviceDoctorDialog::failRepairs(const QString &category, Pxa::AbstractRequest::FailureReason reason)
{
    endStep();
    restoreCursor();
    const QString name = m_device ? m_device->displayName() : QString();
    QString text;
    switch (reason) {
    case Pxa::AbstractRequest::Rejected:
        // Both texts are passed to one arg() call, which replaces the markers in a single pass. A
        // device named "Amp %1" therefore keeps its name, whereas chained calls could insert text
        // into it.
        text = tr("Request to \"%2\" was rejected by the device while repairing %1.").arg(category, name);
        break;
    case Pxa::AbstractRequest::TimedOut:
        text = tr("Request to \"%2\" timed out while repairing %1.").arg(category, name);
        break;
    case Pxa::AbstractRequest::ApplicationError:
        text = tr("Repairing %1 on \"%2\" failed due to a system error.").arg(category, name);
        break;
    default:
        text = tr("Repairing %1 on \"%2\" failed:\nRequest was aborted.").arg(category, name);
        break;
    }
    PxaGui::Prompter::critical(this, tr("Failed Repairing %1").arg(category), text);
    QDialog::reject();
}

void DeviceDoctorDialog::restoreCursor()
{
    // The flag makes repeated calls harmless. Qt keeps override cursors on a stack, so a second
    // restore, for example from the destructor after finishRepairs(), could remove a cursor set by
    // other code.
    if (!m_cursorSet)
        return;
    m_cursorSet = false;
    QApplication::restoreOverrideCursor();
}
