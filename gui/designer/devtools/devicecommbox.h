#pragma once

#include <QGroupBox>
#include <QList>
#include <QPointer>

#include <memory>

#include "pxa/link/abstractheader.h"
#include "pxa/link/basicheader.h"
#include "pxa/link/connectioninfo.h"
#include "pxa/link/devicecommand.h"

class PresetManager;
class QAbstractItemModel;
class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace Pxa {
class BinaryConverter;
class DeviceCommunicator;
class V2DeviceCommandFactory;
} // namespace Pxa

// The developers' raw command box: sends single protocol commands to the
// chosen device connection (preset list, working preset into a preset slot,
// device data, flash reset, recall, reboot, connection pulse) and logs what
// goes out and what comes back. A serial connection goes through the serial
// exchanger, an IP connection through the IP exchanger.
class DeviceCommBox : public QGroupBox
{
    Q_OBJECT
public:
    DeviceCommBox(Pxa::DeviceCommunicator *serialCommunicator, Pxa::DeviceCommunicator *ipCommunicator,
                  PresetManager *presetManager, QAbstractItemModel *foundDevices, QWidget *parent = nullptr);
    ~DeviceCommBox() override;

    Pxa::ConnectionInfo selectedConnection() const;

    QComboBox *connectionSelector() const { return m_selector; }
    QCheckBox *showNonResponses() const { return m_showNonResponses; }
    QPlainTextEdit *log() const { return m_log; }
    QSpinBox *presetIndex() const { return m_presetIndex; }
    QSpinBox *componentNumber() const { return m_component; }
    const QList<QPushButton *> &commandButtons() const { return m_buttons; }

private:
    void onSelectionChanged();
    void send(const QString &logText, const Pxa::DeviceCommand &command);
    Pxa::DeviceCommunicator *communicatorFor(const Pxa::ConnectionInfo &connection) const;
    void appendLog(const QString &text);
    void watch(Pxa::DeviceCommunicator *communicator);
    void sendPreset();

    QPointer<Pxa::DeviceCommunicator> m_serial;
    QPointer<Pxa::DeviceCommunicator> m_ip;
    PresetManager *m_presetManager;
    Pxa::BinaryConverter *m_converter;
    std::unique_ptr<Pxa::V2DeviceCommandFactory> m_factory;
    QComboBox *m_selector;
    QCheckBox *m_showNonResponses;
    QPlainTextEdit *m_log;
    QSpinBox *m_presetIndex;
    QSpinBox *m_component;
    QList<QPushButton *> m_buttons;
};
