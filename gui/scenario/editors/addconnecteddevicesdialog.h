#pragma once

#include <QDialog>
#include <QPointer>

class QDialogButtonBox;
class QTableView;

namespace Pxl {
class SystemConnectedDevicesModel;
}

// Adds devices found on the network to the scenario: a table of every found
// device in which the ones that can be added are chosen.
class AddConnectedDevicesDialog : public QDialog
{
    Q_OBJECT
public:
    // The model is not owned.
    explicit AddConnectedDevicesDialog(Pxl::SystemConnectedDevicesModel *model, QWidget *parent = nullptr);

    // Shows and raises the dialog, then selects exactly the devices that can
    // be added now.
    void showForAdding();
    // Adds the device of every selected row, in the order of selection.
    void accept() override;

    QTableView *devicesTable() const { return m_devicesTable; }

private:
    void updateOkButton();

    QPointer<Pxl::SystemConnectedDevicesModel> m_model;
    QTableView *m_devicesTable;
    QDialogButtonBox *m_buttonBox;
};
