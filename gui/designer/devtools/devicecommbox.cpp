/*
 * Turns button clicks into protocol commands for the connection picked in a combo box, and logs
 * the traffic in a text view. The selection drives the rest: each change puts the connection into
 * the one shared command factory and switches the buttons on or off. Most handlers take a command
 * from that factory and hand it to send(), which logs first, then looks up the communicator and
 * queues the command. Answers come back through signals of the two communicators; responses and
 * progress are matched against the current selection, while timeouts and non-responses are not.
 */
#include "designer/devtools/devicecommbox.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextCursor>
#include <QVBoxLayout>

#include "common/inputs/cautiousspinbox.h"
#include "common/inputs/cautiouscombobox.h"
#include "pxa/converter/binaryconverter.h"
#include "pxa/link/devicecommunicator.h"
#include "pxa/link/v2devicecommandfactory.h"
#include "pxa/preset/dpreset.h"
#include "pxl/db/dbmanager.h"
#include "pxl/designer/presetmanager.h"
#include "pxl/registry/dcruniversal.h"

namespace {

Q_LOGGING_CATEGORY(lcDeviceCommBox, "gui.designer.devtools")

void deviceCommBoxRegisterConnectionInfo()
{
    // The function-local static makes the registration run once per process, however many boxes
    // are built.
    static const int id = qRegisterMetaType<Pxa::ConnectionInfo>("Pxa::ConnectionInfo");
    Q_UNUSED(id)
}

// The connection a command went over: its serial port or its address.
Pxa::ConnectionInfo deviceCommBoxConnectionOf(const Pxa::DeviceCommand &command)
{
    return command.connectionInfo;
}

QString deviceCommBoxSourceName(const Pxa::ConnectionInfo &connection)
{
    // Whatever is not serial is named by its address, so the check for serial has to come first.
    return connection.isSerial() ? connection.serialPortName() : connection.address.toString();
}

} // namespace

DeviceCommBox::DeviceCommBox(Pxa::DeviceCommunicator *serialCommunicator, Pxa::DeviceCommunicator *ipCommunicator,
                             PresetManager *presetManager, QAbstractItemModel *foundDevices, QWidget *parent)
    : QGroupBox(QStringLiteral("Device"), parent),
      m_serial(serialCommunicator),
      m_ip(ipCommunicator),
      m_presetManager(presetManager),
      m_converter(new Pxa::BinaryConverter(presetManager->database()->repository(), this)),
      m_factory(std::make_unique<Pxa::V2DeviceCommandFactory>(Pxa::ConnectionInfo())),
      m_selector(new CautiousComboBox(this)),
      m_showNonResponses(new QCheckBox(QStringLiteral("Show Non-Responses"), this)),
      m_log(new QPlainTextEdit(this)),
      m_presetIndex(new CautiousSpinBox(this)),
      m_component(new CautiousSpinBox(this))
{
    deviceCommBoxRegisterConnectionInfo();
    setObjectName(QStringLiteral("deviceCommBox"));
    m_selector->setObjectName(QStringLiteral("connectionSelector"));
    m_showNonResponses->setObjectName(QStringLiteral("showNonResponses"));
    m_log->setObjectName(QStringLiteral("commLog"));
    m_presetIndex->setObjectName(QStringLiteral("presetIndex"));
    m_component->setObjectName(QStringLiteral("componentNumber"));
    // The combo box shows column 2 of the shared model, and currentData() reads from that same
    // column, so its UserRole must carry the connection that selectedConnection() extracts.
    m_selector->setModel(foundDevices);
    m_selector->setModelColumn(2);
    // Both number boxes stop at 255 because their values are narrowed to quint8 before they go
    // into a command; a wider range would wrap, for example 256 to 0.
    m_presetIndex->setRange(0, 255);
    m_presetIndex->setValue(0);
    m_component->setRange(0, 255);
    m_component->setPrefix(QStringLiteral("comp #"));
    m_component->setValue(254);

    // Each command button is made here so that it lands in m_buttons, the list
    // onSelectionChanged() enables and disables. A button created another way would stay clickable
    // without a usable connection.
    const auto button = [this](const QString &text, const QString &name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        m_buttons.append(b);
        return b;
    };
    QPushButton *sendPresetButton = button(QStringLiteral("Snd Pre"), QStringLiteral("sendPresetButton"));
    QPushButton *recall = button(QStringLiteral("Recall"), QStringLiteral("recallButton"));
    QPushButton *deviceData = button(QStringLiteral("Dev Data"), QStringLiteral("deviceDataButton"));
    QPushButton *resetFlash = button(QStringLiteral("Res Flash"), QStringLiteral("resetFlashButton"));
    QPushButton *presetList = button(QStringLiteral("Pre List"), QStringLiteral("presetListButton"));
    QPushButton *reboot = button(QStringLiteral("Reboot"), QStringLiteral("rebootButton"));
    QPushButton *pulse = button(QStringLiteral("Conn Pulse"), QStringLiteral("connectionPulseButton"));

    auto *grid = new QGridLayout;
    grid->addWidget(m_presetIndex, 0, 0);
    grid->addWidget(sendPresetButton, 0, 1);
    grid->addWidget(recall, 0, 2);
    grid->addWidget(deviceData, 1, 0);
    grid->addWidget(resetFlash, 1, 1);
    grid->addWidget(presetList, 1, 2);
    grid->addWidget(reboot, 2, 0);
    grid->addWidget(pulse, 2, 1);
    grid->addWidget(m_component, 2, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_selector);
    layout->addWidget(m_showNonResponses);
    layout->addWidget(m_log);
    layout->addLayout(grid);
    resize(277, 291);

    connect(presetList, &QPushButton::clicked, this, [this] {
        // The factory returns a list here, and value(0) takes its first command. On an empty list
        // it yields a default-constructed command instead of asserting as first() would.
        send(QStringLiteral("\nSending preset list request..."), m_factory->retrieveDataBlock(8).value(0));
    });
    connect(deviceData, &QPushButton::clicked, this, [this] {
        send(QStringLiteral("\nSending device data request..."), m_factory->retrieveDeviceData().value(0));
    });
    connect(resetFlash, &QPushButton::clicked, this, [this] {
        send(QStringLiteral("\nSending reset flash command..."), m_factory->resetFlash(0).value(0));
    });
    connect(reboot, &QPushButton::clicked, this,
            [this] { send(QStringLiteral("\nSending reboot command..."), m_factory->reboot(false)); });
    connect(recall, &QPushButton::clicked, this, [this] {
        const int index = m_presetIndex->value();
        send(QStringLiteral("\nSending recall idx %1...").arg(index),
             m_factory->recallPreset(Pxa::PresetInfoList::Index(quint8(index), false, 0), 0));
    });
    connect(sendPresetButton, &QPushButton::clicked, this, &DeviceCommBox::sendPreset);
    connect(pulse, &QPushButton::clicked, this, [this] {
        // The preset index box doubles as the timeout setting, in steps of 100 ms: 25 gives 2500,
        // logged as 2.5s. The largest value, 255, gives 25500, which still fits quint16.
        const int index = m_presetIndex->value();
        send(QStringLiteral("\nSending Connection Pulse: timeout=%1s, monitoringPeriod=%2s")
                 .arg(QString::number(index * 100 / 1000.0, 'g', 6), QString::number(0.5, 'g', 6)),
             m_factory->connectionPulse(quint16(index * 100), 50, false));
    });

    connect(m_selector, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &DeviceCommBox::onSelectionChanged);
    watch(m_serial);
    // Watching one communicator twice would connect every handler twice and double each log entry.
    if (m_ip != m_serial)
        watch(m_ip);
    // Run once by hand, because the model was set before the signal was connected; it gives the
    // factory its first connection and the buttons their first state.
    onSelectionChanged();
}

DeviceCommBox::~DeviceCommBox() = default;

Pxa::ConnectionInfo DeviceCommBox::selectedConnection() const
{
    // canConvert() only judges the types, while convert() does the work in place and can still
    // fail, so both are asked. With nothing selected the variant is invalid and the default
    // connection is returned.
    QVariant data = m_selector->currentData(Qt::UserRole);
    if (data.canConvert<Pxa::ConnectionInfo>() && data.convert(qMetaTypeId<Pxa::ConnectionInfo>()))
        return data.value<Pxa::ConnectionInfo>();
    return Pxa::ConnectionInfo();
}

// Returns null for a connection of neither kind, and also when the communicator has been
// destroyed, since the members are QPointers. Callers have to check the result.
Pxa::DeviceCommunicator *DeviceCommBox::communicatorFor(const Pxa::ConnectionInfo &connection) const
{
    if (connection.isSerial())
        return m_serial;
    if (connection.isIp())
        return m_ip;
    return nullptr;
}

void DeviceCommBox::onSelectionChanged()
{
    const Pxa::ConnectionInfo connection = selectedConnection();
    // Commands take their connection from the factory when they are built, so it must follow the
    // selection before the next click. Otherwise a command would carry the old connection while
    // send() queues it by the new one.
    m_factory->setConnectionInfo(connection);
    const bool usable = connection.isSerial() || connection.isIp();
    for (QPushButton *button : qAsConst(m_buttons))
        button->setEnabled(usable && communicatorFor(connection));
}

void DeviceCommBox::appendLog(const QString &text)
{
    m_log->appendPlainText(text);
}

void DeviceCommBox::send(const QString &logText, const Pxa::DeviceCommand &command)
{
    appendLog(logText);
    // Looked up afresh for each command, because the communicator may have gone since the buttons
    // were enabled.
    if (Pxa::DeviceCommunicator *communicator = communicatorFor(selectedConnection()))
        communicator->queueCmd(command);
}

void DeviceCommBox::sendPreset()
{
    const quint8 index = quint8(m_presetIndex->value());
    const quint8 component = quint8(m_component->value());
    // The name is written into a clone, so sending leaves the working preset untouched and sets
    // off none of its change signals. The unique_ptr frees the clone on the early return too.
    std::unique_ptr<Pxa::DPreset> copy(m_presetManager->workingPreset()->clone());
    copy->setValue(Pxa::TIAddr::deviceRoot().child(QStringLiteral("name")), m_presetManager->workingPresetName());
    QByteArray image;
    try {
        // The conversion reports a preset it cannot turn into an image by throwing; the reason
        // goes to the log and nothing is queued.
        image = m_converter->binaryFromPreset(*copy);
    } catch (const std::exception &e) {
        appendLog(QStringLiteral("\nThe working preset has no device image: %1").arg(QString::fromLocal8Bit(e.what())));
        return;
    }
    send(QStringLiteral("\nSending preset idx %1 to component #%2...").arg(index).arg(component),
         m_factory->submitPreset(Pxa::PresetInfoList::Index(index, false, 0), image, component));
}

void DeviceCommBox::watch(Pxa::DeviceCommunicator *communicator)
{
    if (!communicator)
        return;
    connect(communicator, &Pxa::DeviceCommunicator::receivedResponse, this,
            [this](const Pxa::DeviceCommand &command, const Pxa::AbstractHeaderPtr &header, const QByteArray &data) {
                // Both communicators feed this one log, so a response is dropped unless its
                // command went over the connection selected now, not the one selected at sending.
                const Pxa::ConnectionInfo connection = deviceCommBoxConnectionOf(command);
                if (connection != selectedConnection())
                    return;
                appendLog(QStringLiteral("\nResponse received from %1:").arg(deviceCommBoxSourceName(connection)));
                // The header pointer may be null; an empty line then takes its place.
                appendLog(header ? header->toString() : QString());
                appendLog(QStringLiteral("BlockData:\n%1")
                              .arg(data.isEmpty() ? QStringLiteral("No Block Data.")
                                                  : QString::fromLatin1(data.toHex())));
            });
    // This signal brings only a header and no command, so there is no connection to compare; the
    // check box alone decides.
    connect(communicator, &Pxa::DeviceCommunicator::receivedNonResponse, this, [this](const Pxa::BasicHeader &header) {
        if (m_showNonResponses->isChecked())
            appendLog(QStringLiteral("\nNon-Response: %1").arg(header.toString()));
    });
    connect(communicator, &Pxa::DeviceCommunicator::cmdProgressed, this, [this](const Pxa::DeviceCommand &command) {
        if (deviceCommBoxConnectionOf(command) != selectedConnection())
            return;
        // textCursor() returns a copy, so the dot is added at the end without moving the user's
        // own cursor or selection. insertText() also stays on the last line, where
        // appendPlainText() would start a new one for every step.
        QTextCursor cursor = m_log->textCursor();
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral("."));
    });
    connect(communicator, &Pxa::DeviceCommunicator::cmdTimedOut, this, [this](const Pxa::DeviceCommand &command) {
        qCDebug(lcDeviceCommBox).noquote() << command.toString() << "timed out.";
        appendLog(QStringLiteral("%1 timed out.").arg(command.toString()));
    });
}
