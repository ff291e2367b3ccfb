#pragma once

#include <QDialog>
#include <QPointer>

#include "pxa/request/abstractrequest.h"
#include "pxl/mapping/bsachannellistmodel.h"

class ExtendedBusyAnimation;
class QDoubleSpinBox;
class QLabel;
class QListView;
class QPushButton;
class QTimer;

namespace Pxa {
class SimpleCommandRequest;
}

namespace Pxl {
class AbstractMappedDevice;
}

// Tests the channels of a beam-steering array one by one: selecting a channel
// sends the device the channel-test command for it, the automatic scan steps
// through all channels, and ending the test (leaving, Escape, closing, hiding
// or destroying the dialog) sends the command that ends it while the device is
// online. Only one command is underway at a time: a scan step that falls due
// while a command runs waits until it has ended.
class BsaChannelTestDialog : public QDialog
{
    Q_OBJECT
public:
    explicit BsaChannelTestDialog(QWidget *parent = nullptr);
    ~BsaChannelTestDialog() override;

    void showForDevice(Pxl::AbstractMappedDevice *device);
    void setDevice(Pxl::AbstractMappedDevice *device);
    Pxl::AbstractMappedDevice *device() const;
    void updateEnabled();
    Pxl::BsaChannelListModel *channelModel() const { return m_model; }
    bool isCommandUnderway() const { return !m_request.isNull(); }

    void done(int result) override;

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void testSelectedChannel();
    void onTestFinished();
    void onTestFailed(Pxa::AbstractRequest::FailureReason reason, int errorCode);
    void onAutoScanToggled(bool on);
    void selectNextChannel();
    void onScanTick();
    // Sends the end command when the device is online and forgets the device.
    void endTest(bool withOwnerGone);
    void setBusy(bool busy);

    QListView *m_channelList;
    QLabel *m_errorLabel;
    QPushButton *m_autoScanButton;
    QDoubleSpinBox *m_autoScanItvBox;
    QPushButton *m_leaveButton;
    ExtendedBusyAnimation *m_busy;
    Pxl::BsaChannelListModel *m_model;
    QPointer<Pxl::AbstractMappedDevice> m_device;
    QTimer *m_timer;
    QPointer<Pxa::SimpleCommandRequest> m_request;
    QVector<QMetaObject::Connection> m_deviceConnections;
};
