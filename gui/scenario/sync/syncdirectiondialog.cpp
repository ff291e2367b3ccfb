/*
 * Runs the shared part of a dialog in which the user decides, item by item, whether the scenario's
 * state or the device's wins. The constructor builds the widgets; a subclass then adds its rows
 * and calls finishSetUp, which subscribes to the mapped device and fills the grid for the first
 * time. After that, state changes drive the dialog: the controls are enabled or blocked, and
 * ReadyToSync also refills the rows. The decision leaves through applyChoices as a vector of
 * flags, read from the grid by accept or filled with one value by syncEverything. The mapped
 * device is held weakly, so it is tested before use.
 */
#include "scenario/sync/syncdirectiondialog.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "common/containers/extendedbusyanimation.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/prompt/prompter.h"
#include "common/utils/guiutils.h"
#include "pxa/deviceinterface/device.h"
#include "pxl/scenario/deviceobject.h"

namespace {

QPixmap syncDirectionPixmap(const char *name)
{
    return GlobalStyleParams::instance()->icon(QString::fromLatin1(name), true).pixmap(32, 32);
}

} // namespace

// Calls none of the pure virtual hooks, because the subclass part does not exist yet while this
// constructor runs; that work waits for finishSetUp. With simplePage the grid and its button row
// go onto the custom page of a stack, otherwise straight into the dialog.
SyncDirectionDialog::SyncDirectionDialog(Pxl::AbstractMappedDevice *mapped, bool simplePage, QWidget *parent)
    : QDialog(parent)
    , m_mapped(mapped)
    , m_rightArrow(GlobalStyleParams::instance()->icon(QStringLiteral("arrowright32"), true))
    , m_leftArrow(GlobalStyleParams::instance()->icon(QStringLiteral("leftarrow32"), true))
{
    setWindowTitle(tr("Choose Sync Direction..."));
    auto *layout = new QVBoxLayout(this);
    QWidget *gridHost = this;
    if (simplePage) {
        m_stack = new QStackedWidget(this);
        m_stack->setObjectName(QStringLiteral("stack"));
        m_simplePage = new QWidget(m_stack);
        m_simplePage->setObjectName(QStringLiteral("simplePage"));
        m_customPage = new QWidget(m_stack);
        m_customPage->setObjectName(QStringLiteral("customPage"));
        m_stack->addWidget(m_simplePage);
        m_stack->addWidget(m_customPage);
        auto *simple = new QVBoxLayout(m_simplePage);
        m_syncToButton = new QPushButton(GlobalStyleParams::instance()->icon(QStringLiteral("upload32")),
                                         tr("Sync to Device"), m_simplePage);
        m_syncToButton->setObjectName(QStringLiteral("syncToButton"));
        m_syncFromButton = new QPushButton(GlobalStyleParams::instance()->icon(QStringLiteral("download32")),
                                           tr("Sync from Device"), m_simplePage);
        m_syncFromButton->setObjectName(QStringLiteral("syncFromButton"));
        m_customButton = new QPushButton(tr("Custom..."), m_simplePage);
        m_customButton->setObjectName(QStringLiteral("customButton"));
        m_syncFromReasonLabel = new QLabel(m_simplePage);
        m_syncFromReasonLabel->setObjectName(QStringLiteral("syncFromReasonLabel"));
        m_syncFromReasonLabel->setTextFormat(Qt::PlainText);
        m_syncFromReasonLabel->setWordWrap(true);
        m_syncFromReasonLabel->hide();
        for (QPushButton *b : {m_syncToButton, m_syncFromButton, m_customButton}) {
            // Push buttons in a QDialog are auto-default, so Return on a focused one would press
            // it. Turning that off keeps a stray Return from starting a sync of all items.
            b->setAutoDefault(false);
            simple->addWidget(b);
            if (b == m_syncFromButton)
                simple->addWidget(m_syncFromReasonLabel);
        }
        layout->addWidget(m_stack);
        gridHost = m_customPage;
        connect(m_customButton, &QPushButton::clicked, this, [this] { m_stack->setCurrentWidget(m_customPage); });
        connect(m_syncFromButton, &QPushButton::clicked, this, [this] { syncEverything(true); });
        connect(m_syncToButton, &QPushButton::clicked, this, [this] { syncEverything(false); });
    }
    // A widget can have only one layout, so the dialog's own is reused when the grid sits directly
    // in it.
    auto *hostLayout = gridHost == this ? layout : new QVBoxLayout(gridHost);
    m_frame = new QFrame(gridHost);
    m_frame->setObjectName(QStringLiteral("directionSelectionFrame"));
    m_frame->setFrameShape(QFrame::StyledPanel);
    m_frame->setFrameShadow(QFrame::Raised);
    m_grid = new QGridLayout(m_frame);
    auto *orvIcon = new QLabel(m_frame);
    orvIcon->setObjectName(QStringLiteral("orvIcon"));
    orvIcon->setPixmap(syncDirectionPixmap("monitor32"));
    auto *orvTitle = new QLabel(tr("<b>ORV</b>"), m_frame);
    orvTitle->setObjectName(QStringLiteral("label_2"));
    m_devIcon = new QLabel(m_frame);
    m_devIcon->setObjectName(QStringLiteral("devIcon"));
    auto *devTitle = new QLabel(tr("<b>Device</b>"), m_frame);
    devTitle->setObjectName(QStringLiteral("label_3"));
    auto *orvHead = new QHBoxLayout;
    orvHead->addWidget(orvIcon);
    orvHead->addWidget(orvTitle);
    auto *devHead = new QHBoxLayout;
    devHead->addWidget(m_devIcon);
    devHead->addWidget(devTitle);
    m_grid->addLayout(orvHead, 0, 2);
    m_grid->addLayout(devHead, 0, 4);
    hostLayout->addWidget(m_frame);

    m_notReadyLabel = new QLabel(this);
    m_notReadyLabel->setObjectName(QStringLiteral("notReadyLabel"));
    m_notReadyLabel->setTextFormat(Qt::PlainText);
    m_notReadyLabel->setWordWrap(true);
    PxaGui::setBoolStyleProperty(m_notReadyLabel, "isAlert", true);
    m_notReadyLabel->hide();
    // Goes into the dialog's outer layout at the top, not into the grid's host, so the reason is
    // visible on the simple page and the custom page alike.
    layout->insertWidget(0, m_notReadyLabel);

    m_buttonRow = new QWidget(gridHost);
    auto *buttons = new QHBoxLayout(m_buttonRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch();
    m_okayButton = new QPushButton(GlobalStyleParams::instance()->icon(QStringLiteral("exchange32")),
                                   tr("Perform Sync"), m_buttonRow);
    m_okayButton->setObjectName(QStringLiteral("okayButton"));
    m_okayButton->setDefault(true);
    m_cancelButton = new QPushButton(tr("Cancel"), m_buttonRow);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    buttons->addWidget(m_okayButton);
    buttons->addWidget(m_cancelButton);
    hostLayout->addWidget(m_buttonRow);
    connect(m_okayButton, &QPushButton::clicked, this, &SyncDirectionDialog::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &SyncDirectionDialog::reject);

    m_busy = new ExtendedBusyAnimation(QStringLiteral("://styled-busy.gif"), this);
    m_busy->setExplanation(tr("Fetching State..."));
}

SyncDirectionDialog::~SyncDirectionDialog()
{
    // Rows are plain structs without a Qt parent, so they are freed here; the widgets and button
    // groups they point to belong to their Qt parents.
    qDeleteAll(m_ownedRows);
}

// Grid row 0 holds the column headings, so n starts at 1. The row is recorded here for ownership
// only: gridChoices reads m_rows, which the subclass must fill in item order.
SyncDirectionDialog::Row *SyncDirectionDialog::addRow(const QString &prefix, const QString &titleName,
                                                      const QString &title, int n, bool withGroup)
{
    auto *row = new Row;
    m_ownedRows.append(row);
    row->inSync = new QLabel(m_frame);
    row->inSync->setObjectName(prefix + QStringLiteral("InSyncLabel"));
    row->title = new QLabel(title, m_frame);
    row->title->setObjectName(titleName);
    row->fromOrv = new QRadioButton(m_frame);
    row->fromOrv->setObjectName(prefix + QStringLiteral("FromOrvButton"));
    row->arrow = new QLabel(m_frame);
    row->arrow->setObjectName(prefix + QStringLiteral("ArrowLabel"));
    row->fromDevice = new QRadioButton(m_frame);
    row->fromDevice->setObjectName(prefix + QStringLiteral("FromDeviceButton"));
    // The texts are names from the scenario and the device: never markup.
    row->fromOrv->setText(QString());
    m_grid->addWidget(row->inSync, n, 0);
    m_grid->addWidget(row->title, n, 1);
    m_grid->addWidget(row->fromOrv, n, 2);
    m_grid->addWidget(row->arrow, n, 3);
    m_grid->addWidget(row->fromDevice, n, 4);
    // All radio buttons share m_frame as parent, and Qt makes ungrouped radio buttons of one
    // parent mutually exclusive. A group per row keeps a choice in one row from clearing the
    // choice in another.
    if (withGroup) {
        row->group = new QButtonGroup(this);
        row->group->addButton(row->fromOrv);
        row->group->addButton(row->fromDevice);
        row->fromDevice->setChecked(true);
        // Switching sides toggles both buttons, so the slot runs twice per switch; the arrow is
        // derived from the current check state, which makes the repetition harmless.
        connect(row->group, QOverload<QAbstractButton *, bool>::of(&QButtonGroup::buttonToggled), this,
                [this, row](QAbstractButton *, bool) { updateSyncArrow(row); });
    }
    return row;
}

void SyncDirectionDialog::finishSetUp()
{
    if (m_mapped) {
        connect(m_mapped, &Pxl::AbstractMappedDevice::stateChanged, this, &SyncDirectionDialog::onStateChanged);
        // The weak pointer is already null when this runs, so the lambda only shows a message and
        // leaves the object alone.
        connect(m_mapped, &QObject::destroyed, this, [this] {
            showNotReady(tr("The device is no longer mapped to this object: nothing can be synchronised."));
        });
    }
    showDeviceState();
    updateControls();
}

// Choices made in the grid do not survive a return to ReadyToSync if the subclass refills its rows
// with fillRow, which goes back to the device side.
void SyncDirectionDialog::onStateChanged(Pxl::Orv::SyncState state)
{
    updateControls();
    if (state == Pxl::Orv::ReadyToSync)
        showDeviceState();
}

void SyncDirectionDialog::fillRow(Row *row, bool inSync, const QString &orvText, const QString &deviceText)
{
    // Set before the buttons are touched, because checking one below can call updateSyncArrow,
    // which reads this flag. If the device side was already checked no signal is sent, and the
    // arrow stays as it was until updateSyncArrow is called.
    row->differs = !inSync;
    row->inSync->setPixmap(syncDirectionPixmap(inSync ? "check32" : "exchange32"));
    row->fromOrv->setEnabled(!inSync);
    row->fromDevice->setEnabled(!inSync);
    row->fromOrv->setText(orvText);
    row->fromDevice->setText(deviceText);
    if (row->group) {
        // The default choice again: the device side.
        row->group->setExclusive(true);
        row->fromDevice->setChecked(true);
    }
}

// Must come after fillRow, which would enable the device side and select it again. Checking the
// scenario button unchecks the other through the row's group, and that toggle also redraws the
// arrow.
void SyncDirectionDialog::chooseScenarioSide(Row *row)
{
    row->fromDevice->setEnabled(false);
    row->fromOrv->setChecked(true);
}

void SyncDirectionDialog::updateSyncArrow(Row *row)
{
    if (!row->differs) {
        row->arrow->clear();
        return;
    }
    const bool toDevice = row->fromOrv->isChecked();
    const QIcon &icon = toDevice ? m_rightArrow : m_leftArrow;
    // A style without the arrow icons still shows the direction.
    if (icon.isNull())
        row->arrow->setText(toDevice ? QStringLiteral("\u2192") : QStringLiteral("\u2190"));
    else
        row->arrow->setPixmap(icon.pixmap(32, 32));
}

void SyncDirectionDialog::updateControls()
{
    // Once the mapping is gone, returning here keeps the message from showNotReady on screen;
    // reportUnsyncable would otherwise hide it.
    if (!m_mapped)
        return;
    const Pxl::Orv::SyncState state = m_mapped->state();
    if (reportUnsyncable(state))
        return;
    const bool ready = state == Pxl::Orv::ReadyToSync;
    // InSync also enables Perform Sync, although the grid is disabled then: accept applies nothing
    // in that state and just closes the dialog.
    m_okayButton->setEnabled(ready || state == Pxl::Orv::InSync);
    m_frame->setEnabled(ready);
    if (m_syncToButton) {
        m_syncToButton->setEnabled(ready);
        // The refusal is asked for only in ReadyToSync. In other states the text is empty, so the
        // button is disabled without a reason line under it.
        const QString refusal = ready ? syncFromRefusal() : QString();
        m_syncFromButton->setEnabled(ready && refusal.isEmpty());
        m_syncFromButton->setToolTip(refusal);
        m_syncFromReasonLabel->setText(refusal);
        m_syncFromReasonLabel->setVisible(!refusal.isEmpty());
    }
    m_busy->setBusy(state == Pxl::Orv::FetchingState);
}

bool SyncDirectionDialog::reportUnsyncable(Pxl::Orv::SyncState state)
{
    if (state == Pxl::Orv::Unmapped) {
        showNotReady(tr("The device was detached from this object: nothing can be synchronised."));
        return true;
    }
    if (state == Pxl::Orv::Inconsistent) {
        showNotReady(tr("The device no longer matches this object (inconsistent): nothing can be synchronised."));
        return true;
    }
    // Reached for the remaining states, so a notice from an earlier Unmapped or Inconsistent state
    // disappears once the device can be used again.
    m_notReadyLabel->hide();
    return false;
}

// Cancel is left enabled so the user can still close the dialog. Nothing is re-enabled here; that
// happens in updateControls after a later state change.
void SyncDirectionDialog::showNotReady(const QString &reason)
{
    m_okayButton->setEnabled(false);
    m_frame->setEnabled(false);
    if (m_syncToButton) {
        m_syncToButton->setEnabled(false);
        m_syncFromButton->setEnabled(false);
    }
    m_busy->setBusy(false);
    m_notReadyLabel->setText(reason);
    m_notReadyLabel->show();
}

QVector<bool> SyncDirectionDialog::gridChoices() const
{
    QVector<bool> choices;
    for (const Row *row : m_rows)
        choices.append(!row->fromOrv->isChecked());
    return choices;
}

void SyncDirectionDialog::accept()
{
    // The state is read again at the moment of the click, since it may have changed since the
    // controls were last updated. In any other state the dialog closes as accepted without
    // applying anything.
    if (m_mapped && m_mapped->state() == Pxl::Orv::ReadyToSync) {
        // A declined question leaves the dialog open with the choices intact.
        if (!applyChoices(gridChoices()))
            return;
    }
    QDialog::accept();
}

void SyncDirectionDialog::syncEverything(bool fromDevice)
{
    if (m_mapped && m_mapped->state() == Pxl::Orv::ReadyToSync) {
        if (!fromDevice && !deviceAudioUsable()) {
            // The device's audio settings could not be read: nobody has seen
            // what is about to be overwritten.
            Pxa::Device *device = m_mapped->device();
            const QString name = device ? device->displayName() : QString();
            // The message is shown as rich text, so the device name is escaped; a name such as
            // A<b> then appears literally instead of being read as markup.
            const QString text = tr("<p>The audio settings of \"%1\" could not be read.</p>"
                                    "<p>Overwrite them with the settings of this scenario?</p>")
                                     .arg(name.toHtmlEscaped());
            if (PxaGui::Prompter::instance().message(this, QMessageBox::Question, tr("Sync to Device"), text,
                                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
                                                     Qt::RichText)
                != QMessageBox::Yes)
                return;
        }
        // Ignores the grid and gives each item the same direction: with three items and fromDevice
        // false, the vector is {false, false, false}.
        if (!applyChoices(QVector<bool>(itemCount(), fromDevice)))
            return;
    }
    // Calls the base class directly, because this class's accept would apply the grid's choices on
    // top of the ones just applied.
    QDialog::accept();
}
