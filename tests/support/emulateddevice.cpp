/*
 * Plays the network side of an amplifier for tests: it takes the program's packets in either
 * protocol version and answers them from data the test supplied. Version-2 commands reach
 * answerCommand(), which resets the transfer state and tries injected errors, refusals and the
 * stored models before the generic read, write and plain-command answers. Block transfers then
 * advance one packet at a time, each step driven by a packet from the program. Transfer replies
 * leave through send(), which remembers the last one for resent commands, and then emitPacket(),
 * which applies the output faults. Firmware uploads, reboots and offline spells share m_firmware
 * and m_update and run on timers, so the object needs an event loop.
 */
#include "support/emulateddevice.h"

#include <QTimer>
#include <QtEndian>

#include "pxa/link/tftpserver.h"
#include "support/tftpclient.h"

namespace Emu {

namespace {
constexpr int RebootType = 0x0C;
constexpr quint16 V1RebootValue = 0xB007; // the value field of the version-1 reboot message
enum Flag : quint16 {
    RES = 1u << 0,
    EXP = 1u << 1,
    REQ = 1u << 2,
    ERR = 1u << 3,
    BLS = 1u << 4,
    BLO = 1u << 5,
    WAI = 1u << 6,
    NTF = 1u << 7,
    ANS = 1u << 8,
};

// A read that would pass the end gives 0, so a truncated packet parses as zero flags, sizes or
// numbers. u32() keeps the same rule.
quint16 u16(const QByteArray &b, int offset)
{
    return offset + 2 <= b.size() ? qFromLittleEndian<quint16>(b.constData() + offset) : 0;
}
quint32 u32(const QByteArray &b, int offset)
{
    return offset + 4 <= b.size() ? qFromLittleEndian<quint32>(b.constData() + offset) : 0;
}
// Unlike the readers, the writers check no bounds: the array must already hold the bytes from
// offset on.
void put16(QByteArray &b, int offset, quint16 v)
{
    qToLittleEndian<quint16>(v, b.data() + offset);
}
void put32(QByteArray &b, int offset, quint32 v)
{
    qToLittleEndian<quint32>(v, b.data() + offset);
}
QByteArray le16(quint16 v)
{
    QByteArray b(2, '\0');
    put16(b, 0, v);
    return b;
}
QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    put32(b, 0, v);
    return b;
}
} // namespace

EmulatedDevice::EmulatedDevice(quint32 uniqueId, int protocolVersionIndex, QObject *parent)
    : QObject(parent), m_uniqueId(uniqueId), m_versionIndex(protocolVersionIndex)
{
}

bool EmulatedDevice::chance(double rate)
{
    // A rate of 0 draws no random number, so switched-off faults do not shift the sequence the
    // others see. The draw is below 1, so a rate of 1 hits every time.
    return rate > 0.0 && m_random.generateDouble() < rate;
}

void EmulatedDevice::receive(const QByteArray &packet)
{
    if (m_offline)
        return;
    if (chance(m_faults.dropIncoming))
        return;
    // Byte 1 holds the protocol version in version-2 headers. Shorter or other packets are tried
    // as version 1, where receiveV1() drops what does not fit.
    if (packet.size() >= 12 && quint8(packet.at(1)) == 0x01)
        receiveV2(packet);
    else
        receiveV1(packet);
}

// --- version 2 -------------------------------------------------------------

QByteArray EmulatedDevice::answerHeader(const QByteArray &command, quint16 flags) const
{
    // Starting from the command's own header keeps its type (byte 0), sequence number (bytes 8 and
    // 9) and component (byte 10) in the answer; version, flags, device id and byte 11 are
    // overwritten.
    QByteArray h = command.left(12);
    h.resize(12);
    h[1] = 0x01;
    put16(h, 2, flags);
    put32(h, 4, m_uniqueId);
    h[11] = 0;
    return h;
}

QByteArray EmulatedDevice::blockMessage(const QByteArray &command, quint16 flags, quint16 n, quint16 count,
                                        const QByteArray &data) const
{
    // The block number sits at byte 12, the block count at byte 14 and the data from byte 16. With
    // empty data the same message serves as a request for block n.
    QByteArray m = answerHeader(command, flags);
    m.append(le16(n)).append(le16(count)).append(data);
    return m;
}

void EmulatedDevice::receiveV2(const QByteArray &packet)
{
    const quint16 flags = u16(packet, 2);
    const int type = quint8(packet.at(0));
    const int seq = u16(packet, 8);

    // Without RES the packet is a new command; with it, the packet belongs to the transfer already
    // running.
    if (!(flags & RES)) {
        if (type == 0) {
            // Discovery is answered before the version check, so devices of both versions are
            // found, and it is counted but not recorded in m_commands.
            ++m_discoveries;
            if (m_versionIndex == 1) {
                emitPacket(answerHeader(packet, RES) + le32(0));
            } else {
                // A version-1 device answers discovery with a version-1 response.
                QByteArray r(12, '\0');
                put16(r, 2, 0xC000);
                put32(r, 4, m_uniqueId);
                put16(r, 8, static_cast<quint16>(seq));
                r[10] = static_cast<char>(m_versionIndex);
                emitPacket(r);
            }
            return;
        }
        // Apart from discovery, a version-1 device stays silent on version-2 commands.
        if (m_versionIndex != 1)
            return;
        // Done counts here as well as a running transfer, so a resent command is not executed or
        // recorded twice. After a cancel the state is None, and the same sequence number runs
        // afresh.
        if (seq == m_seq && m_transfer != Transfer::None) {
            // The program resent the command: repeat what was sent last.
            if (!m_lastSent.isEmpty())
                send(m_lastSent);
            return;
        }
        m_commands.append(packet);
        emit commandReceived(packet);
        if (type == PulseType)
            onPulse(packet);
        answerCommand(packet);
        return;
    }

    // Messages of the program with RES: block requests, blocks, cancel requests.
    if (m_versionIndex != 1 || seq != m_seq)
        return;
    if (!(flags & BLO)) {
        // Only a message that interrupts moving blocks counts as a cancel; in state Done it merely
        // closes the exchange.
        if (m_transfer == Transfer::Reading || m_transfer == Transfer::Writing)
            ++m_cancels;
        m_transfer = Transfer::None;
        return;
    }
    const QByteArray payload = packet.mid(12);
    if (payload.size() < 4)
        return;
    const int n = u16(payload, 0);
    if (m_transfer == Transfer::Reading) {
        // The program asks for blocks by number, and a number at or past the count says it has
        // them all: with 2 blocks it asks for 0, then 1, then 2.
        if (n >= m_nBlocks) {
            m_transfer = Transfer::Done; // the final acknowledgement
            return;
        }
        if (n == m_lastBlockSent)
            return; // a copy of a request already served
        // answerCommand() resets this to -1, so the first request for block 0 is not mistaken for
        // a copy.
        m_lastBlockSent = n;
        const quint16 f = RES | BLO | EXP;
        send(blockMessage(m_command, f, static_cast<quint16>(n), static_cast<quint16>(m_nBlocks),
                          m_data.mid(n * BlockSize, BlockSize)));
    } else if (m_transfer == Transfer::Writing) {
        // Only the block next in line is appended. If block 1 comes again while 2 is expected, it
        // is dropped and the reply below asks for 2 once more, so m_data stays in order without
        // gaps.
        if (n == m_expected) {
            m_data.append(payload.mid(4));
            ++m_expected;
        }
        send(blockMessage(m_command, RES | BLO | EXP, static_cast<quint16>(m_expected),
                          static_cast<quint16>(m_nBlocks), QByteArray()));
        // The last reply has just carried a number equal to the count, which acknowledges the
        // final block. The command's own answer follows as a separate message and becomes the one
        // repeated on a resend.
        if (m_expected == m_nBlocks) {
            // Cuts the collected blocks to the size the command announced, in case the last block
            // was padded.
            m_data.truncate(int(m_size));
            m_written.insert(quint8(m_command.at(0)), m_data);
            // m_command is still the write command, whose header and body tell the component or
            // preset slot the data belongs to.
            keepFirmware(m_command, m_data);
            keepPresetImage(m_command, m_data);
            m_transfer = Transfer::Done;
            send(answerHeader(m_command, RES));
            if (m_writeObserver)
                m_writeObserver(m_command, m_data);
        }
    }
}

// Starts a new exchange: everything left from the previous one is cleared first, then the first
// stage that handles the command ends the search. Each stage must leave m_transfer at something
// other than None, or a resent command would be executed again.
void EmulatedDevice::answerCommand(const QByteArray &command)
{
    const quint16 flags = u16(command, 2);
    const int type = quint8(command.at(0));
    m_command = command;
    m_seq = u16(command, 8);
    m_transfer = Transfer::None;
    m_lastSent.clear();
    m_lastBlockSent = -1;
    m_data.clear();

    // A positive count runs down and a negative one never does: 2 fails the next two commands, -1
    // fails them all until the test changes it.
    if (m_faults.errorCode != 0 && m_faults.errorCount != 0) {
        if (m_faults.errorCount > 0)
            --m_faults.errorCount;
        m_transfer = Transfer::Done;
        send(answerHeader(command, RES | ERR) + le16(quint16(m_faults.errorCode)) + le16(0));
        return;
    }

    // Refusing here, before a block is requested, means that no part of the image is transferred
    // or stored.
    if (isRefusedFirmwareUpload(command)) {
        m_transfer = Transfer::Done;
        send(answerHeader(command, RES | ERR) + le16(quint16(m_update.refusalCode)) + le16(0));
        return;
    }
    // Answers from the models go out at once; the wait fault further down applies only to commands
    // the models leave over.
    if (answerFromModel(command))
        return;

    // Captures the command by value because a wait fault runs this later from a timer, when the
    // caller's packet may be gone.
    auto serve = [this, command, flags, type] {
        if (flags & REQ) {
            if (isFirmwareVersionQuery(command)) {
                m_transfer = Transfer::Done;
                send(answerHeader(command, RES) + firmwareVersionAnswer(command));
            } else if (const std::optional<QByteArray> chosen = chosenReadData(type, command);
                       chosen || m_componentReadData.contains(qMakePair(type, int(quint8(command.at(10)))))
                       || m_readData.contains(type)) {
                // The most specific data wins: the test's callback, then the data set for this
                // component, then the data set for the type. An empty array from the callback
                // still counts as chosen and gives a read of size 0.
                m_data = chosen ? *chosen
                                : m_componentReadData.value(qMakePair(type, int(quint8(command.at(10)))),
                                                            m_readData.value(type));
                // Rounds up: BlockSize bytes make 1 block and BlockSize + 1 make 2. Zero is
                // handled apart because the formula would not give 0 for it.
                m_nBlocks = m_data.isEmpty() ? 0 : (m_data.size() - 1) / BlockSize + 1;
                m_transfer = m_nBlocks == 0 ? Transfer::Done : Transfer::Reading;
                // Only the size is announced here; the data follows block by block as receiveV2()
                // gets the requests.
                send(answerHeader(command, RES | EXP | BLS) + le32(quint32(m_data.size())));
            } else {
                m_transfer = Transfer::Done;
                // A read nobody prepared data for still gets an answer, by default four zero
                // bytes, so the program does not run into a timeout.
                send(answerHeader(command, RES) + m_answerPayload.value(type, le32(0)));
            }
        } else if (flags & BLS) {
            m_size = u32(command, 12);
            m_nBlocks = m_size == 0 ? 0 : int((m_size - 1) / BlockSize + 1);
            m_expected = 0;
            // The blocks are collected in place (bounded: a command can announce any size).
            m_data.reserve(int(qMin<quint32>(m_size, 64u << 20)));
            // No block will arrive to finish an empty write, so it is completed and reported right
            // here.
            if (m_nBlocks == 0) {
                m_written.insert(type, QByteArray());
                keepFirmware(command, QByteArray());
                m_transfer = Transfer::Done;
                send(answerHeader(command, RES));
                if (m_writeObserver)
                    m_writeObserver(command, QByteArray());
            } else {
                m_transfer = Transfer::Writing;
                // Asks for block 0, which sets the program sending.
                send(blockMessage(command, RES | BLO | EXP, 0, static_cast<quint16>(m_nBlocks), QByteArray()));
            }
        } else {
            m_written.insert(type, command.mid(12));
            // An upload without blocks is counted too, with an empty image.
            keepFirmware(command, QByteArray());
            m_transfer = Transfer::Done;
            send(answerHeader(command, RES));
            if (m_writeObserver)
                m_writeObserver(command, command.mid(12));
            // Comes after the answer, since the reboot can take the device offline at once.
            if (type == RebootType)
                onRebootMessage(command);
        }
    };

    if (m_faults.waitCount != 0) {
        if (m_faults.waitCount > 0)
            --m_faults.waitCount;
        // Done makes a resend during the wait repeat the wait message instead of running the
        // command a second time.
        m_transfer = Transfer::Done;
        QByteArray wai = answerHeader(command, RES | EXP | WAI);
        wai.append('\0').append('\0').append(le16(quint16(m_faults.waitUnits)));
        send(wai);
        const int seq = m_seq;
        // If a command with another sequence number has arrived meanwhile, the late answer is
        // dropped, as it would overwrite the state of the newer exchange.
        QTimer::singleShot(m_faults.waitAnswerDelayMs, this, [this, serve, seq] {
            if (m_seq == seq)
                serve();
        });
        return;
    }
    serve();
}

// Grows the list on demand: asking for component 3 of an empty list creates entries 0 to 3.
// enterVersion1Bootloader() later hands its image to each entry, so merely looked-up components
// count there.
EmulatedDevice::FirmwareComponent &EmulatedDevice::firmwareComponent(int index)
{
    while (m_firmware.size() <= index)
        m_firmware.append(FirmwareComponent());
    return m_firmware[index];
}

bool EmulatedDevice::isFirmwareVersionQuery(const QByteArray &command) const
{
    // The type alone is not enough: only a read whose first payload byte is 1 asks for versions.
    // Others of this type take the normal read path.
    return quint8(command.at(0)) == FirmwareVersionType && (u16(command, 2) & REQ) && command.size() > 12
        && quint8(command.at(12)) == 0x01;
}

QByteArray EmulatedDevice::firmwareVersionAnswer(const QByteArray &command)
{
    // Bytes 6 and 10 of the answer: the running and the required bootloader.
    const FirmwareComponent &c = firmwareComponent(quint8(command.at(10)));
    QByteArray payload(70, '\0');
    put32(payload, 6, c.bootloaderVersion);
    put32(payload, 10, c.requiredBootloaderVersion);
    // Lets a test have a device that answers with fewer fields. Values above 70 change nothing and
    // negative ones give an empty payload.
    payload.truncate(qMax(0, m_versionAnswerSize));
    return payload;
}

void EmulatedDevice::keepFirmware(const QByteArray &command, const QByteArray &data)
{
    if (command.size() < 12 || quint8(command.at(0)) != FirmwareUploadType)
        return;
    // The bootloader flag opens the payload, behind the size word of a block write.
    const int flagAt = 12 + ((u16(command, 2) & BLS) ? 4 : 0);
    // Only the value 1 marks a bootloader image; a missing flag byte means ordinary firmware.
    const bool bootloader = command.size() > flagAt && command.at(flagAt) == 1;
    FirmwareComponent &c = firmwareComponent(quint8(command.at(10)));
    if (bootloader) {
        c.bootloader = data;
        ++c.bootloaderUploads;
        // Unless the test sets another version, the upload brings the component to the one it
        // requires, so the next version query reports both as equal. For the check below,
        // 0x000000FF still speaks version 1 and 0x00000100 no longer does.
        c.bootloaderVersion = m_update.bootloaderAfterUpload.value_or(c.requiredBootloaderVersion);
        // Bootloaders 0.0.0.x speak version 1.
        m_version1Bootloader = (c.bootloaderVersion >> 8) == 0;
    } else {
        // The image is only kept here; comeBack() is what turns it into the installed one.
        c.firmware = data;
        ++c.firmwareUploads;
    }
}

bool EmulatedDevice::isRefusedFirmwareUpload(const QByteArray &command) const
{
    if (command.size() < 12 || quint8(command.at(0)) != FirmwareUploadType)
        return false;
    const int flagAt = 12 + ((u16(command, 2) & BLS) ? 4 : 0);
    // Bootloader uploads are refused for chosen components, ordinary firmware for all components
    // together.
    if (command.size() > flagAt && command.at(flagAt) == 1)
        return m_update.refuseBootloaderTo.contains(int(quint8(command.at(10))));
    return m_update.refuseFirmware;
}

void EmulatedDevice::onRebootMessage(const QByteArray &command)
{
    const quint8 component = quint8(command.at(10));
    // A reboot message without payload counts as value 0, so sent to component 0xFF it triggers
    // the installation. Combinations not listed below have been answered but have no effect.
    const quint8 what = command.size() > 12 ? quint8(command.at(12)) : 0;
    if (component == 0xFF && what == 0)
        installAfterTrigger();
    else if (component == 0xFE && what == 1 && m_version1Bootloader)
        enterVersion1Bootloader();
}

void EmulatedDevice::installAfterTrigger()
{
    if (m_update.neverGoesOffline)
        return;
    // The delay leaves the device reachable for a while after its answer, as the program may still
    // talk to it before it vanishes.
    QTimer::singleShot(m_update.offlineDelayMs, this, [this] {
        goOffline();
        if (!m_update.neverComesBack)
            returnAfterSpell(true);
    });
}

void EmulatedDevice::enterVersion1Bootloader()
{
    goOffline();
    // A fetch already running is not started twice. With neverFetches the device just stays
    // offline, since nothing then makes its return due.
    if (m_update.neverFetches || m_tftp)
        return;
    m_tftp = new TftpClient(m_address, this);
    // Ends the fetch on success and failure alike. The client is deleted later because this can
    // run inside one of its own signals, and the pointer is cleared so that a later reboot can
    // fetch again.
    auto done = [this](bool fetched) {
        m_tftp->deleteLater();
        m_tftp = nullptr;
        if (!m_update.neverComesBack)
            returnAfterSpell(fetched);
    };
    connect(m_tftp, &TftpClient::finished, this, [this, done](const QByteArray &data) {
        ++m_tftpFetches;
        // The fetched file names no component, so all known ones get it, and component 0 if none
        // is known yet.
        const int components = qMax(1, m_firmware.size());
        for (int i = 0; i < components; ++i) {
            FirmwareComponent &c = firmwareComponent(i);
            c.firmware = data;
            ++c.firmwareUploads;
        }
        done(true);
    });
    // A failed fetch still ends the spell, but the device returns without installing anything.
    connect(m_tftp, &TftpClient::failed, this, [done](const QString &) { done(false); });
    TftpClient *client = m_tftp;
    auto fetch = [this, client, done] {
        if (!client->fetch(m_peerAddress, Pxa::TftpServer::configuredPort(), QByteArrayLiteral("firmware.bin")))
            done(false);
    };
    // The client is the timer's context object, so a client deleted before the delay is over is
    // not used.
    if (m_update.fetchDelayMs > 0)
        QTimer::singleShot(m_update.fetchDelayMs, client, fetch);
    else
        fetch();
}

void EmulatedDevice::goOffline()
{
    // Going offline twice is one spell: the counter, the flags and the signal change only on the
    // first call.
    if (m_offline)
        return;
    m_offline = true;
    ++m_offlineSpell;
    m_returnDue = false;
    m_returnAsked = false;
    emit wentOffline();
}

void EmulatedDevice::returnAfterSpell(bool install)
{
    // The return needs two things in either order: the spell's work done (m_returnDue) and its
    // time up or the test's request (m_returnAsked). If the request came first, the device returns
    // right here.
    m_returnDue = true;
    m_returnInstalls = install;
    if (m_returnAsked) {
        comeBack(install);
        return;
    }
    // A spell ended early by comeBackNow() is over: its timer has nothing left to end.
    const int spell = m_offlineSpell;
    QTimer::singleShot(m_update.offlineMs, this, [this, spell] {
        // For example, the timer of spell 3 finds the counter at 4 once a new spell has begun, and
        // leaves that one alone.
        if (spell == m_offlineSpell && m_offline && m_returnDue)
            comeBack(m_returnInstalls);
    });
}

void EmulatedDevice::comeBackNow()
{
    if (!m_offline)
        return;
    if (m_returnDue)
        comeBack(m_returnInstalls);
    else
        m_returnAsked = true;
}

void EmulatedDevice::comeBack(bool install)
{
    m_returnDue = false;
    m_returnAsked = false;
    if (install) {
        for (FirmwareComponent &c : m_firmware) {
            // Components that never got an image keep what they have and count no installation.
            if (c.firmware.isEmpty())
                continue;
            c.installedFirmware = c.firmware;
            ++c.installs;
        }
    }
    // Must precede the signal, so that whoever reacts to it already meets a device that receives
    // packets.
    m_offline = false;
    emit cameBack();
}

// The slot key of a preset command: index, user flag and bank from the body
// (behind the size word of a block write).
static quint32 presetSlotKey(const QByteArray &command)
{
    const int at = 12 + ((u16(command, 2) & BLS) ? 4 : 0);
    const auto byte = [&command](int i) { return i < command.size() ? quint8(command.at(i)) : 0u; };
    // Index 5 with the user flag in bank 2 gives 0x20105. Bytes a short command lacks read as 0,
    // and reads, writes and erases of one slot must all arrive at the same key.
    return byte(at + 2) | ((byte(at) & 1u) << 8) | (byte(at + 3) << 16);
}

// Returns true when the command is dealt with, which includes deliberate silence. Refusals come
// first and so also cover commands the stores could answer.
bool EmulatedDevice::answerFromModel(const QByteArray &command)
{
    const int type = quint8(command.at(0));
    const quint16 flags = u16(command, 2);
    if (m_refusedTypes.contains(type)) {
        m_transfer = Transfer::Done;
        send(answerHeader(command, RES | ERR) + le16(quint16(m_refusalCode)) + le16(0));
        return true;
    }
    if (m_refusalSource) {
        // The source answers 0 for no refusal, a positive error code to send, or a negative value
        // for no reply at all. In the last case m_lastSent stays empty, so resends meet silence
        // too.
        if (const int code = m_refusalSource(command)) {
            m_transfer = Transfer::Done;
            if (code < 0)
                return true;
            send(answerHeader(command, RES | ERR) + le16(quint16(code)) + le16(0));
            return true;
        }
    }
    if (answerFromDataStore(command))
        return true;
    if (answerFromPresetList(command))
        return true;
    if (!m_presetStore)
        return false;
    if (type == 0x06 && (flags & REQ)) {
        // A slot never written gives an empty image, which is reported as a read of size 0 and not
        // as an error.
        m_data = m_presetImages.value(presetSlotKey(command));
        m_nBlocks = m_data.isEmpty() ? 0 : (m_data.size() - 1) / BlockSize + 1;
        m_transfer = m_nBlocks == 0 ? Transfer::Done : Transfer::Reading;
        send(answerHeader(command, RES | EXP | BLS) + le32(quint32(m_data.size())));
        return true;
    }
    if (type == 0x05 && !(flags & REQ)) {
        m_presetImages.remove(presetSlotKey(command));
        m_transfer = Transfer::Done;
        send(answerHeader(command, RES));
        return true;
    }
    // Preset writes end up here on purpose: the generic block write collects them, and
    // keepPresetImage() stores them once complete.
    return false;
}

bool EmulatedDevice::answerFromPresetList(const QByteArray &command)
{
    const quint16 flags = u16(command, 2);
    const int at = 12 + ((flags & BLS) ? 4 : 0);
    if (!m_presetListModel || quint8(command.at(0)) != 0x03 || command.size() < at + 4)
        return false;
    const quint8 crt0 = quint8(command.at(at));
    const quint8 crt1 = quint8(command.at(at + 1));
    if ((flags & REQ) && (crt1 & 0x02) && !(crt0 & 0x02)) {
        m_data = QByteArray::fromHex("1000ff00");
        for (const QByteArray &record : qAsConst(m_presetList))
            m_data += record;
        // Needs no test for zero, because the four leading bytes are there even when the list has
        // no records.
        m_nBlocks = (m_data.size() - 1) / BlockSize + 1;
        m_transfer = Transfer::Reading;
        send(answerHeader(command, RES | EXP | BLS) + le32(quint32(m_data.size())));
        return true;
    }
    // Other messages of this type go back to the generic answers; only a write with bit 0 set
    // carries a new order.
    if ((flags & REQ) || !(crt0 & 0x01))
        return false;
    // A new order of the records of one category, in the places they hold.
    const bool up = crt0 & 0x04;
    const QByteArray order = command.mid(at + 4);
    // Records of the other category keep their places. If the chosen ones hold places 0, 2 and 3
    // with indices 4, 7 and 9, the order 9, 4, 7 fills 0, 2 and 3 that way and leaves place 1
    // alone.
    QList<int> places;
    for (int i = 0; i < m_presetList.size(); ++i)
        if (bool(quint8(m_presetList.at(i).at(0)) & 1) == up)
            places.append(i);
    QList<QByteArray> ordered;
    // Each match is taken out, so an index named twice finds nothing the second time.
    QList<int> left = places;
    for (char index : order) {
        int found = -1;
        for (int k = 0; k < left.size() && found < 0; ++k)
            if (m_presetList.at(left.at(k)).at(2) == index)
                found = k;
        if (found < 0)
            break;
        ordered.append(m_presetList.at(left.takeAt(found)));
    }
    m_transfer = Transfer::Done;
    // The order must name each record of the category exactly once. An unknown, repeated or
    // left-out index gives an error, and the list is still unchanged at this point.
    if (ordered.size() != order.size() || !left.isEmpty()) {
        send(answerHeader(command, RES | ERR) + le16(1) + le16(0));
        return true;
    }
    for (int k = 0; k < places.size(); ++k)
        m_presetList[places.at(k)] = ordered.at(k);
    send(answerHeader(command, RES));
    return true;
}

void EmulatedDevice::setDeviceDataStore(const QList<QByteArray> &entries, const QList<QByteArray> &elements)
{
    m_dataStore = true;
    m_storedEntries = entries;
    m_storedElements = elements;
    // Both lists are indexed by component when a read is answered, so each entry needs an element,
    // even an empty one.
    while (m_storedElements.size() < m_storedEntries.size())
        m_storedElements.append(QByteArray());
}

bool EmulatedDevice::answerFromDataStore(const QByteArray &command)
{
    constexpr int DeviceDataType = 0x02;
    constexpr int EntrySize = 68;
    const quint16 flags = u16(command, 2);
    if (!m_dataStore || quint8(command.at(0)) != DeviceDataType || (flags & BLS) || isFirmwareVersionQuery(command))
        return false;
    const int component = quint8(command.at(10));
    if (flags & REQ) {
        // A component without a stored entry is left to the generic read data.
        if (component >= m_storedEntries.size())
            return false;
        m_transfer = Transfer::Done;
        // Sent whole in one message, without a block transfer.
        send(answerHeader(command, RES) + le16(0) + m_storedEntries.at(component) + m_storedElements.at(component));
        return true;
    }
    const QByteArray payload = command.mid(12);
    if (payload.size() < 2)
        return false;
    m_written.insert(DeviceDataType, payload);
    QByteArray entries = payload.mid(2);
    // A zero first byte says that a complete 68-byte entry leads the data. It replaces that of the
    // addressed component, or of all for 0xFF; what follows is a run of typed entries.
    if (payload.at(0) == 0 && entries.size() >= EntrySize) {
        const QByteArray entry = entries.left(EntrySize);
        for (int c = 0; c < m_storedEntries.size(); ++c) {
            if (component == 0xFF || component == c)
                m_storedEntries[c] = entry;
        }
        entries = entries.mid(EntrySize);
    }
    applyDataEntries(component, entries);
    m_transfer = Transfer::Done;
    send(answerHeader(command, RES));
    return true;
}

// Walks entries of type byte, length byte and content, where the length includes those two bytes.
// Entries applied before a malformed one stay applied.
void EmulatedDevice::applyDataEntries(int component, const QByteArray &entries)
{
    int at = 0;
    while (at + 2 <= entries.size()) {
        const int type = quint8(entries.at(at));
        const int length = quint8(entries.at(at + 1));
        // A length below 2 could keep the walk from advancing, and one past the end would read
        // missing bytes.
        if (length < 2 || at + length > entries.size())
            return;
        const QByteArray entry = entries.mid(at, length);
        // These values belong to the whole device, so they go into the entries of all components,
        // whichever was addressed.
        if (type == 2 && length >= 11) {
            for (QByteArray &stored : m_storedEntries) {
                stored.replace(0, 2, entry.mid(6, 2));   // device type id
                stored.replace(8, 2, entry.mid(8, 2));   // PCB serial
                stored.replace(22, 4, entry.mid(2, 4));  // hardware options
                stored[65] = entry.at(10);               // vendor id
            }
        } else if (type == 4 && component < m_storedElements.size()) {
            // The component's model information entry is replaced, or added.
            QByteArray &element = m_storedElements[component];
            int e = 0;
            bool replaced = false;
            while (e + 2 <= element.size()) {
                const int l = quint8(element.at(e + 1));
                // A zero length would loop here forever; the search stops and the new entry is
                // appended instead.
                if (l == 0)
                    break;
                if (quint8(element.at(e)) == 4) {
                    element.replace(e, l, entry);
                    replaced = true;
                    break;
                }
                e += l;
            }
            if (!replaced)
                element.append(entry);
        } else if (type == 10 && length >= 14) {
            // Bits 0 and 1 choose which settings change, bits 2 and 3 give their new state. 0x05
            // sets 0x0002 in the word, 0x01 clears it, and both leave 0x0004 as it was.
            const quint8 pinFlags = quint8(entry.at(2));
            for (QByteArray &stored : m_storedEntries) {
                quint16 word = u16(stored, 10);
                if (pinFlags & 0x01)
                    word = (pinFlags & 0x04) ? (word | 0x0002) : (word & ~0x0002);
                if (pinFlags & 0x02)
                    word = (pinFlags & 0x08) ? (word | 0x0004) : (word & ~0x0004);
                put16(stored, 10, word);
            }
            // The digest follows the first setting: stored when it is switched on, emptied when it
            // is switched off, untouched when it is not addressed.
            if (pinFlags & 0x01)
                m_pinDigest = (pinFlags & 0x04) ? entry.mid(6, 8) : QByteArray();
        }
        at += length;
    }
}

void EmulatedDevice::keepPresetImage(const QByteArray &command, const QByteArray &data)
{
    if (m_presetStore && quint8(command.at(0)) == 0x06)
        m_presetImages.insert(presetSlotKey(command), data);
}

void EmulatedDevice::sendNotification(quint8 type, const QByteArray &payload, int actionNo)
{
    QByteArray m(12, '\0');
    m[0] = static_cast<char>(type);
    m[1] = 0x01;
    quint16 flags = NTF;
    // A negative number means the notification belongs to no action, so ANS and byte 11 stay
    // clear.
    if (actionNo >= 0) {
        flags |= ANS;
        m[11] = static_cast<char>(actionNo);
    }
    put16(m, 2, flags);
    put32(m, 4, m_uniqueId);
    m.append(payload);
    // Bypasses send(), so that a notification in the middle of a transfer does not replace the
    // reply kept for a resend.
    emitPacket(m);
}

std::optional<QByteArray> EmulatedDevice::chosenReadData(int type, const QByteArray &command) const
{
    const auto source = m_readDataSources.constFind(type);
    // No value means the callback passes and other data may serve; an empty array is an answer in
    // itself.
    return source != m_readDataSources.constEnd() && *source ? (*source)(command) : std::nullopt;
}

void EmulatedDevice::setMonitoringPayload(int component, const QByteArray &payload)
{
    m_monitoringPayloads.insert(component, payload);
}

void EmulatedDevice::onPulse(const QByteArray &command)
{
    if (command.size() < 12 + 5)
        return;
    // The period comes in units of 10 ms: 20 gives 200 ms, and 0 stops the monitoring.
    m_monitoringPeriodMs = 10 * quint8(command.at(12 + 4));
    if (!m_monitoringTimer) {
        m_monitoringTimer = new QTimer(this);
        connect(m_monitoringTimer, &QTimer::timeout, this, &EmulatedDevice::sendMonitoring);
    }
    if (m_monitoringPeriodMs == 0) {
        // Pulses that repeat the same period leave the timer running; restarting it each time
        // would push the next message back and could suppress it altogether.
        m_monitoringTimer->stop();
    } else if (!m_monitoringTimer->isActive() || m_monitoringTimer->interval() != m_monitoringPeriodMs) {
        m_monitoringTimer->start(m_monitoringPeriodMs);
    }
}

void EmulatedDevice::sendMonitoring()
{
    // The timer keeps running through an offline spell, so monitoring resumes by itself when the
    // device returns.
    if (m_offline)
        return;
    for (auto it = m_monitoringPayloads.cbegin(); it != m_monitoringPayloads.cend(); ++it) {
        if (it.value().isEmpty())
            continue;
        QByteArray m(12, '\0');
        m[0] = static_cast<char>(MonitoringType);
        m[1] = 0x01;
        put16(m, 2, NTF);
        put32(m, 4, m_uniqueId);
        m[10] = static_cast<char>(it.key());
        m.append(it.value());
        emitPacket(m);
        ++m_monitoringSent;
    }
}

// --- version 1 -------------------------------------------------------------

void EmulatedDevice::receiveV1(const QByteArray &packet)
{
    // Block packets of the program: block transfer responses (DC FE, mask,
    // 00 80) and block data (marker, block number, data).
    static const QByteArray marker = QByteArray::fromHex("DEADBABE0815FF");
    if (packet.size() == 12 && u16(packet, 0) == 0xFEDC) {
        receiveV1Block(packet, false);
        return;
    }
    if (packet.size() >= 8 && packet.startsWith(marker)) {
        receiveV1Block(packet, true);
        return;
    }
    QByteArray message = packet;
    // The 16-byte form is the 12-byte message behind a 4-byte prefix, which is stripped before the
    // length check.
    if (message.size() == 16 && quint8(message.at(0)) == 0xDB && quint8(message.at(1)) == 0xDA)
        message = message.mid(4);
    // Bit 15 marks a response, so such a message is not taken as a command.
    if (message.size() != 12 || (u16(message, 2) & 0x8000))
        return;
    const quint16 type = u16(message, 0);
    const quint16 status = u16(message, 2);
    const quint16 seq = u16(message, 10);
    // Type 0 is shared with the reboot message, and the value field tells them apart. Like its
    // version-2 counterpart, discovery is answered by devices of either version.
    if (type == 0 && u16(message, 8) == 0) {
        ++m_discoveries;
        QByteArray r(12, '\0');
        put16(r, 0, type);
        put16(r, 2, 0xC000);
        put32(r, 4, m_uniqueId);
        put16(r, 8, seq);
        r[10] = static_cast<char>(m_versionIndex);
        emitPacket(r);
        return;
    }
    if (m_versionIndex != 0)
        return;
    if (m_v1Transfer != V1Transfer::None && seq == m_v1Seq) {
        // The program resent the command: repeat what was sent last.
        if (!m_lastSent.isEmpty())
            send(m_lastSent);
        return;
    }
    m_commands.append(message);
    emit commandReceived(message);
    m_v1Transfer = V1Transfer::None;
    m_lastSent.clear();
    const bool error = m_faults.errorCode != 0 && m_faults.errorCount != 0;
    if (error && m_faults.errorCount > 0)
        --m_faults.errorCount;
    // Without status bit 2 there are no blocks to move and the response ends the command. An
    // injected error ends it the same way, before a transfer starts.
    if (error || !(status & 0x0004)) {
        sendV1Response(type, seq, error);
        // The reboot message takes a version-1 device into its bootloader.
        if (!error && type == 0 && u16(message, 8) == V1RebootValue)
            enterVersion1Bootloader();
        return;
    }
    // A block transfer: the device names the blocks it sends or wants in a
    // block transfer response and answers the command once they have moved.
    m_v1Type = type;
    m_v1Seq = seq;
    m_v1Data.clear();
    // Status bit 0 set means the program reads; otherwise it writes and the value field gives the
    // size.
    if (status & 0x0001) {
        m_v1Data = m_readData.value(type);
        m_v1Transfer = V1Transfer::Reading;
    } else {
        m_v1Size = u16(message, 8);
        m_v1Transfer = V1Transfer::Writing;
    }
    const int size = m_v1Transfer == V1Transfer::Reading ? m_v1Data.size() : m_v1Size;
    // The mask has one bit per block, which limits a transfer to 64 blocks.
    const int blocks = qMin((size + V1BlockSize - 1) / V1BlockSize, 64);
    // Three blocks give 0b111. The full 64 are set directly because shifting a 64-bit value by 64
    // is undefined.
    m_v1Pending = blocks >= 64 ? ~quint64(0) : (quint64(1) << blocks) - 1;
    // Allocated in full beforehand, since blocks may arrive in any order and are put in place by
    // number.
    if (m_v1Transfer == V1Transfer::Writing)
        m_v1Data = QByteArray(blocks * V1BlockSize, '\0');
    sendV1Mask(m_v1Pending);
    // An empty write has no block to end it and finishes here. An empty read instead waits for the
    // program's empty mask.
    if (m_v1Pending == 0 && m_v1Transfer == V1Transfer::Writing) {
        m_written.insert(type, QByteArray());
        m_v1Transfer = V1Transfer::None;
        sendV1Response(type, seq, false);
    }
}

void EmulatedDevice::receiveV1Block(const QByteArray &packet, bool blockData)
{
    if (m_versionIndex != 0)
        return;
    if (m_v1Transfer == V1Transfer::None) {
        // The program missed the answer that ended the transfer.
        if (!m_lastSent.isEmpty())
            send(m_lastSent);
        return;
    }
    if (m_v1Transfer == V1Transfer::Reading && !blockData) {
        // The program's mask names the blocks it still needs; an empty mask
        // ends the read with the response.
        const quint64 mask = quint64(u32(packet, 2)) | (quint64(u32(packet, 6)) << 32);
        if (mask == 0) {
            m_v1Transfer = V1Transfer::None;
            sendV1Response(m_v1Type, m_v1Seq, false);
            return;
        }
        // Serves the lowest block still missing, one per mask: for 0b110 that is block 1. The loop
        // ends because the mask is not zero.
        int k = 0;
        while (!(mask & (quint64(1) << k)))
            ++k;
        QByteArray block = QByteArray::fromHex("DEADBABE0815FF");
        block.append(static_cast<char>(k));
        block.append(m_v1Data.mid(k * V1BlockSize, V1BlockSize));
        send(block);
    } else if (m_v1Transfer == V1Transfer::Writing && blockData) {
        const int k = quint8(packet.at(7));
        if (k >= 64 || !(m_v1Pending & (quint64(1) << k))) {
            sendV1Mask(m_v1Pending); // a copy: the program missed the mask
            return;
        }
        const QByteArray data = packet.mid(8, V1BlockSize);
        // The write goes by block number, so order does not matter, and the bit cleared below
        // keeps a copy from being stored again.
        m_v1Data.replace(k * V1BlockSize, data.size(), data);
        m_v1Pending &= ~(quint64(1) << k);
        sendV1Mask(m_v1Pending);
        // The empty mask just sent acknowledges the last block; the response to the command
        // follows it.
        if (m_v1Pending == 0) {
            m_v1Data.truncate(m_v1Size);
            m_written.insert(m_v1Type, m_v1Data);
            m_v1Transfer = V1Transfer::None;
            sendV1Response(m_v1Type, m_v1Seq, false);
        }
    }
}

void EmulatedDevice::sendV1Mask(quint64 mask)
{
    // The mask travels as two 32-bit halves, blocks 0 to 31 at byte 2 and 32 to 63 at byte 6, the
    // layout receiveV1Block() also reads.
    QByteArray r(12, '\0');
    put16(r, 0, 0xFEDC);
    put32(r, 2, quint32(mask & 0xFFFFFFFFu));
    put32(r, 6, quint32(mask >> 32));
    put16(r, 10, 0x8000);
    send(r);
}

void EmulatedDevice::sendV1Response(quint16 type, quint16 seq, bool error)
{
    QByteArray r(12, '\0');
    put16(r, 0, type);
    // The device echoes bit 0 in its responses: the program reads bit 0 of
    // every answer it routes as the response flag.
    put16(r, 2, error ? 0xA001 : 0xC001);
    put32(r, 4, m_uniqueId);
    // A command carries its sequence number at byte 10, a response at byte 8.
    put16(r, 8, seq);
    send(r);
}

// --- output with faults ----------------------------------------------------

void EmulatedDevice::send(const QByteArray &packet)
{
    // Remembered before the faults apply, so a reply that gets dropped can still be repeated when
    // the program resends.
    m_lastSent = packet;
    emitPacket(packet);
}

void EmulatedDevice::emitPacket(const QByteArray &packet)
{
    if (chance(m_faults.dropOutgoing))
        return;
    QList<QByteArray> out;
    if (chance(m_faults.reorder)) {
        // A held packet waits for the next one that is neither dropped nor held and leaves after
        // it: A held, then B, goes out as B, A. Without a later packet it stays here.
        m_held.append(packet);
        return;
    }
    out.append(packet);
    if (chance(m_faults.duplicate))
        out.append(packet);
    out.append(m_held);
    m_held.clear();
    for (const QByteArray &p : out) {
        if (!m_sender)
            continue;
        if (m_faults.delayMs > 0) {
            // The timer gets its own copies of the sender and the packet, as both the member and
            // the loop variable may have changed when it fires.
            auto sender = m_sender;
            QTimer::singleShot(m_faults.delayMs, this, [sender, p] { sender(p); });
        } else {
            m_sender(p);
        }
    }
}

// Searches the recorded commands only, in order of arrival. Resends are not among them while their
// exchange is remembered, and block data is not either: a block write shows just its announcement.
QList<QByteArray> EmulatedDevice::payloadsOfType(int type, int minimumPayload) const
{
    constexpr int HeaderSize = 12;
    QList<QByteArray> payloads;
    for (const QByteArray &message : m_commands) {
        if (message.size() >= HeaderSize + minimumPayload && quint8(message.at(0)) == type)
            payloads.append(message.mid(HeaderSize));
    }
    return payloads;
}

} // namespace Emu
