/*
 * Lets the user pick found devices from a table and adds them to the scenario through the model.
 * The caller opens it with showForAdding, which selects the rows that can be added; the user may
 * change that selection before accept goes through it. The OK button follows the table's
 * selection, which is the only record of what was chosen.
 */
#include "scenario/editors/addconnecteddevicesdialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <exception>

#include "pxl/mapping/systemconnecteddevicesmodel.h"
#include "scenario/views/scenariologcategories.h"

AddConnectedDevicesDialog::AddConnectedDevicesDialog(Pxl::SystemConnectedDevicesModel *model, QWidget *parent)
    : QDialog(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("AddConnectedDevicesDialog"));
    resize(500, 300);
    setWindowTitle(tr("Add Connected Devices to Scenario"));
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_devicesTable = new QTableView(this);
    m_devicesTable->setObjectName(QStringLiteral("devicesTable"));
    // A click toggles one row and leaves the others selected, so the preselection can be trimmed
    // without a modifier key.
    m_devicesTable->setSelectionMode(QAbstractItemView::MultiSelection);
    m_devicesTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_devicesTable->setProperty("hasHeader", true);
    m_devicesTable->horizontalHeader()->setStretchLastSection(true);
    m_devicesTable->verticalHeader()->setVisible(false);
    layout->addWidget(m_devicesTable);
    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    m_buttonBox->button(QDialogButtonBox::Ok)->setText(tr("Add Selected Devices"));
    layout->addWidget(m_buttonBox);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Setting the model also creates the selection model, so the connection below has to come
    // after it.
    m_devicesTable->setModel(model);
    QHeaderView *header = m_devicesTable->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The call above sets the mode of every column, so the exception for the first must follow it.
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionsClickable(false);
    connect(m_devicesTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &AddConnectedDevicesDialog::updateOkButton);
    updateOkButton();
}

void AddConnectedDevicesDialog::showForAdding()
{
    showNormal();
    raise();
    QItemSelectionModel *selection = m_devicesTable->selectionModel();
    // Removes what was left from an earlier showing; otherwise rows that can no longer be added
    // could remain selected.
    selection->clearSelection();
    if (!m_model)
        return;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex index = m_model->index(row, 0);
        if (m_model->flags(index) & Qt::ItemIsEnabled)
            selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

void AddConnectedDevicesDialog::accept()
{
    if (m_model) {
        // Rows in the order the user selected them.
        QList<int> rows;
        for (const QModelIndex &index : m_devicesTable->selectionModel()->selection().indexes()) {
            // The selection yields one index per cell. In a table of three columns, row 4 comes up
            // three times and is entered once.
            if (!rows.contains(index.row()))
                rows.append(index.row());
        }
        for (int row : qAsConst(rows)) {
            try {
                m_model->addToScenario(row);
            } catch (const std::exception &error) {
                // A device that fails is only logged, and the loop goes on with the next row.
                qCWarning(lcScenarioEditors).noquote() << "Failed to add a found device:" << error.what();
            }
        }
    }
    // The dialog closes as accepted even if some devices could not be added.
    QDialog::accept();
}

void AddConnectedDevicesDialog::updateOkButton()
{
    m_buttonBox->button(QDialogButtonBox::Ok)->setEnabled(m_devicesTable->selectionModel()->hasSelection());
}
