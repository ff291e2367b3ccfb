#pragma once

#include <QDialog>

class QCheckBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace Pxl {
class DemoDeviceSingletonTable;
class ProjectSettings;
}

// "Device Parameters": the project's meta parameters of an exported device
// definition (standalone DSP amplifier, revision) and its demo device (name
// and the optional inputs any variant may have).
class DemoDeviceEditorDialog : public QDialog
{
    Q_OBJECT

public:
    DemoDeviceEditorDialog(Pxl::DemoDeviceSingletonTable *demoDevice, Pxl::ProjectSettings *projectSettings,
                           QWidget *parent = nullptr);

    // Fills the form from the project, then opens window-modally.
    void open() override;
    // Stores the form, then closes.
    void accept() override;

private:
    Pxl::DemoDeviceSingletonTable *m_demoDevice;
    Pxl::ProjectSettings *m_projectSettings;
    QGroupBox *m_metaBox;
    QLabel *m_standaloneLabel;
    QCheckBox *m_isStandalone;
    QSpinBox *m_revision;
    QGroupBox *m_demoDevBox;
    QLineEdit *m_name;
    QCheckBox *m_analog2;
    QCheckBox *m_aes;
    QCheckBox *m_dante;
    QDialogButtonBox *m_buttons;
};
