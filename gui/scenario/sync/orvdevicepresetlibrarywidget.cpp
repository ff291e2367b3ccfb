/*
 * Shows a device's presets above the scenario's local ones and copies between them by button or
 * drag. setupLibraries must run first, as it builds the local model and keeps the mapper;
 * setDevice then picks the device. The device's mapping decides which list model the upper table
 * shows, and its state becomes a mode from 0 to 3 that hides, disables or enables controls.
 * updateButtons combines model, mode and selections. Local presets that the device's model does
 * not take as a drop are sent one at a time, each after the one before has finished.
 */
#include "scenario/sync/orvdevicepresetlibrarywidget.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <memory>

#include "common/containers/extendedbusyanimation.h"
#include "common/prompt/prompter.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/utils/uiscaler.h"
#include "common/views/fancytabledelegate.h"
#include "common/views/styleduserpresetdecorations.h"
#include "common/views/validatingdelegate.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/devices/presetlistsyncer.h"
#include "pxa/request/abstractrequest.h"
#include "pxl/mapping/mapperpresetlibrarylink.h"
#include "pxl/core/devicetypes.h"
#include "pxl/libraries/localpresetlibrarymodel.h"
#include "pxl/libraries/localuserpresetmimedata.h"
#include "pxl/libraries/userpresetlistmodel.h"
#include "pxl/libraries/userpresetlocalnamevalidator.h"
#include "pxl/mapping/devicemapper.h"
#include "pxl/registry/devicecapabilities.h"
#include "pxl/scenario/abstractmappeddevice.h"
#include "pxl/scenario/deviceobject.h"
#include "pxl/scenario/presetobject.h"
#include "pxl/scenario/presetssystemmodel.h"
#include "pxl/sync/abstractsyncmanager.h"
#include "pxl/userpresets/userpresetnames.h"
#include "scenario/sync/copydragpresettableview.h"

namespace {

// Built on first use and then shared by both list models, so the two tables look alike.
std::shared_ptr<const PxaGui::StyledUserPresetListDecorations> presetTableDecorations()
{
    static const auto decorations = std::make_shared<const PxaGui::StyledUserPresetListDecorations>();
    return decorations;
}

// Settings common to both tables. What differs, such as copying and the selection mode of the
// device table, is set by the constructor or updateDeviceModel.
void presetLibrarySetUpTable(CopyDragPresetTableView *table)
{
    // Without triggers no click or key opens an editor. Editing starts from code through
    // edit(index), which works despite this setting, so the new-preset and rename handlers can
    // first prepare the row and the validator.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setDragEnabled(true);
    table->setDragDropMode(QAbstractItemView::DragDrop);
    // Drops go between rows instead of replacing the contents of the row under the cursor.
    table->setDragDropOverwriteMode(false);
    // Copy only: no drop takes a preset away from where it was dragged.
    table->setDefaultDropAction(Qt::CopyAction);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setShowGrid(false);
    table->setCornerButtonEnabled(false);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->setProperty("joinWithBelow", true);
}

// Gives column 0 the spare width and fits the others to their contents. It must run after
// setModel, because the header has sections only for a model's columns; with no model the loop
// does nothing.
void presetLibraryStretchFirst(CopyDragPresetTableView *table)
{
    QHeaderView *header = table->horizontalHeader();
    for (int c = 0; table->model() && c < table->model()->columnCount(); ++c)
        header->setSectionResizeMode(c, c == 0 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
}

} // namespace

// Builds the controls without any data. The local model comes with setupLibraries and the device's
// model with updateDeviceModel, so until then every handler has to cope with null models.
OrvDevicePresetLibraryWidget::OrvDevicePresetLibraryWidget(QWidget *parent)
    : QWidget(parent)
    , m_groupDevice(new QGroupBox(tr("Device"), this))
    , m_groupLocal(new QGroupBox(tr("Local"), this))
    , m_deviceNameValidator(new Pxl::UserPresetNameValidator(this))
{
    setObjectName(QStringLiteral("OrvDevicePresetLibraryWidget"));
    setWindowTitle(tr("Form"));
    GlobalStyleParams *style = GlobalStyleParams::instance();
    m_groupDevice->setObjectName(QStringLiteral("groupDevice"));
    m_tableDevice = new CopyDragPresetTableView(m_groupDevice);
    m_tableDevice->setObjectName(QStringLiteral("tableDevice"));
    presetLibrarySetUpTable(m_tableDevice);
    m_tableDevice->setAcceptDrops(true);
    // Drop events of an item view arrive at its viewport, not at the view itself, so eventFilter
    // has to watch the viewport.
    m_tableDevice->viewport()->installEventFilter(this);
    m_tableDevice->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_newPresetDeviceButton = new QPushButton(style->icon(QStringLiteral("plus32")),
                                              tr("Save Current Device State to New Preset"), m_groupDevice);
    m_newPresetDeviceButton->setObjectName(QStringLiteral("newPresetDeviceButton"));
    m_newPresetDeviceButton->setProperty("joinWithAbove", true);
    // Has no height until setMode gives it some in mode 2, to set the error label off from the
    // button above it.
    m_spacer = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_devErrorLabel = new QLabel(
        tr("Preset list on device is inconsistent among components. <a href=\"#\">Repair</a>"), m_groupDevice);
    m_devErrorLabel->setObjectName(QStringLiteral("devErrorLabel"));
    m_devErrorLabel->setWordWrap(true);
    m_devErrorLabel->setProperty("isAlert", true);
    m_devErrorLabel->hide();
    auto *deviceLayout = new QVBoxLayout(m_groupDevice);
    deviceLayout->setSpacing(0);
    deviceLayout->addWidget(m_tableDevice);
    deviceLayout->addWidget(m_newPresetDeviceButton);
    deviceLayout->addItem(m_spacer);
    deviceLayout->addWidget(m_devErrorLabel);

    m_buttonUpload = new QPushButton(style->icon(QStringLiteral("arrowup")), tr("Upload"), this);
    m_buttonUpload->setObjectName(QStringLiteral("buttonUpload"));
    m_buttonDownload = new QPushButton(style->icon(QStringLiteral("arrowdown")), tr("Download"), this);
    m_buttonDownload->setObjectName(QStringLiteral("buttonDownload"));
    auto *transfer = new QHBoxLayout;
    transfer->addWidget(m_buttonUpload);
    transfer->addWidget(m_buttonDownload);

    m_groupLocal->setObjectName(QStringLiteral("groupLocal"));
    m_tableLocal = new CopyDragPresetTableView(m_groupLocal);
    m_tableLocal->setObjectName(QStringLiteral("tableLocal"));
    presetLibrarySetUpTable(m_tableLocal);
    m_tableLocal->setCopyEnabled(true);
    m_newPresetButton = new QPushButton(style->icon(QStringLiteral("plus32")), tr("Save UI State to Local Preset"),
                                        m_groupLocal);
    m_newPresetButton->setObjectName(QStringLiteral("newPresetButton"));
    m_newPresetButton->setProperty("joinWithAbove", true);
    auto *localLayout = new QVBoxLayout(m_groupLocal);
    localLayout->setSpacing(0);
    localLayout->addWidget(m_tableLocal);
    localLayout->addWidget(m_newPresetButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_groupDevice);
    layout->addLayout(transfer);
    layout->addWidget(m_groupLocal);

    // Each animation covers the side that receives: the local group while downloading, the device
    // group while uploading.
    m_localBusy = new ExtendedBusyAnimation(QStringLiteral("://styled-busy.gif"), m_groupLocal);
    m_deviceBusy = new ExtendedBusyAnimation(QStringLiteral("://styled-busy.gif"), m_groupDevice);
    // With no device model yet, this disables both transfer buttons.
    updateButtons();
}

OrvDevicePresetLibraryWidget::~OrvDevicePresetLibraryWidget() = default;

// Call this once, before setDevice. A second call would connect the buttons again, and each click
// would then act twice. Without a mapper setDevice finds no mapped device, and repeating it later
// with the same device returns early, leaving the widget in mode 3.
void OrvDevicePresetLibraryWidget::setupLibraries(Pxl::PresetsSystemModel *presets, Pxl::DeviceMapper *mapper)
{
    m_mapper = mapper;
    m_link = new Pxl::MapperPresetLibraryLink(mapper, this);
    m_localModel = new Pxl::LocalPresetLibraryModel(presets, m_link, this);
    // Icons, colours and sizes of the application style in both tables.
    m_localModel->setDecorations(presetTableDecorations());
    m_localNameValidator = new Pxl::UserPresetLocalNameValidator(presets, this);

    connect(m_localModel, &Pxl::LocalPresetLibraryModel::downloadStarted, this, [this](const QString &text) {
        m_localBusy->setExplanation(text);
        m_localBusy->setBusy(true);
    });
    connect(m_localModel, &Pxl::LocalPresetLibraryModel::downloadFinished, this, [this] { m_localBusy->setBusy(false); });
    connect(m_localModel, &Pxl::LocalPresetLibraryModel::downloadFailed, this, [this](const QString &reason) {
        m_localBusy->setBusy(false);
        // The message is rich text, so the reason is escaped; otherwise angle brackets in it would
        // be read as markup. The other messages here do the same.
        PxaGui::Prompter::instance().message(this, QMessageBox::Critical, tr("Preset Download Failed"),
                                             tr("<h3>Failed to download presets from device:</h3> %1")
                                                 .arg(reason.toHtmlEscaped()),
                                             QMessageBox::Ok, QMessageBox::Ok, Qt::RichText);
    });
    connect(m_localModel, &Pxl::LocalPresetLibraryModel::loadingPresetFailed, this,
            [this](const QString &name, const QString &reason) {
                // Both values go into one arg call, which replaces the markers in a single pass.
                // With chained calls, a preset named "Mix %2" would have the reason inserted into
                // its name.
                PxaGui::Prompter::instance().message(this, QMessageBox::Critical,
                                                     tr("Failed Loading Preset to Scenario"),
                                                     tr("<h3>Failed to load \"%1\" to this scenario:</h3> %2")
                                                         .arg(name.toHtmlEscaped(), reason.toHtmlEscaped()),
                                                     QMessageBox::Ok, QMessageBox::Ok, Qt::RichText);
            });
    connect(m_localModel, &Pxl::LocalPresetLibraryModel::syncNotDone, this,
            [this](const QString &name, const QString &reason) {
                PxaGui::Prompter::instance().message(this, QMessageBox::Warning, tr("Preset Not Synced"),
                                                     tr("<h3>\"%1\" was not synced to the device:</h3> %2")
                                                         .arg(name.toHtmlEscaped(), reason.toHtmlEscaped()),
                                                     QMessageBox::Ok, QMessageBox::Ok, Qt::RichText);
            });
    connect(m_localModel, &Pxl::LocalPresetLibraryModel::presetRenameRequested, this,
            &OrvDevicePresetLibraryWidget::onLocalRenameRequested);
    connect(m_localModel, &QAbstractItemModel::modelReset, this, &OrvDevicePresetLibraryWidget::updateButtons);
    connect(m_buttonUpload, &QPushButton::clicked, this, &OrvDevicePresetLibraryWidget::upload);
    connect(m_buttonDownload, &QPushButton::clicked, this, &OrvDevicePresetLibraryWidget::download);
    connect(m_newPresetButton, &QPushButton::clicked, this, &OrvDevicePresetLibraryWidget::newLocalPreset);
    connect(m_newPresetDeviceButton, &QPushButton::clicked, this, &OrvDevicePresetLibraryWidget::newDevicePreset);
    // The label shows only in mode 2. Its link hands the live device on by signal; the repair
    // itself is left to whoever listens.
    connect(m_devErrorLabel, &QLabel::linkActivated, this, [this] {
        if (m_mapped)
            emit deviceDoctorRequested(m_mapped->device());
    });

    auto *localDelegate = new PxaGui::FancyTableDelegate(m_tableLocal);
    m_tableLocal->setItemDelegate(localDelegate);
    m_tableLocal->setItemDelegateForColumn(0, new ValidatingDelegate(m_localNameValidator, m_tableLocal));
    auto *deviceDelegate = new PxaGui::FancyTableDelegate(m_tableDevice);
    m_tableDevice->setItemDelegate(deviceDelegate);
    m_tableDevice->setItemDelegateForColumn(0, new ValidatingDelegate(m_deviceNameValidator, m_tableDevice));
    // A placeholder row still present when the editor closes was not turned into a preset, so it
    // is withdrawn. Upload is blocked while that row shows, hence the refresh of the buttons.
    connect(m_tableLocal->itemDelegateForColumn(0), &QAbstractItemDelegate::closeEditor, this, [this] {
        if (m_localModel->isNewPresetShown())
            m_localModel->cancelNewPreset();
        updateButtons();
    });
    // The device's model gets the same treatment through revert. The null check matters because
    // this connection is made once and outlives the individual device models.
    connect(m_tableDevice->itemDelegateForColumn(0), &QAbstractItemDelegate::closeEditor, this, [this] {
        if (m_deviceModel)
            m_deviceModel->revert();
        updateButtons();
    });
    // The selection model connected next belongs to this setModel call; connecting earlier would
    // attach to the one that it replaces.
    m_tableLocal->setModel(m_localModel);
    connect(m_tableLocal->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &OrvDevicePresetLibraryWidget::updateButtons);
    presetLibraryStretchFirst(m_tableLocal);
    updateButtons();
}

// Switches the widget to another scenario device, or to none when null.
void OrvDevicePresetLibraryWidget::setDevice(Pxl::DeviceObject *device)
{
    // The same device needs no work, but null is let through until mode 3 is reached. So a first
    // setDevice(nullptr), with m_device already null, still hides the device side.
    if (device == m_device && (device || m_mode == 3))
        return;
    // Must happen before m_mapped is replaced, or signals from the former device would go on
    // changing the model and mode shown for the new one.
    if (m_mapped)
        disconnect(m_mapped, nullptr, this, nullptr);
    m_device = device;
    m_mapped = m_mapper && device ? m_mapper->mappedDevice(device) : nullptr;
    if (m_localModel)
        m_localModel->setDevice(device);
    if (m_localNameValidator)
        m_localNameValidator->setDevice(device);
    // Column 1 is shown only for device types whose user preset kind is 1; with no device it is
    // hidden.
    m_tableLocal->setColumnHidden(1, !(device && Pxl::userPresetKindForType(device->deviceTypeId()) == 1));
    if (m_mapped) {
        connect(m_mapped, &Pxl::AbstractMappedDevice::deviceMappingChanged, this,
                &OrvDevicePresetLibraryWidget::updateDeviceModel);
        connect(m_mapped, &Pxl::AbstractMappedDevice::stateChanged, this,
                &OrvDevicePresetLibraryWidget::onDeviceStateChanged);
    }
    // The signals report later changes only, so both handlers are run once here for the present
    // situation. The model goes first because setMode ends in updateButtons, which reads it.
    updateDeviceModel();
    onDeviceStateChanged();
}

// The model counts its placeholder for a new preset in rowCount but not in rows(). With 4 stored
// presets and the placeholder shown, 5 > 4 gives true.
bool OrvDevicePresetLibraryWidget::deviceModelHasNewRow() const
{
    return m_deviceModel && m_deviceModel->rowCount() > m_deviceModel->rows().size();
}

// Puts the mapped device's preset list into the upper table. It runs from setDevice and whenever
// the mapping changes; if the model is the same, it returns early and so keeps the selection and
// connections.
void OrvDevicePresetLibraryWidget::updateDeviceModel()
{
    Pxl::UserPresetListModel *wanted = m_mapped ? m_mapped->userPresetListModel() : nullptr;
    if (wanted == m_deviceModel)
        return;
    // Also removes the lambdas connected below, since they have this widget as context. Otherwise
    // returning to an earlier model would make its messages appear twice.
    if (m_deviceModel)
        disconnect(m_deviceModel, nullptr, this, nullptr);
    // setModel creates a new selection model but does not delete the old one, so it is released
    // here. deleteLater keeps it valid until control is back in the event loop.
    if (QItemSelectionModel *old = m_tableDevice->selectionModel())
        old->deleteLater();
    m_deviceModel = wanted;
    if (wanted)
        wanted->setDecorations(presetTableDecorations());
    m_tableDevice->setModel(wanted);
    if (!wanted) {
        // The former model's finishedSending is no longer connected, so nothing else would stop an
        // animation it had started.
        m_deviceBusy->setBusy(false);
        updateButtons();
        return;
    }
    connect(m_tableDevice->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &OrvDevicePresetLibraryWidget::updateButtons);
    // A model reset clears the selection without emitting selectionChanged, so the buttons would
    // otherwise keep their former state.
    connect(wanted, &QAbstractItemModel::modelReset, this, &OrvDevicePresetLibraryWidget::updateButtons);
    Pxa::Device *live = m_mapped ? m_mapped->device() : nullptr;
    // Copying from this table is turned off only for a live device that isOldZorFirmware reports;
    // with no live device it stays on.
    m_tableDevice->setCopyEnabled(!(live && Pxl::isOldZorFirmware(live->deviceData())));
    m_deviceNameValidator->setPresetListSyncer(live ? live->presetListSyncer : nullptr);
    connect(wanted, &Pxl::UserPresetListModel::startedSending, this, [this](const QString &text) {
        m_deviceBusy->setExplanation(text);
        m_deviceBusy->setBusy(true);
    });
    connect(wanted, &Pxl::UserPresetListModel::finishedSending, this, [this] { m_deviceBusy->setBusy(false); });
    connect(wanted, &Pxl::UserPresetListModel::failedSending, this, [this](const QString &reason) {
        m_deviceBusy->setBusy(false);
        PxaGui::Prompter::instance().message(this, QMessageBox::Critical, tr("Preset Upload Failed"),
                                             tr("<h3>Failed to upload presets to device:</h3> %1")
                                                 .arg(reason.toHtmlEscaped()),
                                             QMessageBox::Ok, QMessageBox::Ok, Qt::RichText);
    });
    connect(wanted, &Pxl::UserPresetListModel::presetRenameRequested, this,
            &OrvDevicePresetLibraryWidget::onDeviceRenameRequested);
    presetLibraryStretchFirst(m_tableDevice);
    // A transfer may have begun before this widget connected, and its startedSending was then
    // missed. Text in progressText means one is running, so the animation starts at once.
    m_deviceBusy->setExplanation(wanted->progressText());
    m_deviceBusy->setBusy(!wanted->progressText().isEmpty());
    updateButtons();
}

// Translates the mapped device's state into a mode. States not listed leave the mode as it was.
void OrvDevicePresetLibraryWidget::onDeviceStateChanged()
{
    if (!m_mapped) {
        setMode(3);
        return;
    }
    switch (m_mapped->state()) {
    case Pxl::Orv::Unmapped:
        setMode(3);
        break;
    case Pxl::Orv::ReadyToSync:
    case Pxl::Orv::InSync:
    {
        // A device without user presets has nothing inconsistent: only
        // lists that differ between components make mode 2.
        const Pxa::PresetListSyncer *syncer = m_mapped->presetListSyncer();
        setMode(syncer && syncer->presetList().isConsistent() ? 0 : 2);
        break;
    }
    // In these states the list stays visible but cannot be used.
    case Pxl::Orv::Offline:
    case Pxl::Orv::Inconsistent:
    case Pxl::Orv::FetchingState:
    case Pxl::Orv::Syncing:
    case Pxl::Orv::SyncLost:
        setMode(1);
        break;
    default:
        break;
    }
}

// Mode 0 allows everything, 1 shows the device group disabled, 2 shows the alert with the table
// and the new-preset button disabled, and 3 hides the device group and the transfer buttons.
void OrvDevicePresetLibraryWidget::setMode(int mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    m_groupDevice->setVisible(mode != 3);
    m_groupDevice->setEnabled(mode != 1);
    // Mode 2 disables the two controls rather than the group, because the repair link sits in the
    // same group and must stay clickable. Modes 1 and 3 leave them alone, as the group is then
    // disabled or hidden as a whole.
    if (mode == 0 || mode == 2) {
        m_newPresetDeviceButton->setEnabled(mode == 0);
        m_tableDevice->setEnabled(mode == 0);
    }
    m_buttonUpload->setVisible(mode != 3);
    m_buttonDownload->setVisible(mode != 3);
    m_devErrorLabel->setVisible(mode == 2);
    m_spacer->changeSize(0, mode == 2 ? PxaGui::UiScaler::px(3) : 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    // changeSize does not tell the layout about the new size, so the layout has to be invalidated
    // for it to take effect.
    m_groupDevice->layout()->invalidate();
    updateButtons();
}

// Each transfer needs mode 0, a selection in its source table and no unfinished new row there. For
// example, two local rows selected in mode 2 leave both buttons disabled.
void OrvDevicePresetLibraryWidget::updateButtons()
{
    if (!m_deviceModel) {
        m_buttonUpload->setEnabled(false);
        m_buttonDownload->setEnabled(false);
        return;
    }
    const bool deviceSelected = m_tableDevice->selectionModel() && m_tableDevice->selectionModel()->hasSelection();
    const bool localSelected = m_tableLocal->selectionModel() && m_tableLocal->selectionModel()->hasSelection();
    m_buttonDownload->setEnabled(m_mode == 0 && deviceSelected && !deviceModelHasNewRow());
    m_buttonUpload->setEnabled(m_mode == 0 && localSelected && m_localModel && !m_localModel->isNewPresetShown());
}

// Offers the selected rows to the device's model as if they had been dropped there, and sends them
// one by one if it declines.
void OrvDevicePresetLibraryWidget::upload()
{
    if (!m_deviceModel || !m_localModel)
        return;
    const QModelIndexList rows = m_tableLocal->selectionModel()->selectedRows();
    // The caller owns what mimeData returns, so the unique_ptr frees it on both paths.
    std::unique_ptr<QMimeData> data(m_localModel->mimeData(rows));
    // Row and column -1 with an invalid parent mean the list as a whole, not a position in it.
    if (data && m_deviceModel->dropMimeData(data.get(), Qt::CopyAction, -1, -1, QModelIndex()))
        return;
    QList<Pxl::PresetObject *> presets;
    // A row without a preset object gives null here; uploadLocalPresets filters those out.
    for (const QModelIndex &row : rows)
        presets.append(qobject_cast<Pxl::PresetObject *>(
            row.data(Pxl::LocalPresetLibraryModel::ObjectRole).value<QObject *>()));
    uploadLocalPresets(presets);
}

void OrvDevicePresetLibraryWidget::uploadLocalPresets(const QList<Pxl::PresetObject *> &local)
{
    // The device's list takes local presets one by one, each a copy.
    QList<QPointer<Pxl::PresetObject>> presets;
    // The list holds QPointers because the uploads outlast this call, and a preset may be deleted
    // while it waits its turn.
    for (Pxl::PresetObject *preset : local) {
        if (preset && preset->preset())
            presets.append(preset);
    }
    // Returns before the animation starts, since with nothing to send no request would come back
    // to stop it.
    if (presets.isEmpty())
        return;
    m_deviceBusy->setExplanation(tr("Uploading Presets..."));
    m_deviceBusy->setBusy(true);
    uploadNext(presets);
}

// Only drops of local presets in mode 0 are handled here; everything else goes on to the table
// untouched.
bool OrvDevicePresetLibraryWidget::eventFilter(QObject *watched, QEvent *event)
{
    // Local presets dropped onto the device's table go the way "Upload"
    // sends them: the device's list model leaves them to this library.
    if (watched == m_tableDevice->viewport() && event->type() == QEvent::Drop && m_mode == 0 && m_deviceModel) {
        auto *drop = static_cast<QDropEvent *>(event);
        // The cast gives null for any other kind of mime data, such as a drag from another
        // program.
        const auto *local = qobject_cast<const Pxl::LocalUserPresetMimeData *>(drop->mimeData());
        if (local && local->isLocal()
            && m_deviceModel->canDropMimeData(local, Qt::CopyAction, -1, -1, QModelIndex())) {
            uploadLocalPresets(local->presetObjects());
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            // The table still ends its drag state; its model takes nothing.
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Sends the first preset and calls itself with the rest once that request finishes, so one request
// is under way at a time. With three presets, the handlers carry lists of two, one and none; the
// empty list ends the animation.
void OrvDevicePresetLibraryWidget::uploadNext(QList<QPointer<Pxl::PresetObject>> presets)
{
    // Skips presets that were deleted or lost their content since they were queued.
    while (!presets.isEmpty() && (!presets.first() || !presets.first()->preset()))
        presets.removeFirst();
    // The device may have lost its model between two requests; the remaining presets are then
    // dropped without a message.
    if (presets.isEmpty() || !m_deviceModel) {
        m_deviceBusy->setBusy(false);
        return;
    }
    Pxl::PresetObject *preset = presets.takeFirst();
    Pxa::AbstractRequest *request = nullptr;
    QString failure;
    // Submitting can fail by exception or by returning null. Both end in the same message, with a
    // general text when there is no exception text.
    try {
        request = m_deviceModel->submitLocalPreset(*preset->preset());
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    // Captures only this widget, so the copy held by the failed handler stays usable after this
    // function has returned.
    const auto report = [this](const QString &reason) {
        m_deviceBusy->setBusy(false);
        PxaGui::Prompter::instance().message(this, QMessageBox::Critical, tr("Preset Upload Failed"),
                                             tr("<h3>Failed to upload presets to device:</h3> %1")
                                                 .arg(reason.toHtmlEscaped()),
                                             QMessageBox::Ok, QMessageBox::Ok, Qt::RichText);
    };
    // A failure ends the whole queue: uploadNext is not called again, so the presets after this
    // one are not sent.
    if (!request) {
        report(failure.isEmpty() ? tr("The preset could not be sent.") : failure);
        return;
    }
    connect(request, &Pxa::AbstractRequest::finished, this, [this, presets] { uploadNext(presets); });
    connect(request, &Pxa::AbstractRequest::failed, this, [report](Pxa::AbstractRequest::FailureReason reason) {
        report(Pxa::AbstractRequest::failureReasonText(reason));
    });
}

// The reverse of upload, but with no fallback: the local model either takes the data or nothing
// happens. Progress and errors come back through the signals connected in setupLibraries.
void OrvDevicePresetLibraryWidget::download()
{
    if (!m_deviceModel || !m_localModel)
        return;
    std::unique_ptr<QMimeData> data(m_deviceModel->mimeData(m_tableDevice->selectionModel()->selectedRows()));
    if (data)
        m_localModel->dropMimeData(data.get(), Qt::CopyAction, -1, -1, QModelIndex());
}

// Opens an editor on a placeholder row. The preset comes from what the user enters; closing the
// editor withdraws a row that is still a placeholder.
void OrvDevicePresetLibraryWidget::newLocalPreset()
{
    if (!m_localModel)
        return;
    const QModelIndex index = m_localModel->beginNewPreset();
    // Clears the preset that an earlier rename left in the validator, so the new name is not
    // checked as if it belonged to that preset.
    if (m_localNameValidator)
        m_localNameValidator->setPreset(nullptr);
    if (!index.isValid())
        return;
    m_tableLocal->setCurrentIndex(index);
    m_tableLocal->edit(index);
    updateButtons();
}

// Works like newLocalPreset, on the device's model. An invalid index means that no row was begun,
// so there is nothing to edit.
void OrvDevicePresetLibraryWidget::newDevicePreset()
{
    if (!m_deviceModel)
        return;
    const QModelIndex index = m_deviceModel->beginNewPreset();
    if (!index.isValid())
        return;
    m_tableDevice->setCurrentIndex(index);
    m_tableDevice->edit(index);
    updateButtons();
}

void OrvDevicePresetLibraryWidget::onLocalRenameRequested(const Pxl::PresetObject *preset)
{
    const int row = m_localModel->rowOfPreset(preset);
    if (row < 0)
        return;
    // The validator must know which preset is being renamed before the editor opens. The cast is
    // needed only because setPreset takes a non-const pointer.
    if (m_localNameValidator)
        m_localNameValidator->setPreset(const_cast<Pxl::PresetObject *>(preset));
    const QModelIndex index = m_localModel->index(row, 0);
    m_tableLocal->setCurrentIndex(index);
    m_tableLocal->edit(index);
}

void OrvDevicePresetLibraryWidget::onDeviceRenameRequested(const Pxa::PresetInfoList::Index &presetIndex)
{
    if (!m_deviceModel)
        return;
    const int row = m_deviceModel->rowOf(presetIndex);
    // Only stored presets can be renamed. With 4 of them, row 3 is edited, while row 4, past the
    // end or the new-preset placeholder, is refused.
    if (row >= m_deviceModel->rows().size())
        return;
    const QModelIndex index = m_deviceModel->index(row, 0);
    m_tableDevice->setCurrentIndex(index);
    m_tableDevice->edit(index);
}
