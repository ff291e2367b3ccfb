/*
 * Keeps a demo device's custom controllers in a map and serves the commands that list, define and
 * read them. A definition write is parsed completely before its entry is stored with default
 * values; a definition read turns the stored entry back into a record and a block. Commands find
 * their controller by the name inside the 34-byte record, and failures leave as exceptions thrown
 * through MockCommand.
 */
#include "pxl/demodevices/mockcusconstore.h"

#include <QDebug>

#include "pxa/converter/binaryconverter.h"
#include "pxa/core/exception.h"
#include "pxl/core/logcategories.h"
#include "pxl/demodevices/mockcommand.h"

namespace Pxl {

// Null for an unknown name. The pointer stays valid while other controllers come and go, as
// std::map does not move its nodes, but ends with the entry itself.
MockCusConStore::Entry *MockCusConStore::find(const QByteArray &name)
{
    const auto it = m_entries.find(name);
    return it == m_entries.end() ? nullptr : &it->second;
}

void MockCusConStore::definitionCommand(MockCommand &command, quint32 uniqueId,
                                        const Pxa::DeviceConfigRepo &registry, bool appendEntry,
                                        const QString &deviceText)
{
    if (command.isRead())
        answerDefinition(command, uniqueId, registry, appendEntry);
    else
        add(command, uniqueId, registry, deviceText);
}

MockCusConStore::Entry MockCusConStore::take(const QByteArray &name)
{
    const auto it = m_entries.find(name);
    if (it == m_entries.end())
        MockCommand::refuse(MockCommand::UnknownResource);
    // Copied first, because erasing destroys the stored entry.
    Entry entry = it->second;
    m_entries.erase(it);
    return entry;
}

QByteArray MockCusConStore::listData() const
{
    // The length is given because the text holds zero bytes, at which a plain C string would end.
    // An empty store still answers with these four bytes.
    QByteArray data("\x02\x00\x00\x00", 4);
    for (const auto &e : m_entries) {
        data += e.second.first.announcement();
    }
    return data;
}

void MockCusConStore::add(const MockCommand &command, quint32 uniqueId, const Pxa::DeviceConfigRepo &registry,
                          const QString &deviceText)
{
    const QByteArray entry = command.cusConRecordEntry();
    // Read outside the try block below, so an unterminated name leaves as TreeImportFailure and
    // not as BadRequest.
    const QByteArray name = MockCommand::listEntryName(entry);
    qCDebug(lcDevices).noquote() << deviceText << "got controller" << QString::fromLatin1(name);
    // Checked up front, since emplace would silently keep the old entry.
    if (m_entries.count(name)) {
        qCWarning(lcDevices).noquote() << "Unrecognised attempt to overwrite CusCon" << QString::fromLatin1(name);
        MockCommand::refuse(MockCommand::UnknownResource);
    }
    // Little-endian length of the block's tail: bytes 40 01 (hex) give 0x0140, or 320. They are
    // also the last two bytes of the list entry.
    const int trailer = command.bodyByte(32) | (command.bodyByte(33) << 8);
    const QByteArray &block = command.block();
    if (trailer < 32 || block.size() < trailer)
        MockCommand::refuse(MockCommand::BadRequest);
    try {
        // The tail begins with the display name: a 500-byte block with a trailer of 64 has it at
        // bytes 436 to 467. The check above keeps the start from going negative.
        const QByteArray displayName = block.mid(block.size() - trailer, 32);
        Pxa::CusConDefinition definition(entry + displayName);
        definition.mergeDevicePart(uniqueId, block, registry);
        const Pxa::CusConValues values = definition.defaultValues();
        m_entries.emplace(name, Entry(definition, values));
    } catch (const Pxa::Exception &e) {
        qCDebug(lcDevices).noquote() << "Error in processing cuscon:" << e.message();
        MockCommand::refuse(MockCommand::BadRequest);
    }
}

void MockCusConStore::answerDefinition(MockCommand &command, quint32 uniqueId,
                                       const Pxa::DeviceConfigRepo &registry, bool appendEntry) const
{
    const QByteArray name = MockCommand::listEntryName(command.cusConRecordEntry());
    const auto it = m_entries.find(name);
    if (it == m_entries.end())
        MockCommand::refuse(MockCommand::UnknownResource);
    // The two zero bytes bring the 32-byte entry to the 34-byte layout that a definition write
    // uses.
    const QByteArray record = QByteArray(2, '\0') + it->second.first.listEntry();
    if (appendEntry)
        command.replaceResponsePayload(command.payload() + record);
    else
        command.replaceResponsePayload(record);
    command.responseBlock = it->second.first.devicePart(uniqueId, registry);
}

void MockCusConStore::answerValues(MockCommand &command, const Pxa::BinaryConverter &converter) const
{
    const QByteArray name = MockCommand::listEntryName(command.cusConRecordEntry());
    const auto it = m_entries.find(name);
    if (it == m_entries.end())
        MockCommand::refuse(MockCommand::UnknownResource);
    command.responseBlock = converter.cusConValuesToBinary(it->second.second);
}

} // namespace Pxl
