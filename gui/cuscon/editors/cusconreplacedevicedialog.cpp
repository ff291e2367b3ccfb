/*
 * Lets the user pick a device already used in the design and a replacement for it, then hands both
 * unique ids to the definition model. Both combo boxes work on models supplied by that definition
 * model, so the ids are read from item roles and not from the visible text. Apply and Ok share one
 * path: accept() runs apply() and then closes.
 */
#include "cuscon/editors/cusconreplacedevicedialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "pxl/core/logcategories.h"
#include "pxl/cuscon/definitionmodel.h"
#include "pxl/cuscon/devicemodels.h"

CusConReplaceDeviceDialog::CusConReplaceDeviceDialog(Pxl::Cus::DefinitionModel *definitionModel, QWidget *parent)
    : QDialog(parent), m_definitionModel(definitionModel)
{
    setWindowTitle(tr("Replace Device in Custom Controller"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(400, 207);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Replace all occurrences of..."), this));
    m_toBeReplacedBox = new QComboBox(this);
    m_toBeReplacedBox->setObjectName(QStringLiteral("toBeReplacedBox"));
    m_toBeReplacedBox->setMinimumWidth(300);
    m_toBeReplacedBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_toBeReplacedBox->setMinimumContentsLength(32);
    m_toBeReplacedBox->setModel(definitionModel->devicesContainedModel());
    layout->addWidget(m_toBeReplacedBox);
    layout->addWidget(new QLabel(tr("... with ..."), this));
    m_replacementBox = new QComboBox(this);
    m_replacementBox->setObjectName(QStringLiteral("replacementBox"));
    m_replacementBox->setMinimumWidth(300);
    m_replacementBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_replacementBox->setMinimumContentsLength(40);
    m_replacementBox->setModel(definitionModel->deviceSelectionModel());
    layout->addWidget(m_replacementBox);

    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Apply | QDialogButtonBox::Cancel,
                                       this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    m_buttonBox->setProperty("ver4_style", QStringLiteral("accent"));
    layout->addWidget(m_buttonBox);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &CusConReplaceDeviceDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Apply has neither the accept nor the reject role, so the button box's accepted and rejected
    // signals don't fire for it; its own click has to be connected.
    connect(m_buttonBox->button(QDialogButtonBox::Apply), &QPushButton::clicked, this,
            &CusConReplaceDeviceDialog::apply);
}

// Looks the id up by role, not by text. An id without a row gives -1: the earlier selection then
// stays, a warning with the id in hexadecimal is logged, and the dialog is shown all the same.
void CusConReplaceDeviceDialog::showForUniqueId(quint32 uniqueId)
{
    const int row = m_toBeReplacedBox->findData(uniqueId, Pxl::Cus::DevicesContainedInDescModel::UniqueIdRole);
    if (row >= 0)
        m_toBeReplacedBox->setCurrentIndex(row);
    else
        qCWarning(Pxl::lcCusCon).noquote()
            << "Called showForUniqueId with unavailable uniqueId" << QStringLiteral("0x%1").arg(uniqueId, 0, 16);
    show();
}

// An empty box, or one without a selection, yields an invalid QVariant. In that case nothing is
// replaced.
void CusConReplaceDeviceDialog::apply()
{
    const QVariant oldId = m_toBeReplacedBox->currentData(Pxl::Cus::DevicesContainedInDescModel::UniqueIdRole);
    const QVariant newId = m_replacementBox->currentData(Pxl::Cus::DeviceSelectionModel::UniqueIdRole);
    if (!oldId.isValid() || !newId.isValid())
        return;
    m_definitionModel->replaceDevice(oldId.toUInt(), newId.toUInt());
}

// Closes the dialog even when apply() returned early for want of a selection.
void CusConReplaceDeviceDialog::accept()
{
    apply();
    QDialog::accept();
}
