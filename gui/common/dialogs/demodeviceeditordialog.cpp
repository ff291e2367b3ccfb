/*
 * Edits two parts of a project in one form: the project settings (standalone flag and revision)
 * and the demo device (name and input flags). The constructor builds the widgets without values,
 * open() fills them from the two sources, and accept() writes them back. Nothing is written before
 * OK, so Cancel leaves the project as it was. Either source may be null, in which case its fields
 * are neither filled nor stored.
 */
#include "common/dialogs/demodeviceeditordialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include "common/inputs/cautiousspinbox.h"
#include "pxl/core/logcategories.h"
#include "pxl/db/demodevicesingletontable.h"
#include "pxl/db/projectsettings.h"

namespace {

// The device type of the DSP amplifier, whose definitions cannot serve as
// standalone amplifiers and have no demo device of their own.
constexpr int demoEditorDspAmpType = 176;

} // namespace

// Takes no ownership of the table or the settings: a pointer that is not null must stay valid for
// as long as the dialog can be opened or accepted.
DemoDeviceEditorDialog::DemoDeviceEditorDialog(Pxl::DemoDeviceSingletonTable *demoDevice,
                                               Pxl::ProjectSettings *projectSettings, QWidget *parent)
    : QDialog(parent), m_demoDevice(demoDevice), m_projectSettings(projectSettings)
{
    setObjectName(QStringLiteral("DemoDeviceEditorDialog"));
    setWindowTitle(tr("Device Parameters"));
    resize(279, 272);
    auto *layout = new QVBoxLayout(this);
    // Holds the dialog at the size its layout asks for, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_metaBox = new QGroupBox(tr("Meta Parameters"), this);
    m_metaBox->setObjectName(QStringLiteral("groupBox_2"));
    auto *metaForm = new QFormLayout(m_metaBox);
    const QString standaloneTip = tr("Allow using DDD as definition for a standalone DSP Amp in ORV.\n"
                                     "If not needed, uncheck this box for a smaller DDD file size.");
    m_standaloneLabel = new QLabel(tr("Standalone Amp (ORV)"), m_metaBox);
    m_standaloneLabel->setObjectName(QStringLiteral("standaloneDeviceLabel"));
    m_standaloneLabel->setToolTip(standaloneTip);
    m_isStandalone = new QCheckBox(m_metaBox);
    m_isStandalone->setObjectName(QStringLiteral("isStandaloneBox"));
    m_isStandalone->setToolTip(standaloneTip);
    auto *revisionLabel = new QLabel(tr("DDD Revision"), m_metaBox);
    revisionLabel->setObjectName(QStringLiteral("dDDRevisionLabel"));
    m_revision = new CautiousSpinBox(m_metaBox);
    m_revision->setObjectName(QStringLiteral("revisionBox"));
    metaForm->addRow(m_standaloneLabel, m_isStandalone);
    metaForm->addRow(revisionLabel, m_revision);
    layout->addWidget(m_metaBox);

    m_demoDevBox = new QGroupBox(tr("Device Parameters"), this);
    m_demoDevBox->setObjectName(QStringLiteral("demoDevBox"));
    auto *demoLayout = new QVBoxLayout(m_demoDevBox);
    auto *demoForm = new QFormLayout;
    auto *nameLabel = new QLabel(tr("Demo Device Name"), m_demoDevBox);
    nameLabel->setObjectName(QStringLiteral("label"));
    m_name = new QLineEdit(m_demoDevBox);
    m_name->setObjectName(QStringLiteral("nameEdit"));
    // The limit applies to the name that open() fills in as well as to typed text.
    m_name->setMaxLength(31);
    m_name->setPlaceholderText(tr("Enter name here"));
    // Adds one labelled check box as the next row of the form and returns it for its member, so
    // the order of the calls below is the order of the rows.
    auto addCheck = [&](const QString &labelName, const QString &text, const QString &boxName) {
        auto *label = new QLabel(text, m_demoDevBox);
        label->setObjectName(labelName);
        auto *box = new QCheckBox(m_demoDevBox);
        box->setObjectName(boxName);
        demoForm->addRow(label, box);
        return box;
    };
    demoForm->addRow(nameLabel, m_name);
    m_analog2 = addCheck(QStringLiteral("analog2Label"), tr("Analog 2"), QStringLiteral("analog2CheckBox"));
    m_aes = addCheck(QStringLiteral("aESLabel"), tr("AES"), QStringLiteral("aESCheckBox"));
    m_dante = addCheck(QStringLiteral("danteLabel"), tr("Dante"), QStringLiteral("danteCheckBox"));
    demoLayout->addLayout(demoForm);
    auto *note = new QLabel(tr("Please check all types of inputs that are possibly supported by any variant your device."),
                            m_demoDevBox);
    note->setObjectName(QStringLiteral("label_2"));
    note->setWordWrap(true);
    demoLayout->addWidget(note);
    layout->addWidget(m_demoDevBox);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->setObjectName(QStringLiteral("buttonBox"));
    // Connected to this class's accept(), so that OK stores the form before the dialog closes.
    connect(m_buttons, &QDialogButtonBox::accepted, this, &DemoDeviceEditorDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(m_buttons);
}

// The fill happens here and not in the constructor, so that reopening the dialog shows the
// project's current values instead of edits dropped by Cancel. Showing it through exec() or show()
// would skip the fill.
void DemoDeviceEditorDialog::open()
{
    // Without settings the type counts as 0, which is not the DSP amplifier's, so the fields stay
    // enabled.
    const int deviceType = m_projectSettings ? m_projectSettings->deviceTypeId() : 0;
    const bool isDspAmp = deviceType == demoEditorDspAmpType;
    if (m_demoDevice) {
        m_dante->setChecked(m_demoDevice->value(QStringLiteral("has_dante")).toBool());
        m_aes->setChecked(m_demoDevice->value(QStringLiteral("has_aes")).toBool());
        m_analog2->setChecked(m_demoDevice->value(QStringLiteral("has_analog2")).toBool());
        m_name->setText(m_demoDevice->value(QStringLiteral("name")).toString());
    }
    if (m_projectSettings) {
        m_isStandalone->setChecked(m_projectSettings->isStandalone());
        m_revision->setValue(m_projectSettings->revision());
    }
    // Set on each opening in both directions, since the device type may differ from the last time.
    // Disabling only blocks editing: accept() still stores what these fields hold. The revision
    // stays editable for every type.
    m_isStandalone->setEnabled(!isDspAmp);
    m_standaloneLabel->setEnabled(!isDspAmp);
    m_demoDevBox->setEnabled(!isDspAmp);
    QDialog::open();
}

// The two writes are independent: a failed or skipped first one does not stop the second.
void DemoDeviceEditorDialog::accept()
{
    // A write that fails is logged by the table; the dialog still closes, as
    // the project keeps what it had.
    if (m_demoDevice
        && !m_demoDevice->setDevice(m_name->text(), m_analog2->isChecked(), m_aes->isChecked(), m_dante->isChecked()))
        qCWarning(Pxl::lcDb) << "Demo device parameters were not stored";
    if (m_projectSettings
        && !m_projectSettings->setValues({{QStringLiteral("revision"), m_revision->value()},
                                          {QStringLiteral("is_standalone"), m_isStandalone->isChecked()}}))
        qCWarning(Pxl::lcDb) << "Project settings were not stored";
    QDialog::accept();
}
