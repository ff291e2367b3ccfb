/*
 * Lays out a table and an install button in the given window and returns them with the table's
 * delegate; the caller adds the model, connects the signals and sizes the columns.
 */
#include "manager/definitions/definitionmanagerform.h"

#include <QDialog>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "common/styleparams/globalstyleparams.h"
#include "common/views/descriptionfilemanagerdelegate.h"

DefinitionManagerForm buildDefinitionManagerForm(QDialog *window, const QString &tableName,
                                                 const QString &installText)
{
    DefinitionManagerForm form;
    // Constructing the layout on the window installs it there, so the window must not have a
    // layout yet.
    auto *layout = new QVBoxLayout(window);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);

    form.table = new QTableView(window);
    form.table->setObjectName(tableName);
    form.table->setSelectionMode(QAbstractItemView::NoSelection);
    form.table->setProperty("joinWithBelow", true);
    form.table->setProperty("hasHeader", true);
    form.table->horizontalHeader()->setDefaultSectionSize(120);
    form.table->horizontalHeader()->setHighlightSections(false);
    form.table->verticalHeader()->setVisible(false);
    form.table->verticalHeader()->setDefaultSectionSize(60);
    layout->addWidget(form.table);

    form.installButton = new QPushButton(installText, window);
    form.installButton->setObjectName(QStringLiteral("installButton"));
    form.installButton->setProperty("joinWithAbove", true);
    form.installButton->setIcon(GlobalStyleParams::instance()->icon(QStringLiteral("plus32")));
    layout->addWidget(form.installButton);

    // A view does not take ownership of its item delegate. The table is therefore made its parent,
    // which deletes it with the table.
    form.delegate = new DescriptionFileManagerDelegate(form.table);
    form.table->setItemDelegate(form.delegate);
    return form;
}
