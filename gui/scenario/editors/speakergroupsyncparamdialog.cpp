/*
 * Shows the group's members in a table and copies the chosen member's value to the whole group
 * when confirmed. The table model decides which rows have a value, the selection drives the OK
 * button, and accept reads the raw value back from the model and writes it to the group. The group
 * is held weakly, so it may disappear while the dialog is open.
 */
#include "scenario/editors/speakergroupsyncparamdialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "common/views/rowwisehoverdelegatedecorator.h"
#include "common/views/rowwisehovertableview.h"
#include "scenario/editors/speakergroupsyncparammodel.h"

SpeakerGroupSyncParamDialog::SpeakerGroupSyncParamDialog(Pxl::SpeakerGroupObject *group, const QString &parameter,
                                                         QWidget *parent)
    : QDialog(parent)
    , m_parameter(parameter)
    , m_group(group)
{
    setObjectName(QStringLiteral("SpeakerGroupSyncParamDialog"));
    resize(400, 300);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    auto *label = new QLabel(tr("Select one speaker from which parameter are synced to the others..."), this);
    label->setObjectName(QStringLiteral("label"));
    layout->addWidget(label);
    m_table = new RowWiseHoverTableView(this);
    m_table->setObjectName(QStringLiteral("deviceTable"));
    // One selected row at most, because only a single member can be the source.
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->setVisible(false);
    m_table->setProperty("hasHeader", QStringLiteral("true"));
    layout->addWidget(m_table);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_buttons->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &SpeakerGroupSyncParamDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    m_model = new SpeakerGroupSyncParamModel(group, parameter, this);
    m_table->setModel(m_model);
    // The decorator wraps a plain styled delegate, which has the table as its parent.
    m_table->setItemDelegate(new PxaGui::RowWiseHoverDelegateDecorator(new QStyledItemDelegate(m_table), m_table));
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Must follow the call for all sections, which would otherwise set column 0 back to fitting
    // its contents.
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionsClickable(false);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    const QString name = Pxl::SpeakerGroupObject::syncAspectName(parameter);
    setWindowTitle(tr("Sync %1 in Speaker Group...").arg(name));
    m_buttons->button(QDialogButtonBox::Ok)->setText(tr("Sync %1 in Group").arg(name));
    // The view gets its selection model for these rows from setModel, so connecting any earlier
    // would listen to the wrong object.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SpeakerGroupSyncParamDialog::updateOkButton);
    // The rows follow the group's members; a reset drops the selection.
    connect(m_model, &QAbstractItemModel::modelReset, this, &SpeakerGroupSyncParamDialog::updateOkButton);
    // Nothing is selected yet, so OK starts out disabled.
    updateOkButton();
}

int SpeakerGroupSyncParamDialog::selectedRow() const
{
    // selectedRows lists only fully selected rows, which the SelectRows behaviour guarantees for a
    // pick; -1 stands for no selection.
    const QModelIndexList rows = m_table->selectionModel()->selectedRows(0);
    return rows.isEmpty() ? -1 : rows.first().row();
}

void SpeakerGroupSyncParamDialog::updateOkButton()
{
    const int row = selectedRow();
    // Row -1 is ruled out first; the value is then checked anew, not remembered from when the row
    // was selected.
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(row >= 0 && m_model->hasValue(row));
}

// Repeats the button's check, because this slot can also be called directly and the group may have
// gone meanwhile. The dialog closes as accepted even when nothing was written.
void SpeakerGroupSyncParamDialog::accept()
{
    const int row = selectedRow();
    // An invalid value written to the group would clear the setting on
    // every member.
    if (m_group && row >= 0 && m_model->hasValue(row)) {
        // Qt::UserRole yields the value itself, not the text shown. For the parameter "in.gain" it
        // is written under "calc.in.gain".
        const QVariant value = m_model->index(row, 0).data(Qt::UserRole);
        if (value.isValid())
            m_group->setValue(QStringLiteral("calc.") + m_parameter, value);
    }
    QDialog::accept();
}
