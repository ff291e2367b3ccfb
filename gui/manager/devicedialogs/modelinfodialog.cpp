/*
 * Shows the model entries of a device in a table and sends the edited ones back, one request per
 * edited row. Edits collect in the table model; its dataChanged signal, like a change of the
 * device's online state, decides anew whether Ok is enabled. accept() starts the requests and
 * returns, and their finished and failed signals later count down m_pendingRequests or set
 * m_failed, and so close the dialog. The wait cursor spans that time.
 */
#include "manager/devicedialogs/modelinfodialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "common/prompt/prompter.h"
#include "manager/devicedialogs/modeliddelegate.h"
#include "manager/devicedialogs/modelinfotablemodel.h"
#include "manager/devicedialogs/vendorserialdelegate.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/request/submitdevicedatarequest.h"

ModelInfoDialog::ModelInfoDialog(Pxa::Device *device, QWidget *parent) : QDialog(parent), m_device(device)
{
    setObjectName(QStringLiteral("ModelInfoDialog"));
    resize(400, 300);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_modelInfoTable = new QTableView(this);
    m_modelInfoTable->setObjectName(QStringLiteral("modelInfoTable"));
    m_modelInfoTable->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_modelInfoTable);
    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(m_buttonBox);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &ModelInfoDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &ModelInfoDialog::reject);

    m_model = new ModelInfoTableModel(device, this);
    m_modelInfoTable->setModel(m_model);
    // The view does not take ownership of column delegates, so the dialog is their parent and
    // deletes them.
    m_modelInfoTable->setItemDelegateForColumn(ModelInfoTableModel::ModelIdColumn, new ModelIdDelegate(this));
    m_modelInfoTable->setItemDelegateForColumn(ModelInfoTableModel::VendorSerialColumn,
                                               new VendorSerialDelegate(this));
    m_modelInfoTable->resizeColumnsToContents();
    setWindowTitle(tr("Model Info for \"%1\"").arg(device ? device->displayName() : QString()));
    updateOkButton();
    if (device)
        connect(device, &Pxa::Device::onlineStateChanged, this, &ModelInfoDialog::updateOkButton);
    // setData() stores the edit before it emits this signal, so the first edit already enables Ok.
    connect(m_model, &QAbstractItemModel::dataChanged, this, &ModelInfoDialog::updateOkButton);
}

ModelInfoDialog::~ModelInfoDialog()
{
    // Closed while requests still ran: their ends no longer reach the dialog.
    setWaitCursor(false);
}

// Override cursors form a stack in QApplication, so each push needs exactly one pop. m_waitCursor
// keeps that balance: the destructor's call does nothing if the end of the requests has already
// restored the cursor.
void ModelInfoDialog::setWaitCursor(bool on)
{
    if (on == m_waitCursor)
        return;
    m_waitCursor = on;
    if (on)
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QApplication::restoreOverrideCursor();
}

void ModelInfoDialog::updateOkButton()
{
    m_buttonBox->button(QDialogButtonBox::Ok)
        ->setEnabled(m_device && m_device->isOnline() && m_model->hasPendingEntries());
}

void ModelInfoDialog::accept()
{
    if (!m_device || !m_model->hasPendingEntries())
        return;
    setWaitCursor(true);
    // Lets the wait cursor appear before the requests are created, while clicks and keys stay
    // queued.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const QString name = m_device->displayName();
    const QMap<int, QByteArray> entries = m_model->pendingEntries();
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        Pxa::AbstractRequest *request =
            m_device->createSubmitDeviceDataRequest(m_device->deviceData(), it.value(), true, quint8(it.key()));
        ++m_pendingRequests;
        connect(request, &Pxa::AbstractRequest::failed, this,
                [this, name](Pxa::AbstractRequest::FailureReason reason) {
                    if (m_failed)
                        return;
                    // Set before the message, so that requests ending from here on neither report
                    // again nor close the dialog.
                    m_failed = true;
                    setWaitCursor(false);
                    PxaGui::Prompter::critical(
                        this, tr("Error Setting Model Info"),
                        tr("Something went wrong while trying to assign new model data to \"%1\":\n%2")
                            .arg(name, Pxa::AbstractRequest::failureReasonText(reason)));
                    close();
                });
        connect(request, &Pxa::AbstractRequest::finished, this, [this] {
            if (m_failed)
                return;
            // With three edited rows the count falls from 3 to 0, and the third success closes the
            // dialog.
            if (--m_pendingRequests == 0) {
                setWaitCursor(false);
                close();
            }
        });
    }
}
