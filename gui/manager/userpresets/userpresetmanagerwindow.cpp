#include "manager/userpresets/userpresetmanagerwindow.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/containers/extendedbusyanimation.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/views/fancytabledelegate.h"
#include "common/views/styleduserpresetdecorations.h"
#include "common/views/userpresettableview.h"
#include "common/views/validatingdelegate.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/devices/presetlistsyncer.h"
#include "pxl/libraries/userpresetlistmodel.h"
#include "pxl/registry/devicecapabilities.h"
#include "pxl/sync/syncmanagerbase.h"
#include "pxl/userpresets/userpresetnames.h"

UserPresetManagerWindow::UserPresetManagerWindow(Pxl::SyncManagerBase *syncManager, Pxl::UserPresetListModel *model,
                                                 QWidget *parent)
    : QDialog(parent),
      m_syncManager(syncManager),
      m_syncer(syncManager ? syncManager->presetListSyncer() : nullptr),
      m_model(model)
{
    m_busyAnimation = new ExtendedBusyAnimation(QStringLiteral("://styled-busy.gif"), this);
    m_nameValidator = new Pxl::UserPresetNameValidator(this);
    setUpForm();
    m_newPresetButton->setIcon(GlobalStyleParams::instance()->icon(QStringLiteral("plus32"), false, QString()));

    // The list's icons, colours and cell sizes come from the application style.
    static const auto decorations = std::make_shared<const PxaGui::StyledUserPresetListDecorations>();
    if (model)
        model->setDecorations(decorations);
    m_userPresetTable->setModel(model);
    m_userPresetTable->setCopyEnabled(model && model->canCopyPresets());
    m_nameValidator->setPresetListSyncer(m_syncer);

    m_userPresetTable->setItemDelegate(new PxaGui::FancyTableDelegate(m_userPresetTable));
    m_nameDelegate = new ValidatingDelegate(m_nameValidator, m_userPresetTable);
    m_userPresetTable->setItemDelegateForColumn(Pxl::UserPresetListModel::NameColumn, m_nameDelegate);

    QHeaderView *header = m_userPresetTable->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(Pxl::UserPresetListModel::NameColumn, QHeaderView::Stretch);

    Pxa::Device *device = m_syncer ? m_syncer->device() : nullptr;
    // Only devices whose user presets build on a base preset show that preset.
    if (m_syncer && Pxl::userPresetKind(m_syncer->deviceData()) != 1)
        m_userPresetTable->hideColumn(Pxl::UserPresetListModel::BaseColumn);

    if (device)
        connect(device, &Pxa::Device::deviceDataChanged, this, &UserPresetManagerWindow::updateTitle);
    if (syncManager)
        connect(syncManager, &Pxl::AbstractSyncManager::linkStateChanged, this,
                &UserPresetManagerWindow::updateLinkState);
    if (m_syncer)
        connect(m_syncer, &Pxa::PresetListSyncer::retrievedPresetList, this,
                &UserPresetManagerWindow::updateFreeSpace);
    if (model) {
        connect(model, &Pxl::UserPresetListModel::startedSending, this, [this](const QString &text) {
            m_busyAnimation->setExplanation(text);
            m_busyAnimation->setBusy(true);
        });
        connect(model, &Pxl::UserPresetListModel::finishedSending, this, [this] {
            m_statusLabel->hide();
            m_busyAnimation->setBusy(false);
        });
        connect(model, &Pxl::UserPresetListModel::failedSending, this, [this](const QString &report) {
            m_statusLabel->setText(report);
            m_statusLabel->show();
            m_busyAnimation->setBusy(false);
        });
        connect(model, &Pxl::UserPresetListModel::presetRenameRequested, this,
                [this](const Pxa::PresetInfoList::Index &index) {
                    if (m_model)
                        editName(m_model->index(m_model->rowOf(index), Pxl::UserPresetListModel::NameColumn));
                });
        // Leaving the name editor drops the new-preset row, whatever was typed.
        connect(m_nameDelegate, &QAbstractItemDelegate::closeEditor, model, &Pxl::UserPresetListModel::revert);
    }
    connect(m_newPresetButton, &QPushButton::clicked, this, [this] {
        if (m_model)
            editName(m_model->beginNewPreset());
    });
    connect(m_statusLabel, &QLabel::linkActivated, this, [this] {
        emit deviceDoctorRequested(m_syncManager ? m_syncManager->device() : nullptr);
    });

    m_statusLabel->hide();
    m_statusLabel->setProperty("isAlert", true);
    m_statusLabel->setTextFormat(Qt::RichText);
    updateTitle();
    updateFreeSpace();
    updateLinkState();
}

UserPresetManagerWindow::~UserPresetManagerWindow() = default;

Pxl::SyncManagerBase *UserPresetManagerWindow::syncManager() const
{
    return m_syncManager;
}

void UserPresetManagerWindow::setUpForm()
{
    setObjectName(QStringLiteral("UserPresetManagerWindow"));
    resize(465, 328);
    setWindowTitle(tr("Dialog"));

    m_verticalLayout = new QVBoxLayout(this);
    m_verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

    m_freeSpaceLabel = new QLabel(tr("<Free Space>"), this);
    m_freeSpaceLabel->setObjectName(QStringLiteral("freeSpaceLabel"));
    m_freeSpaceLabel->setTextFormat(Qt::PlainText);
    m_verticalLayout->addWidget(m_freeSpaceLabel);

    auto *tableLayout = new QVBoxLayout();
    tableLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    tableLayout->setSpacing(0);
    tableLayout->setContentsMargins(-1, -1, -1, 0);

    m_userPresetTable = new UserPresetTableView(this);
    m_userPresetTable->setObjectName(QStringLiteral("userPresetTable"));
    m_userPresetTable->setAcceptDrops(true);
    m_userPresetTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_userPresetTable->setDragEnabled(true);
    m_userPresetTable->setDragDropOverwriteMode(false);
    m_userPresetTable->setDragDropMode(QAbstractItemView::DragDrop);
    m_userPresetTable->setDefaultDropAction(Qt::MoveAction);
    m_userPresetTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_userPresetTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_userPresetTable->setShowGrid(false);
    m_userPresetTable->setCornerButtonEnabled(false);
    m_userPresetTable->setProperty("joinWithBelow", true);
    m_userPresetTable->horizontalHeader()->hide();
    m_userPresetTable->verticalHeader()->hide();
    m_userPresetTable->verticalHeader()->setMinimumSectionSize(23);
    m_userPresetTable->verticalHeader()->setDefaultSectionSize(30);
    tableLayout->addWidget(m_userPresetTable);

    m_newPresetButton = new QPushButton(tr("Save Current Device State to New Preset"), this);
    m_newPresetButton->setObjectName(QStringLiteral("newPresetButton"));
    m_newPresetButton->setProperty("joinWithAbove", true);
    // A click must not take the focus from an open name editor: losing it would
    // store the new preset under the name it holds.
    m_newPresetButton->setFocusPolicy(Qt::TabFocus);
    tableLayout->addWidget(m_newPresetButton);
    m_verticalLayout->addLayout(tableLayout);

    m_statusLabel = new QLabel(tr("<Status>"), this);
    m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
    m_statusLabel->setWordWrap(true);
    m_statusLabel->setTextFormat(Qt::RichText);
    m_statusLabel->setProperty("isAlert", true);
    m_statusLabel->hide();
    m_verticalLayout->addWidget(m_statusLabel);
}

void UserPresetManagerWindow::updateTitle()
{
    setWindowTitle(tr("User Presets on \"%1\"").arg(m_syncer ? m_syncer->deviceName() : QString()));
}

void UserPresetManagerWindow::updateFreeSpace()
{
    const int n = m_syncer ? m_syncer->presetList().announcedValue() : -1;
    // Until the device reports its space, storing is left to the device to refuse.
    m_newPresetButton->setEnabled(n != 0);
    if (n < 0) {
        m_freeSpaceLabel->hide();
        return;
    }
    m_freeSpaceLabel->setText(n == 0 ? tr("No space left on device")
                                     : tr("Space left for %n more preset(s)", "", n));
    m_freeSpaceLabel->show();
}

void UserPresetManagerWindow::updateLinkState()
{
    if (!m_syncManager || !m_syncer) {
        setEnabled(false);
        return;
    }
    switch (m_syncManager->categorySyncState(Pxl::AbstractSyncManager::PresetList)) {
    case Pxl::AbstractSyncManager::InSync: {
        setEnabled(true);
        const Pxa::PresetInfoList &list = m_syncer->presetList();
        if (list.componentCount() == 0 || !list.isConsistent()) {
            m_statusLabel->setText(
                tr("Preset list on device is inconsistent among components. <a href=\"#\">Repair</a>"));
            m_statusLabel->show();
            m_inconsistencyShown = true;
            m_newPresetButton->setEnabled(false);
            m_userPresetTable->setEnabled(false);
        } else {
            m_newPresetButton->setEnabled(true);
            m_userPresetTable->setEnabled(true);
            if (m_inconsistencyShown) {
                m_statusLabel->hide();
                m_inconsistencyShown = false;
            }
        }
        break;
    }
    case Pxl::AbstractSyncManager::Syncing:
        m_newPresetButton->setEnabled(false);
        m_userPresetTable->setEnabled(false);
        setEnabled(true);
        break;
    case Pxl::AbstractSyncManager::OutOfSync:
    case Pxl::AbstractSyncManager::Unreadable:
        setEnabled(false);
        break;
    }
}

void UserPresetManagerWindow::editName(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    m_userPresetTable->setCurrentIndex(index);
    m_userPresetTable->edit(index);
}
