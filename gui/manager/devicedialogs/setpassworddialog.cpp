/*
 * Asks for a new PIN twice and sends it to the device, with the option to lock the screen at once.
 * Each change of either edit runs validate(), which enables Ok only for two complete, equal PINs
 * and otherwise shows an error if both are complete but differ. accept() packs the PIN and the
 * lock choice into one data entry and submits it without waiting. The dialog stays open until the
 * request reports its end, then closes on success as well as on failure, after a message in the
 * latter case.
 */
#include "manager/devicedialogs/setpassworddialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>

#include "common/prompt/prompter.h"
#include "common/utils/guiutils.h"
#include "manager/devicedialogs/devicedataentries.h"
#include "manager/devicedialogs/pinedit.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/request/submitdevicedatarequest.h"

namespace Ovu {

namespace {

// Four digits, each shown as a dot until the user asks to
// see them.
QLineEdit *pinEdit(const char *name, QWidget *parent)
{
    auto *edit = new PinEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setEchoMode(QLineEdit::Password);
    edit->setPlaceholderText(SetPasswordDialog::tr("PIN"));
    return edit;
}

// Takes up spare height between the rows; the grid it is added to becomes its owner.
QSpacerItem *verticalSpacer()
{
    return new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding);
}

} // namespace

SetPasswordDialog::SetPasswordDialog(Pxa::Device *device, QWidget *parent) : QDialog(parent), m_device(device)
{
    setObjectName(QStringLiteral("Ovu__SetPasswordDialog"));
    resize(416, 239);
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    // The dialog takes its size from the layout's size hint and the user cannot resize it, so the
    // resize() above does not decide the final size.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    m_explanationLabel = new QLabel(tr("Enter the new PIN to protect your device XYZ:"), this);
    m_explanationLabel->setObjectName(QStringLiteral("explanationLabel"));
    m_explanationLabel->setWordWrap(true);
    // The device name becomes part of this text later; as plain text, a name with markup
    // characters appears literally.
    m_explanationLabel->setTextFormat(Qt::PlainText);
    grid->addWidget(m_explanationLabel, 0, 0, 1, 2);
    grid->addItem(verticalSpacer(), 1, 0, 1, 2);

    m_pwEdit1 = pinEdit("pwEdit1", this);
    auto *label2 = new QLabel(tr("PIN"), this);
    label2->setObjectName(QStringLiteral("label_2"));
    grid->addWidget(m_pwEdit1, 2, 0);
    grid->addWidget(label2, 2, 1);
    m_pwEdit2 = pinEdit("pwEdit2", this);
    auto *label3 = new QLabel(tr("Repeat PIN"), this);
    label3->setObjectName(QStringLiteral("label_3"));
    grid->addWidget(m_pwEdit2, 3, 0);
    grid->addWidget(label3, 3, 1);

    m_showPasswdBox = new QCheckBox(tr("Let me see what I'm typing"), this);
    m_showPasswdBox->setObjectName(QStringLiteral("showPasswdBox"));
    grid->addWidget(m_showPasswdBox, 4, 0, 1, 2);
    grid->addItem(verticalSpacer(), 5, 0, 1, 2);

    m_lockScreenBox = new QCheckBox(tr("Lock screen immediately"), this);
    m_lockScreenBox->setObjectName(QStringLiteral("lockScreenBox"));
    m_lockScreenBox->setChecked(true);
    grid->addWidget(m_lockScreenBox, 6, 0, 1, 2);
    grid->addItem(verticalSpacer(), 7, 0, 1, 2);

    m_errorLabel = new QLabel(tr("Error: The repeated PIN is not the same!"), this);
    m_errorLabel->setObjectName(QStringLiteral("errorLabel"));
    m_errorLabel->setProperty("isWarning", true);
    QSizePolicy policy = m_errorLabel->sizePolicy();
    // The hidden label keeps its space, so the dialog, whose size follows the layout, does not
    // jump when the error comes and goes.
    policy.setRetainSizeWhenHidden(true);
    m_errorLabel->setSizePolicy(policy);
    grid->addWidget(m_errorLabel, 8, 0);
    grid->addItem(verticalSpacer(), 9, 0, 1, 2);

    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    grid->addWidget(m_buttonBox, 10, 0, 1, 2);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &SetPasswordDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &SetPasswordDialog::reject);
    setTabOrder(m_pwEdit1, m_pwEdit2);
    setTabOrder(m_pwEdit2, m_showPasswdBox);

    const QString name = m_device ? m_device->displayName() : QString();
    setWindowTitle(tr("Set PIN for \"%1\"...").arg(name));
    m_explanationLabel->setText(tr("Set a PIN consisting of 4 digits to lock the device screen of \"%1\"").arg(name));
    m_buttonBox->button(QDialogButtonBox::Ok)->setText(tr("Set PIN"));

    // Changes only how both edits draw their text, so the input and the result of validate() stay
    // the same.
    connect(m_showPasswdBox, &QCheckBox::toggled, this, [this](bool shown) {
        const QLineEdit::EchoMode mode = shown ? QLineEdit::Normal : QLineEdit::Password;
        m_pwEdit1->setEchoMode(mode);
        m_pwEdit2->setEchoMode(mode);
    });
    connect(m_pwEdit1, &QLineEdit::textChanged, this, &SetPasswordDialog::validate);
    connect(m_pwEdit2, &QLineEdit::textChanged, this, &SetPasswordDialog::validate);
    m_pwEdit1->setFocus();
    // Sets the first state: with both edits empty, Ok is disabled and the error hidden.
    validate();
}

// Sorts the two inputs into four cases. "1234" and "1234" match and enable Ok; "1234" and "1243"
// are a mismatch and show the error. "1234" and "12" are incomplete, and an empty edit on either
// side counts as empty; both cases disable Ok without an error, so the user is not warned while
// still typing.
void SetPasswordDialog::validate()
{
    enum class Input { Empty, Match, Mismatch, Incomplete };
    Input input = Input::Incomplete;
    if (m_pwEdit1->text().isEmpty() || m_pwEdit2->text().isEmpty())
        input = Input::Empty;
    else if (m_pwEdit1->hasAcceptableInput() && m_pwEdit2->hasAcceptableInput())
        input = m_pwEdit1->text() == m_pwEdit2->text() ? Input::Match : Input::Mismatch;

    PxaGui::repolish(m_pwEdit1);
    PxaGui::repolish(m_pwEdit2);
    m_buttonBox->button(QDialogButtonBox::Ok)->setEnabled(input == Input::Match);
    m_errorLabel->setVisible(input == Input::Mismatch);
    if (input == Input::Mismatch)
        m_errorLabel->setText(tr("Error: The repeated PIN is not the same!"));
}

void SetPasswordDialog::accept()
{
    if (!m_device)
        return;
    const quint8 flags =
        m_lockScreenBox->isChecked() ? DeviceDataEntries::SetPinAndLock : DeviceDataEntries::SetPin;
    // Ok is enabled only when both edits hold the same complete PIN, so reading the first one is
    // enough.
    const QByteArray entry = DeviceDataEntries::pinEntry(flags, m_pwEdit1->text());

    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // The last argument addresses the device as a whole instead of one component by its index.
    Pxa::AbstractRequest *request = m_device->createSubmitDeviceDataRequest(m_device->deviceData(), entry, true,
                                                                            DeviceDataEntries::WholeDevice);
    // The cursor goes with the request's end, also when the dialog is gone by then.
    connect(request, &Pxa::AbstractRequest::failed, request, [] { QApplication::restoreOverrideCursor(); });
    connect(request, &Pxa::AbstractRequest::finished, request, [] { QApplication::restoreOverrideCursor(); });
    // Copied now because the device may be gone when the failure message needs its name.
    const QString name = m_device->displayName();
    // With the dialog as context, Qt drops this connection and the one below when the dialog is
    // destroyed, so a late end of the request does not call into a deleted object.
    connect(request, &Pxa::AbstractRequest::failed, this, [this, name](Pxa::AbstractRequest::FailureReason reason) {
        PxaGui::Prompter::critical(this, tr("Error Setting PIN"),
                                   tr("Something went wrong while trying to set a new PIN on \"%1\":\n%2")
                                       .arg(name, Pxa::AbstractRequest::failureReasonText(reason)));
        close();
    });
    connect(request, &Pxa::AbstractRequest::finished, this, [this] { close(); });
}

} // namespace Ovu
