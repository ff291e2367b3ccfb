#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QRandomGenerator>
#include <functional>
#include <optional>

class QTimer;

namespace Emu {

class TftpClient;

// Faults an emulated device injects into its traffic. Rates are per packet.
struct Faults
{
    double dropIncoming = 0.0;  // packets to the device that it never sees
    double dropOutgoing = 0.0;  // packets from the device that never leave
    double duplicate = 0.0;     // packets from the device sent twice
    double reorder = 0.0;       // packets from the device held back behind the next one
    int delayMs = 0;            // every packet from the device leaves this much later
    int errorCode = 0;          // answer commands with ERR and this code ...
    int errorCount = 0;         // ... for this many commands (-1: all)
    int waitCount = 0;          // commands answered with a WAI message first ...
    int waitUnits = 0;          // ... asking for this many units of 10 ms ...
    int waitAnswerDelayMs = 0;  // ... and answered for real this much later
};

// The device side of the packet protocol, independent of the transport: it
// answers discovery, version-2 commands (with block transfers in both
// directions) and version-1 commands (with version-1 block transfers in both
// directions). Packets leave through the sender set by the transport.
class EmulatedDevice : public QObject
{
    Q_OBJECT
public:
    static constexpr int BlockSize = 512;
    static constexpr int V1BlockSize = 504;

    EmulatedDevice(quint32 uniqueId, int protocolVersionIndex = 1, QObject *parent = nullptr);

    quint32 uniqueId() const { return m_uniqueId; }
    void setUniqueId(quint32 id) { m_uniqueId = id; }
    int protocolVersionIndex() const { return m_versionIndex; }
    Faults &faults() { return m_faults; }
    void setSeed(quint32 seed) { m_random.seed(seed); }

    // Data a command of this type with REQ reads, sent by block transfer.
    // Types without data are answered at once with four zero bytes. A
    // version-1 device serves its block reads (status bits 0 and 2) from the
    // same table, by the command's type; without data it announces no blocks.
    void setReadData(int type, const QByteArray &data) { m_readData.insert(type, data); }
    // Read data of a command type that one component (version 2) serves in
    // place of the data of setReadData: the components of one device can
    // then report different preset lists.
    void setComponentReadData(int type, int component, const QByteArray &data)
    {
        m_componentReadData.insert(qMakePair(type, component), data);
    }
    // Chooses the data of a version-2 read of this type by the whole command
    // (its header with the component in byte 10, its payload from byte 12);
    // without a choice the type's read data above answers. Runs in the
    // device's thread.
    using ReadDataSource = std::function<std::optional<QByteArray>(const QByteArray &command)>;
    void setReadDataSource(int type, ReadDataSource source) { m_readDataSources.insert(type, std::move(source)); }
    // What a command of this type with REQ and without read data is answered
    // with at once, in place of the four zero bytes.
    void setAnswerPayload(int type, const QByteArray &payload) { m_answerPayload.insert(type, payload); }
    // Called (in the device's thread) with every version-2 command that
    // wrote something once the device has taken it whole: the command as
    // received and its data (the blocks of a block write, else the bytes
    // behind the header). Small models of a device's stores build on it.
    using WriteObserver = std::function<void(const QByteArray &command, const QByteArray &data)>;
    void setWriteObserver(WriteObserver observer) { m_writeObserver = std::move(observer); }
    // The block data of the last completed write of a command type (for a
    // version-1 device: of a block write, status bit 2 without bit 0).
    QByteArray writtenData(int type) const { return m_written.value(type); }
    bool hasWritten(int type) const { return m_written.contains(type); }
    // Every command message the device took (repeats excluded), as received.
    const QList<QByteArray> &commands() const { return m_commands; }
    // The payloads (the bytes behind the 12-byte header) of the commands of
    // this message type whose payload holds at least minimumPayload bytes.
    QList<QByteArray> payloadsOfType(int type, int minimumPayload = 0) const;
    int discoveryCount() const { return m_discoveries; }
    int cancelCount() const { return m_cancels; }

    // The firmware side of one component: the bootloader versions the version
    // query reports (packed major.minor.patch.build, one byte each from the
    // top) and the bytes of the last firmware and bootloader uploads.
    struct FirmwareComponent
    {
        quint32 bootloaderVersion = 0;
        quint32 requiredBootloaderVersion = 0;
        QByteArray firmware;
        QByteArray bootloader;
        int firmwareUploads = 0;
        int bootloaderUploads = 0;
        // The firmware the component runs: the uploaded firmware once the
        // device has installed it and come back.
        QByteArray installedFirmware;
        int installs = 0;
    };
    static constexpr int FirmwareVersionType = 0x02;
    static constexpr int FirmwareUploadType = 0x0B;
    // Component i, made (with its predecessors) on first use.
    FirmwareComponent &firmwareComponent(int index);
    int firmwareComponentCount() const { return m_firmware.size(); }
    // The payload size of version-query answers (70 unless set); a smaller
    // size cuts the answer short.
    void setFirmwareVersionAnswerSize(int bytes) { m_versionAnswerSize = bytes; }

    // How the device carries out a firmware update. A version-2 device told
    // to install (reboot message 0x0C to component 0xFF, payload 0) goes
    // offline after offlineDelayMs and comes back offlineMs later running the
    // uploaded firmware. A version-1 device (and a version-2 device after a
    // version-1 bootloader, 0.0.0.x, was uploaded to it) answers the switch
    // to its bootloader (the version-1 reboot message; 0x0C to 0xFE, payload
    // 1) by going offline and fetching "firmware.bin" over TFTP from the
    // address the message came from, on the port of the setting "tftp/port";
    // it comes back offlineMs after the fetch running the fetched firmware.
    // While offline the device takes no packet at all.
    struct UpdateBehaviour
    {
        int offlineDelayMs = 20;
        int offlineMs = 100;
        bool neverGoesOffline = false;
        bool neverComesBack = false;
        bool refuseFirmware = false; // firmware uploads (not bootloaders) get an error answer ...
        int refusalCode = 5;         // ... with this status code
        bool neverFetches = false;   // the bootloader never asks for the file
        int fetchDelayMs = 0;        // the bootloader asks for the file this much later
        // Bootloader uploads to these components get the error answer with
        // refusalCode.
        QList<int> refuseBootloaderTo;
        // What a bootloader upload sets the component's running bootloader
        // to; the required bootloader when not set.
        std::optional<quint32> bootloaderAfterUpload;
    };
    UpdateBehaviour &updateBehaviour() { return m_update; }
    bool isOffline() const { return m_offline; }
    // Ends an update's offline spell now instead of offlineMs later: the
    // device comes back as it would then (a version-1 bootloader once its
    // fetch has ended, at once when it has). Tests whose program must see the
    // device gone first call it once the program has; their offlineMs is then
    // only the bound of a spell nobody ends. Outside a spell it does nothing.
    void comeBackNow();
    int tftpFetches() const { return m_tftpFetches; }
    // The device's own address (TFTP fetches leave from it) and the address
    // of the program's last packet; set by the transport.
    void setAddress(const QHostAddress &address) { m_address = address; }
    QHostAddress address() const { return m_address; }
    void setPeerAddress(const QHostAddress &address) { m_peerAddress = address; }
    // A small model of a device's preset store: with it on, preset image
    // writes (type 6 with a block) are kept by slot (index, user flag, bank),
    // image reads serve them (an empty block for an empty slot) and erases
    // (type 5) remove them.
    void setPresetStore(bool on) { m_presetStore = on; }
    // A small model of the device's preset list: with it set (32-byte
    // records: byte 0 bit 0 the user flag, byte 1 the bank, byte 2 the
    // index), a preset-list read (type 3 with REQ, selector byte 1 bit 1) is
    // answered with the records in their order behind the word 10 00 FF 00,
    // and a new preset order (type 3 write with CRT bit 0, bit 2 for user
    // presets, one index byte per preset behind the CRT word) puts the
    // records of that category in the order named, in the places they hold.
    // An order that does not name each record of its category once is
    // refused with error code 1.
    void setPresetList(const QList<QByteArray> &records)
    {
        m_presetList = records;
        m_presetListModel = true;
    }
    const QList<QByteArray> &presetList() const { return m_presetList; }
    // A small model of the device's data: with it on, a device-data read
    // (type 2 with REQ, other than the firmware-version query) is answered
    // for its component with the component's 68-byte entry and data element,
    // and device-data writes change them. A write of a whole entry replaces
    // the entry of its component (of every component for 255); the typed
    // entries behind it (or alone, in the short form) are applied: the system
    // vendor data entry (type 2) to the device type id, PCB serial, hardware
    // options and vendor id of every entry, the model information entry
    // (type 4) to the component's element, the PIN entry (type 10) to the flag
    // word of every entry (PIN set, screen locked) and the kept digest.
    void setDeviceDataStore(const QList<QByteArray> &entries, const QList<QByteArray> &elements);
    QByteArray storedEntry(int component) const { return m_storedEntries.value(component); }
    QByteArray storedElement(int component) const { return m_storedElements.value(component); }
    // The 8 digest bytes of the last PIN entry that set a PIN.
    QByteArray storedPinDigest() const { return m_pinDigest; }
    // Commands of these types are refused with the error code.
    void setRefusedTypes(const QList<int> &types, int errorCode)
    {
        m_refusedTypes = types;
        m_refusalCode = errorCode;
    }
    // Chooses, by the whole command as received, whether it is refused: a
    // positive answer is the error code it is refused with; a negative one
    // swallows the command: the device never answers it. Runs in the
    // device's thread, once per command taken.
    using RefusalSource = std::function<int(const QByteArray &command)>;
    void setRefusalSource(RefusalSource source) { m_refusalSource = std::move(source); }

    void setSender(std::function<void(const QByteArray &)> sender) { m_sender = std::move(sender); }
    // A packet from the program.
    void receive(const QByteArray &packet);
    // Sends bytes as they are (through the fault pipeline).
    void sendRaw(const QByteArray &packet) { emitPacket(packet); }
    // Sends a notification (RES clear, NTF set) of this type.
    void sendNotification(quint8 type, const QByteArray &payload, int actionNo = -1);

    // The monitoring stream. While the program's last connection pulse asks
    // for a monitoring period (byte 4 of its payload, in units of 10 ms), the
    // device sends the monitoring payload of each of its components as a
    // notification of type 10 (component in the header) once per period.
    static constexpr int PulseType = 0x09;
    static constexpr int MonitoringType = 10;
    // The payload component sends from now on; an empty one sends nothing.
    void setMonitoringPayload(int component, const QByteArray &payload);
    // The period the last pulse asked for, in ms (0: no monitoring).
    int monitoringPeriodMs() const { return m_monitoringPeriodMs; }
    int monitoringMessagesSent() const { return m_monitoringSent; }

signals:
    void commandReceived(QByteArray message);
    void wentOffline();
    void cameBack();

private:
    enum class Transfer { None, Reading, Writing, Done };

    void receiveV2(const QByteArray &packet);
    void receiveV1(const QByteArray &packet);
    void receiveV1Block(const QByteArray &packet, bool blockData);
    void sendV1Response(quint16 type, quint16 seq, bool error);
    void sendV1Mask(quint64 mask);
    void answerCommand(const QByteArray &command);
    QByteArray answerHeader(const QByteArray &command, quint16 flags) const;
    QByteArray blockMessage(const QByteArray &command, quint16 flags, quint16 n, quint16 count,
                            const QByteArray &data) const;
    void send(const QByteArray &packet);
    void emitPacket(const QByteArray &packet);
    bool chance(double rate);
    bool isFirmwareVersionQuery(const QByteArray &command) const;
    std::optional<QByteArray> chosenReadData(int type, const QByteArray &command) const;
    QByteArray firmwareVersionAnswer(const QByteArray &command);
    void keepFirmware(const QByteArray &command, const QByteArray &data);
    bool isRefusedFirmwareUpload(const QByteArray &command) const;
    void onRebootMessage(const QByteArray &command);
    void installAfterTrigger();
    void enterVersion1Bootloader();
    void goOffline();
    // Comes back offlineMs from now, or at once when comeBackNow() was called
    // in this spell already.
    void returnAfterSpell(bool install);
    void comeBack(bool install);
    bool answerFromModel(const QByteArray &command);
    bool answerFromPresetList(const QByteArray &command);
    void keepPresetImage(const QByteArray &command, const QByteArray &data);
    void onPulse(const QByteArray &command);
    void sendMonitoring();
    bool answerFromDataStore(const QByteArray &command);
    void applyDataEntries(int component, const QByteArray &entries);

    quint32 m_uniqueId;
    int m_versionIndex;
    Faults m_faults;
    QRandomGenerator m_random{1};
    std::function<void(const QByteArray &)> m_sender;
    QHash<int, QByteArray> m_readData;
    QHash<QPair<int, int>, QByteArray> m_componentReadData;
    QHash<int, ReadDataSource> m_readDataSources;
    QHash<int, QByteArray> m_answerPayload;
    QHash<int, QByteArray> m_written;
    WriteObserver m_writeObserver;
    QList<QByteArray> m_commands;
    int m_discoveries = 0;
    QList<FirmwareComponent> m_firmware;
    int m_versionAnswerSize = 70;
    int m_cancels = 0;
    UpdateBehaviour m_update;
    bool m_offline = false;
    int m_offlineSpell = 0;        // counts the spells offline, so that a late timer ends none but its own
    bool m_returnDue = false;      // the spell's end is scheduled ...
    bool m_returnInstalls = false; // ... and installs what the device took
    bool m_returnAsked = false;    // comeBackNow() came before the end was scheduled
    bool m_version1Bootloader = false;
    int m_tftpFetches = 0;
    QHostAddress m_address;
    QHostAddress m_peerAddress;
    TftpClient *m_tftp = nullptr;
    bool m_presetStore = false;
    bool m_presetListModel = false;
    QList<QByteArray> m_presetList;
    bool m_dataStore = false;
    QList<QByteArray> m_storedEntries;
    QList<QByteArray> m_storedElements;
    QByteArray m_pinDigest;
    QHash<quint32, QByteArray> m_presetImages;
    QList<int> m_refusedTypes;
    int m_refusalCode = 1;
    RefusalSource m_refusalSource;
    QHash<int, QByteArray> m_monitoringPayloads;
    QTimer *m_monitoringTimer = nullptr;
    int m_monitoringPeriodMs = 0;
    int m_monitoringSent = 0;

    // The command being served.
    QByteArray m_command;
    int m_seq = -1;
    Transfer m_transfer = Transfer::None;
    QByteArray m_data;
    quint32 m_size = 0;
    int m_nBlocks = 0;
    int m_expected = 0;
    int m_lastBlockSent = -1;
    QByteArray m_lastSent;
    QList<QByteArray> m_held; // packets held back for reordering

    // The version-1 block transfer being served.
    enum class V1Transfer { None, Reading, Writing };
    V1Transfer m_v1Transfer = V1Transfer::None;
    quint16 m_v1Type = 0;
    quint16 m_v1Seq = 0;
    quint64 m_v1Pending = 0;
    int m_v1Size = 0;
    QByteArray m_v1Data;
};

} // namespace Emu
