/*
 * Presents the conflicting values of a custom controller's devices in a table and starts a sync
 * from the device the user picks. The model holds the choice, the radio button column changes it,
 * and accept() reads it back and passes it to the controller.
 */
#include "cuscon/conflicts/cusconresolveconflictdialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "common/views/radiobuttondelegate.h"
#include "common/views/readonlydelegate.h"
#include "cuscon/conflicts/cusconresolveconflictmodel.h"
#include "pxa/deviceinterface/device.h"
#include "pxl/cuscon/devicesyncer.h"

// The table must exist before the model is set, and the model before the delegates and header
// modes, which depend on its columns.
CusConResolveConflictDialog::CusConResolveConflictDialog(Pxl::Cus::DeviceSyncer *customController, QWidget *parent)
    : QDialog(parent), m_controller(customController)
{
    setupUi();
    m_model = new CusConResolveConflictModel(customController, this);
    m_table->setModel(m_model);
    m_table->setItemDelegate(new PxaGui::ReadOnlyDelegate(m_table));
    // A column delegate takes precedence over the view's general one, so the last column alone can
    // be operated. With three conflicting items there are five columns and the buttons sit in
    // column 4. The model's column count is fixed, so the number stays right.
    m_table->setItemDelegateForColumn(m_model->columnCount() - 1, new RadioButtonDelegate(m_table));
    QHeaderView *header = m_table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Must follow the call for all sections, which would otherwise overwrite the stretch mode of
    // the device column.
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionsClickable(false);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    setWindowTitle(tr("Conflict in \"%1\"...").arg(customController ? customController->displayName() : QString()));
    m_buttons->button(QDialogButtonBox::Ok)->setText(tr("Sync Selected Values to All Devices"));
}

void CusConResolveConflictDialog::setupUi()
{
    setObjectName(QStringLiteral("CusConResolveConflictDialog"));
    resize(638, 290);
    auto *layout = new QVBoxLayout(this);
    m_label = new QLabel(
        tr("To resolve the conflict, select one device from which parameters are synced to the others:"), this);
    m_label->setObjectName(QStringLiteral("label"));
    m_label->setWordWrap(true);
    layout->addWidget(m_label);

    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("deviceTable"));
    // The table has neither focus nor row selection, so the radio buttons are the one way to
    // choose a device.
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setProperty("hasHeader", true);
    m_table->horizontalHeader()->setVisible(true);
    m_table->horizontalHeader()->setCascadingSectionResizes(true);
    m_table->verticalHeader()->setVisible(false);
    m_table->verticalHeader()->setCascadingSectionResizes(true);
    m_table->verticalHeader()->setMinimumSectionSize(30);
    layout->addWidget(m_table);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_buttons->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &CusConResolveConflictDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &CusConResolveConflictDialog::reject);
    setWindowTitle(QStringLiteral("Dialog"));
}

// The sync is triggered before the base class closes the dialog. If the controller or the chosen
// device is gone, the dialog closes without a sync.
void CusConResolveConflictDialog::accept()
{
    Pxa::Device *source = m_model->selectedDevice();
    if (m_controller && source)
        m_controller->triggerInterDeviceSync(source);
    QDialog::accept();
}
