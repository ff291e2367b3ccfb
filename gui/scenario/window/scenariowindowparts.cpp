/*
 * Fills a ScenarioWindowParts with factories for bare dialogs and empty pages. A dialog factory
 * calls scenarioPartsDialog() first, may add content, and calls scenarioPartsButtons() last,
 * because the buttons are appended to the layout that the first helper installed. The factories
 * read the Context only when they are called. autoEqEditor and presetLibraryEditor stay unset,
 * which leaves their tabs out.
 */
#include "scenario/window/scenariowindowparts.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "pxl/mapping/systemconnecteddevicesmodel.h"

namespace {

QDialog *scenarioPartsDialog(QWidget *parent, const QString &objectName, const QString &title)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(title);
    // Constructing the layout with the dialog installs it, so dialog->layout() finds it later.
    auto *layout = new QVBoxLayout(dialog);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    return dialog;
}

// Needs a dialog that already has a layout. Close and Cancel both carry the reject role, so either
// one ends the dialog through reject().
void scenarioPartsButtons(QDialog *dialog, QDialogButtonBox::StandardButtons buttons)
{
    auto *box = new QDialogButtonBox(buttons, Qt::Horizontal, dialog);
    box->setObjectName(QStringLiteral("buttonBox"));
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    dialog->layout()->addWidget(box);
}

ScenarioWindowParts::Editor scenarioPartsPage(QWidget *parent, const QString &objectName)
{
    ScenarioWindowParts::Editor editor;
    auto *page = new QWidget(parent);
    page->setObjectName(objectName);
    editor.widget = page;
    // Both functions are set although they do nothing, because calling an empty std::function
    // throws. The EQ and FIR functions stay empty: the page has neither.
    editor.showObject = [](Pxl::AbstractPersistentObject *) {};
    editor.currentObject = []() -> Pxl::AbstractPersistentObject * { return nullptr; };
    return editor;
}

} // namespace

ScenarioWindowParts ScenarioWindowParts::placeholders()
{
    ScenarioWindowParts parts;
    parts.propertiesDialog = [](const Context &, QWidget *parent) {
        QDialog *dialog =
            scenarioPartsDialog(parent, QStringLiteral("ScenarioPropertiesDialog"), QObject::tr("Scenario Properties"));
        scenarioPartsButtons(dialog, QDialogButtonBox::Close);
        return dialog;
    };
    parts.addConnectedDevicesDialog = [](const Context &context, QWidget *parent) {
        QDialog *dialog = scenarioPartsDialog(parent, QStringLiteral("AddConnectedDevicesDialog"),
                                              QObject::tr("Add Connected Devices to Scenario"));
        auto *table = new QTableView(dialog);
        table->setObjectName(QStringLiteral("devicesTable"));
        table->setSelectionMode(QAbstractItemView::MultiSelection);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->verticalHeader()->hide();
        table->horizontalHeader()->setStretchLastSection(true);
        // Without a model the dialog still opens, with an empty table.
        Pxl::SystemConnectedDevicesModel *model = context.services ? context.services->connectedDevices : nullptr;
        if (model)
            table->setModel(model);
        dialog->layout()->addWidget(table);
        scenarioPartsButtons(dialog, QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        // Bound to accepted, so Cancel adds nothing. The model is captured as a plain pointer and
        // must outlive the dialog.
        QObject::connect(dialog, &QDialog::accepted, dialog, [table, model] {
            // A table that never got a model has no selection model either.
            if (!model || !table->selectionModel())
                return;
            // selectedRows() gives one index per row instead of one per cell, so a device is
            // passed once however many columns the table has.
            for (const QModelIndex &index : table->selectionModel()->selectedRows())
                model->addToScenario(index.row());
        });
        return dialog;
    };
    parts.addSpeakerSystemDialog = [](const Context &, QWidget *parent) {
        QDialog *dialog =
            scenarioPartsDialog(parent, QStringLiteral("AddSpeakerSystemDialog"), QObject::tr("Add Speaker System"));
        scenarioPartsButtons(dialog, QDialogButtonBox::Cancel);
        return dialog;
    };
    parts.scenarioEditor = [](const Context &, QWidget *parent) {
        return scenarioPartsPage(parent, QStringLiteral("scenarioEditor"));
    };
    parts.listenerObjectEditor = [](const Context &, QWidget *parent) {
        return scenarioPartsPage(parent, QStringLiteral("listenerObjectEditor"));
    };
    parts.deviceEditor = [](const Context &, QWidget *parent) {
        return scenarioPartsPage(parent, QStringLiteral("deviceEditor"));
    };
    return parts;
}
