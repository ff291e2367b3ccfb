/*
 * Sends a device a test command for the channel selected in a list, by hand or by a timed scan.
 * Both ways meet in the list's selection: the scan only selects the next row, and the selection
 * signal leads to testSelectedChannel, which sends the request. While m_request is set no further
 * test is sent and the dialog is disabled. Success restarts a running scan's interval, failure
 * stops the scan. Closing, hiding and destroying the dialog lead to endTest, which also forgets
 * the device.
 */
#include "scenario/sync/bsachanneltestdialog.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "common/containers/extendedbusyanimation.h"
#include "common/utils/guiutils.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/link/abstractdevicecommandfactory.h"
#include "pxa/request/simplecommandrequest.h"
#include "pxl/scenario/abstractmappeddevice.h"

namespace {

// The numbers are captured by value, so the builder does not depend on this function's parameters
// when the request calls it with a factory.
Pxa::SimpleCommandRequest *channelTestRequestFor(Pxa::Device *device, quint8 a, quint8 b)
{
    return new Pxa::SimpleCommandRequest(device, [a, b](Pxa::AbstractDeviceCommandFactory *factory) {
        return QList<Pxa::DeviceCommand>{factory->channelTest(a, b)};
    });
}

// The tiny addend offsets binary rounding: a product just below a whole number would otherwise be
// cut one millisecond short. 2.0 gives 2000, and the box's minimum of 0.1 gives 100.
int channelTestIntervalMs(double seconds)
{
    return static_cast<int>(std::trunc(seconds * 1000.0 + 1e-9));
}

} // namespace

BsaChannelTestDialog::BsaChannelTestDialog(QWidget *parent)
    : QDialog(parent)
    , m_channelList(new QListView(this))
    , m_errorLabel(new QLabel(tr("<Error Message>"), this))
    , m_autoScanButton(new QPushButton(tr("Auto Scan: Switch every"), this))
    , m_autoScanItvBox(new QDoubleSpinBox(this))
    , m_leaveButton(new QPushButton(tr("Leave Channel Test"), this))
    , m_busy(new ExtendedBusyAnimation(QStringLiteral("://styled-busy.gif"), this))
    , m_model(new Pxl::BsaChannelListModel(this))
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("BsaChannelTestDialog"));
    setWindowTitle(tr("Test Channels"));
    m_channelList->setObjectName(QStringLiteral("channelList"));
    m_errorLabel->setObjectName(QStringLiteral("errorLabel"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setProperty("isAlert", true);
    m_autoScanButton->setObjectName(QStringLiteral("autoScanButton"));
    m_autoScanButton->setCheckable(true);
    // Push buttons in a dialog are auto-default, so without this Enter could toggle the scan.
    m_autoScanButton->setAutoDefault(false);
    m_autoScanButton->setProperty("blockPos", QStringLiteral("left"));
    m_autoScanItvBox->setObjectName(QStringLiteral("autoScanItvBox"));
    m_autoScanItvBox->setDecimals(1);
    m_autoScanItvBox->setMinimum(0.1);
    m_autoScanItvBox->setValue(2.0);
    m_autoScanItvBox->setSuffix(QStringLiteral(" s"));
    m_autoScanItvBox->setProperty("blockPos", QStringLiteral("right"));
    m_leaveButton->setObjectName(QStringLiteral("leaveButton"));
    m_leaveButton->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_channelList);
    layout->addWidget(m_errorLabel);
    auto *scanRow = new QHBoxLayout;
    scanRow->setSpacing(0);
    scanRow->addWidget(m_autoScanButton);
    scanRow->addWidget(m_autoScanItvBox);
    layout->addLayout(scanRow);
    layout->addWidget(m_leaveButton);

    // Setting the model gives the view a new selection model, so this has to come before the
    // connection to selectionChanged below.
    m_channelList->setModel(m_model);
    m_errorLabel->hide();
    m_busy->setExplanation(tr("Sending command..."));
    // The box got its value before its signal is connected, so the first interval of 2000 ms is
    // set by hand.
    m_timer->setInterval(channelTestIntervalMs(m_autoScanItvBox->value()));

    connect(m_leaveButton, &QPushButton::clicked, this, &QDialog::close);
    connect(m_channelList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &BsaChannelTestDialog::testSelectedChannel);
    connect(m_autoScanButton, &QPushButton::toggled, this, &BsaChannelTestDialog::onAutoScanToggled);
    connect(m_autoScanItvBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            [this](double value) { m_timer->setInterval(channelTestIntervalMs(value)); });
    connect(m_timer, &QTimer::timeout, this, &BsaChannelTestDialog::onScanTick);
}

BsaChannelTestDialog::~BsaChannelTestDialog()
{
    // The owner goes: a test still running on an online device is ended.
    endTest(true);
}

// setDevice does not refresh the enabled state and returns early for the device already set, so
// updateEnabled is called here in either case.
void BsaChannelTestDialog::showForDevice(Pxl::AbstractMappedDevice *device)
{
    setDevice(device);
    updateEnabled();
    if (isHidden() || isMinimized())
        showNormal();
    raise();
}

void BsaChannelTestDialog::setDevice(Pxl::AbstractMappedDevice *device)
{
    if (device == m_device)
        return;
    // The former device's connections go first, or a change of its mapping would still close the
    // dialog.
    for (const QMetaObject::Connection &c : qAsConst(m_deviceConnections))
        disconnect(c);
    m_deviceConnections.clear();
    m_device = device;
    m_model->setMappedDevice(device);
    if (!device)
        return;
    Pxa::Device *live = device->device();
    setWindowTitle(live ? tr("Test Channels on \"%1\"").arg(live->displayName()) : tr("Test Channels"));
    m_deviceConnections << connect(device, &Pxl::AbstractMappedDevice::deviceMappingChanged, this, &QDialog::close);
    m_deviceConnections << connect(device, &Pxl::AbstractMappedDevice::stateChanged, this,
                                   &BsaChannelTestDialog::updateEnabled);
}

void BsaChannelTestDialog::updateEnabled()
{
    Pxa::Device *live = m_device ? m_device->device() : nullptr;
    setEnabled(!m_busy->isBusy() && live && live->isOnline());
}

void BsaChannelTestDialog::setBusy(bool busy)
{
    m_busy->setBusy(busy);
    updateEnabled();
}

void BsaChannelTestDialog::testSelectedChannel()
{
    const QModelIndexList rows = m_channelList->selectionModel()->selectedRows();
    // The empty case also comes from onTestFailed, whose clearSelection emits selectionChanged; no
    // command may follow from that.
    if (rows.isEmpty() || !m_device || !m_device->device() || m_request)
        return;
    // Each number is cut to one byte: 258 would become 2.
    const quint8 a = static_cast<quint8>(rows.first().data(Pxl::BsaChannelListModel::FirstNumberRole).toInt() & 0xFF);
    const quint8 b = static_cast<quint8>(rows.first().data(Pxl::BsaChannelListModel::SecondNumberRole).toInt() & 0xFF);
    Pxa::SimpleCommandRequest *request = channelTestRequestFor(m_device->device(), a, b);
    // Recorded and connected before send(), so that an answer arriving at once, even inside
    // send(), is still handled.
    m_request = request;
    setBusy(true);
    connect(request, &Pxa::AbstractRequest::finished, this, &BsaChannelTestDialog::onTestFinished);
    connect(request, &Pxa::AbstractRequest::failed, this,
            [this, request](Pxa::AbstractRequest::FailureReason reason) {
                onTestFailed(reason, request->errorCode().code);
            });
    request->send();
}

// Disabling the dialog took the focus from the list, so outside a scan it is given back and the
// arrow keys work on. In a scan set to 2 s, an answer after 0.7 s puts the next step 2.7 s after
// the command.
void BsaChannelTestDialog::onTestFinished()
{
    m_request = nullptr;
    setBusy(false);
    m_errorLabel->hide();
    if (!m_timer->isActive())
        m_channelList->setFocus();
    // The channel now sounds: the scan moves on one full interval later, so
    // each channel gets its interval however slowly the device answers, and
    // the dialog is usable in between.
    if (m_timer->isActive())
        m_timer->start();
}

// Unchecking the scan button stops the timer through onAutoScanToggled. Clearing the selection
// lets the same channel be tried again, since selecting it then counts as a change. The message
// stays until a test succeeds.
void BsaChannelTestDialog::onTestFailed(Pxa::AbstractRequest::FailureReason reason, int errorCode)
{
    m_request = nullptr;
    setBusy(false);
    QString text;
    switch (reason) {
    case Pxa::AbstractRequest::Rejected:
        text = errorCode == Pxa::DeviceErrorCode::BadRequest
                   ? QObject::tr("Channel Test command was rejected by device. It seems that the device firmware "
                                 "has no support for Channel Test.")
                   : QObject::tr("Channel test command rejected by device (Error Code #%1)").arg(errorCode);
        break;
    case Pxa::AbstractRequest::TimedOut:
        text = QObject::tr("Command to device timed out");
        break;
    case Pxa::AbstractRequest::ApplicationError:
        text = QObject::tr("Channel test failed due to unexpected error");
        break;
    default:
        text = QObject::tr("Channel test command was aborted");
        break;
    }
    m_errorLabel->setText(text);
    m_errorLabel->show();
    m_autoScanButton->setChecked(false);
    m_channelList->selectionModel()->clearSelection();
}

// With a channel already selected the scan waits one interval before moving on; with none it
// selects the first row at once.
void BsaChannelTestDialog::onAutoScanToggled(bool on)
{
    PxaGui::setBoolStyleProperty(m_channelList, "isRunningScan", on);
    if (!on) {
        m_timer->stop();
        return;
    }
    m_timer->start();
    if (!m_channelList->selectionModel()->hasSelection())
        selectNextChannel();
}

void BsaChannelTestDialog::onScanTick()
{
    // A step never overlaps a command that is still underway; the answer
    // restarts the interval.
    if (m_request) {
        return;
    }
    selectNextChannel();
}

// Without a selection current is -1, so row 0 comes next; with 8 rows, row 7 leads to 8 % 8 = 0.
// The empty list must return first, as a remainder by zero is undefined.
void BsaChannelTestDialog::selectNextChannel()
{
    const QModelIndexList rows = m_channelList->selectionModel()->selectedRows();
    const int current = rows.isEmpty() ? -1 : rows.first().row();
    const int count = m_model->rowCount();
    if (count == 0)
        return;
    m_channelList->selectionModel()->select(m_model->index((current + 1) % count, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Current);
}

void BsaChannelTestDialog::endTest(bool withOwnerGone)
{
    if (!m_device)
        return;
    Pxa::Device *live = m_device->device();
    if (live && live->isOnline()) {
        // The pair 255, 255 ends the test instead of choosing a channel.
        Pxa::SimpleCommandRequest *request = channelTestRequestFor(live, 255, 255);
        if (!withOwnerGone) {
            m_autoScanButton->setChecked(false);
            // After the answer the dialog stays disabled as long as no device is set;
            // showForDevice binds one and enables it again.
            setBusy(true);
            connect(request, &Pxa::AbstractRequest::finished, this, [this] { setBusy(false); });
            connect(request, &Pxa::AbstractRequest::failed, this, [this] { setBusy(false); });
        }
        request->send();
    }
    // During destruction no signal is connected back to the dialog and its widgets stay untouched;
    // only the pointer is cleared.
    if (withOwnerGone) {
        m_device = nullptr;
        return;
    }
    setDevice(nullptr);
}

// QDialog::done hides the dialog, which leads to hideEvent and endTest again; m_device is null by
// then, so the end command is not repeated.
void BsaChannelTestDialog::done(int result)
{
    endTest(false);
    QDialog::done(result);
}

Pxl::AbstractMappedDevice *BsaChannelTestDialog::device() const
{
    return m_device.data();
}

// Covers hiding that does not pass through done(), such as a plain hide().
void BsaChannelTestDialog::hideEvent(QHideEvent *event)
{
    endTest(false);
    QDialog::hideEvent(event);
}
