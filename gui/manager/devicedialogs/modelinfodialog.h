#pragma once

#include <QDialog>
#include <QPointer>

class QDialogButtonBox;
class QTableView;
class ModelInfoTableModel;

namespace Pxa {
class Device;
}

// Edits the model id, model name and numeric vendor serial of each component
// of a device and writes every edited model information entry back.
class ModelInfoDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ModelInfoDialog(Pxa::Device *device, QWidget *parent = nullptr);
    ~ModelInfoDialog() override;

    // Sends the edited entries; the dialog closes when all are done or at the
    // first failure.
    void accept() override;

private:
    void updateOkButton();
    void setWaitCursor(bool on);

    QPointer<Pxa::Device> m_device;
    ModelInfoTableModel *m_model = nullptr;
    QTableView *m_modelInfoTable = nullptr;
    QDialogButtonBox *m_buttonBox = nullptr;
    int m_pendingRequests = 0;
    bool m_failed = false;
    bool m_waitCursor = false;
};
