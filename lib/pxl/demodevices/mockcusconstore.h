#pragma once

#include <QByteArray>
#include <map>
#include <utility>

#include "pxa/cuscon/cuscondefinition.h"
#include "pxa/cuscon/cusconvalues.h"

namespace Pxa {
class BinaryConverter;
class DeviceConfigRepo;
}

namespace Pxl {

class MockCommand;

// The custom controllers a demo device stores, keyed by name in
// byte-wise order, each with its definition and its values (whose bypass
// flag is that of the whole controller).
class MockCusConStore
{
public:
    using Entry = std::pair<Pxa::CusConDefinition, Pxa::CusConValues>;
    using Map = std::map<QByteArray, Entry>;

    const Map &entries() const { return m_entries; }
    Map &entries() { return m_entries; }
    Entry *find(const QByteArray &name);
    // Removes the named controller and gives it back; an unknown name is
    // refused with UnknownResource.
    Entry take(const QByteArray &name);
    void clear() { m_entries.clear(); }

    // Block data of the list read: 02 00 00 00, then per controller its list
    // entry and its display name in 32 bytes.
    QByteArray listData() const;
    // Stores a new controller from a definition write (34-byte record and the
    // device's share of the definition). Refuses an existing name with
    // UnknownResource, a trailer under 32 bytes or longer than the block
    // with BadRequest, and a share that cannot be read with BadRequest.
    void add(const MockCommand &command, quint32 uniqueId, const Pxa::DeviceConfigRepo &registry,
             const QString &deviceText);
    // Answers a definition read: the response gets the stored list entry
    // (after two zero bytes), replacing the payload or appended to it, and
    // the device's share as block data. Unknown names: UnknownResource.
    void answerDefinition(MockCommand &command, quint32 uniqueId, const Pxa::DeviceConfigRepo &registry,
                          bool appendEntry) const;
    // A definition command: a read is answered, a write adds the controller.
    void definitionCommand(MockCommand &command, quint32 uniqueId, const Pxa::DeviceConfigRepo &registry,
                           bool appendEntry, const QString &deviceText);
    // Answers a values read with the stored values as block data.
    void answerValues(MockCommand &command, const Pxa::BinaryConverter &converter) const;

private:
    Map m_entries;
};

} // namespace Pxl
