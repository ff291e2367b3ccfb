#pragma once

#include <QMainWindow>

class DeviceCommBox;
class ExportMv7GroupBox;
class PresetManager;
class QAbstractItemModel;
class QPushButton;

namespace Pxa {
class DeviceCommunicator;
}

// The developers' tool window "Devtools": the raw command box and the plain
// text export of the working preset's MV7 FIR document.
class DevTools : public QMainWindow
{
    Q_OBJECT
public:
    DevTools(Pxa::DeviceCommunicator *serialCommunicator, Pxa::DeviceCommunicator *ipCommunicator,
             PresetManager *presetManager, QAbstractItemModel *foundDevices, QWidget *parent = nullptr);

    DeviceCommBox *commBox() const { return m_commBox; }
    QPushButton *exportButton() const { return m_exportButton; }

public slots:
    void exportMv7FirXmlPlainText();

private:
    DeviceCommBox *m_commBox;
    QPushButton *m_exportButton;
    // The MV7 panel's export, which this window runs in its plain form.
    ExportMv7GroupBox *m_mv7Export;
};
