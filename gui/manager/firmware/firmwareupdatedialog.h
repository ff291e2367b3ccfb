#pragma once

#include <QDialog>
#include <QPointer>

#include "pxa/identity/firmwareversionnumber.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedLayout;

namespace Pxa {
class Device;
class FirmwareUploader;
} // namespace Pxa

// Runs one prepared firmware update of one device: asks for confirmation,
// starts the uploader and shows its messages and progress until it has
// finished. Neither the uploader nor the device is owned; the uploader must
// outlive the dialog.
//
// The dialog cannot be closed while the update runs: Escape, the window's
// close and reject() are refused with a message, so that the uploader is
// never torn down half way through.
class FirmwareUpdateDialog : public QDialog
{
    Q_OBJECT
public:
    enum Page { ConfirmPage = 0, ProgressPage = 1, ClosePage = 2 };

    FirmwareUpdateDialog(Pxa::FirmwareUploader *uploader, Pxa::Device *device, QWidget *parent = nullptr);
    ~FirmwareUpdateDialog() override;

    // Words the confirmation and the start button by the new version compared
    // with the device's.
    void setVersions(const Pxa::FirmwareVersionNumber &newVersion);

    // The warning that leads the confirmation text.
    static QString note();

    int currentPage() const;
    // True from the start until the uploader has finished.
    bool isBusy() const;

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void start();
    void refuseToClose();

    QPointer<Pxa::FirmwareUploader> m_uploader;
    QPointer<Pxa::Device> m_device;
    QString m_deviceName;
    QLabel *m_text;
    QProgressBar *m_progress;
    QPushButton *m_startButton;
    QPushButton *m_closeButton;
    QStackedLayout *m_pages;
    bool m_started = false;
    bool m_finished = false;
};
