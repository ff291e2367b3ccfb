/*
 * Finds the measurements a project does not use and removes those left selected. exec() has the
 * working preset stored first, and only its success starts the scan, whose ids arrive in
 * showUnusedMeasurements(). That fills the list, and accept() turns the selected rows back into
 * ids. The rows shown and m_ids must stay in the same order, since the row number is the only link
 * between them.
 */
#include "designer/measurements/measurementcleanupdialog.h"

#include <QDialogButtonBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QStringListModel>
#include <QVBoxLayout>

#include <algorithm>

#include "common/containers/extendedbusyanimation.h"
#include "common/core/logcategories.h"
#include "common/tables/windowstylesheets.h"
#include "pxl/db/measurementlistmodel.h"
#include "pxl/designer/presetmanager.h"

MeasurementCleanUpDialog::MeasurementCleanUpDialog(PresetManager *presetManager, QWidget *parent)
    : QDialog(parent), m_presetManager(presetManager), m_names(new QStringListModel(this))
{
    setObjectName(QStringLiteral("MeasurementCleanUpDialog"));
    resize(328, 277);
    setWindowTitle(tr("Clean Up Project"));
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_label = new QLabel(tr("The following measurements are not in use within this project and can thus be "
                            "removed. Select to delete, unselect to keep:"),
                         this);
    m_label->setObjectName(QStringLiteral("label"));
    m_label->setWordWrap(true);
    m_listView = new QListView(this);
    m_listView->setObjectName(QStringLiteral("measurementListView"));
    // Items of a string list model are editable by default, so without this a double click would
    // let the user overwrite a name.
    m_listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_listView->setDropIndicatorShown(false);
    // Each click toggles one row without a modifier key, which suits a list that starts out fully
    // selected.
    m_listView->setSelectionMode(QAbstractItemView::MultiSelection);
    m_listView->setModel(m_names);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(m_label);
    layout->addWidget(m_listView);
    layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &MeasurementCleanUpDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &MeasurementCleanUpDialog::reject);

    // Kept out of the layout and created last, so that it stacks above the label, the list and the
    // buttons.
    m_busy = new ExtendedBusyAnimation(QStringLiteral("://resources/busy.gif"), this);
    m_busy->setObjectName(QStringLiteral("busyAnimation"));
    m_busy->setExplanation(tr("Preparing Project for Clean-up..."));
    m_busy->setAutoFillBackground(true);
    m_busy->setStyleSheet(PxaGui::WindowStyleSheets::overlay());
}

int MeasurementCleanUpDialog::exec()
{
    m_busy->setBusy(true);
    if (m_presetManager) {
        // Both callbacks may run after the dialog is gone, so they hold a guarded pointer and test
        // it before each use.
        QPointer<MeasurementCleanUpDialog> self(this);
        PresetManager *manager = m_presetManager;
        m_presetManager->saveWorkingPresetThen(
            [self, manager] {
                if (!self)
                    return;
                manager->findUnusedMeasurements([self](const QList<int> &ids) {
                    if (self)
                        self->showUnusedMeasurements(ids);
                });
            },
            [self] {
                // The working preset could not be stored, so the project cannot
                // be judged: close without removing anything.
                if (!self)
                    return;
                qCWarning(PxaGui::lcMeasurements) << "Clean-up cancelled: the working preset was not stored.";
                self->m_busy->setBusy(false);
                // Queued because this callback may run before QDialog::exec() below has started; a
                // direct reject() would then come too early and the dialog would still open.
                QMetaObject::invokeMethod(self.data(), &QDialog::reject, Qt::QueuedConnection);
            });
    }
    return QDialog::exec();
}

void MeasurementCleanUpDialog::showUnusedMeasurements(const QList<int> &ids)
{
    m_busy->setBusy(false);
    if (ids.isEmpty()) {
        // With no ids kept, accept() has nothing to remove and OK merely closes the dialog.
        m_ids.clear();
        m_names->setStringList({});
        m_label->setText(tr("There are no unused measurements in this project."));
        m_listView->hide();
        m_buttons->setStandardButtons(QDialogButtonBox::Ok);
        return;
    }
    m_ids = ids;
    const Pxl::MeasurementListModel *list = m_presetManager ? m_presetManager->measurementModel() : nullptr;
    QStringList names;
    // A row is added even when no name can be looked up, so that row n still stands for m_ids[n].
    for (int id : ids)
        names << (list ? list->nameOfId(id) : QString());
    m_names->setStringList(names);
    m_buttons->button(QDialogButtonBox::Ok)->setText(tr("Remove Selected Measurements"));
    // Must follow setStringList(), which resets the model and thereby clears the selection.
    m_listView->selectAll();
}

// Row numbers index m_ids, not the measurement list, so removing one entry does not shift the
// next. With ids 4, 9 and 12 and rows 0 and 2 selected, 4 and 12 are removed and 9 stays. Pressing
// OK before the scan has reported finds m_ids empty and removes nothing.
void MeasurementCleanUpDialog::accept()
{
    Pxl::MeasurementListModel *list = m_presetManager ? m_presetManager->measurementModel() : nullptr;
    if (list && !m_ids.isEmpty()) {
        QModelIndexList selected = m_listView->selectionModel()->selectedRows();
        std::sort(selected.begin(), selected.end());
        for (const QModelIndex &index : selected) {
            if (index.row() >= 0 && index.row() < m_ids.size())
                list->removeMeasurement(m_ids.at(index.row()));
        }
    }
    QDialog::accept();
}
