#pragma once

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;

namespace Pxa {
class Device;
}

namespace Ovu {

// Sets a four-digit PIN that locks the touch screen of a device, optionally
// locking the screen at once. Only a salted digest of the PIN reaches the
// device; the PIN itself is never sent, stored or logged.
class SetPasswordDialog : public QDialog
{
    Q_OBJECT

public:
    SetPasswordDialog(Pxa::Device *device, QWidget *parent = nullptr);

    // Sends the PIN entry; the dialog closes when the device answered.
    void accept() override;

private slots:
    void validate();

private:
    QPointer<Pxa::Device> m_device;
    QLabel *m_explanationLabel = nullptr;
    QLineEdit *m_pwEdit1 = nullptr;
    QLineEdit *m_pwEdit2 = nullptr;
    QCheckBox *m_showPasswdBox = nullptr;
    QCheckBox *m_lockScreenBox = nullptr;
    QLabel *m_errorLabel = nullptr;
    QDialogButtonBox *m_buttonBox = nullptr;
};

} // namespace Ovu
