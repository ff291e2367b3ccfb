#pragma once

#include <QDialog>
#include <QPointer>

class CusConResolveConflictModel;
class QDialogButtonBox;
class QLabel;
class QTableView;

namespace Pxl {
namespace Cus {
class DeviceSyncer;
}
} // namespace Pxl

// Shows the values on which the devices of a custom controller disagree and
// lets the user pick the device whose values are copied to all others.
class CusConResolveConflictDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CusConResolveConflictDialog(Pxl::Cus::DeviceSyncer *customController, QWidget *parent = nullptr);

    CusConResolveConflictModel *model() const { return m_model; }

public slots:
    // Copies the selected device's values to every other device, then closes.
    void accept() override;

private:
    void setupUi();

    QLabel *m_label = nullptr;
    QTableView *m_table = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
    QPointer<Pxl::Cus::DeviceSyncer> m_controller;
    CusConResolveConflictModel *m_model = nullptr;
};
