/*
 * Builds a dialog with two radio buttons and OK and Cancel, and reports the choice through isV4().
 * Cancel does not reset the buttons, so the caller has to look at the dialog's result before it
 * uses the answer.
 */
#include "designer/window/chosehwversiondialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

ChoseHwVersionDialog::ChoseHwVersionDialog(QWidget *parent)
    : QDialog(parent), m_v1(new QRadioButton(tr("ZOR DSP v1..v3"), this)), m_v4(new QRadioButton(tr("ZOR DSP v4"), this))
{
    setObjectName(QStringLiteral("choseHwVersionDialog"));
    setWindowTitle(tr("Choose Hardware Version..."));
    m_v1->setObjectName(QStringLiteral("v1Button"));
    m_v4->setObjectName(QStringLiteral("v4Button"));
    // Radio buttons with the same parent exclude each other, so with one checked from the start
    // there is exactly one choice at any time.
    m_v1->setChecked(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Please specify the target hardware:"), this));
    layout->addWidget(m_v1);
    layout->addWidget(m_v4);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // As large as its texts need at the screen's scale, and no larger.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool ChoseHwVersionDialog::isV4() const
{
    return m_v4->isChecked();
}
