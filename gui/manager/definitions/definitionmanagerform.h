#pragma once

#include <QString>

class DescriptionFileManagerDelegate;
class QDialog;
class QPushButton;
class QTableView;

// The form both definition manager windows share: the table of installed
// definitions (no selection, row height 60, an uninstall button per row
// drawn by the delegate) joined to the install button below it.
struct DefinitionManagerForm
{
    QTableView *table = nullptr;
    QPushButton *installButton = nullptr;
    DescriptionFileManagerDelegate *delegate = nullptr;
};

DefinitionManagerForm buildDefinitionManagerForm(QDialog *window, const QString &tableName,
                                                 const QString &installText);
