/*
 * Keeps a custom controller's definition and converts it to and from fixed-width binary data that
 * is split by device. A device's part lists all controls in order, but of their connections just
 * those to that device. To rebuild a definition, it is first made from an announcement, which
 * supplies the id, the display name and the header size, and then the part of each device is
 * merged in. The first part with controls creates them; later parts must repeat the same names and
 * types in the same order. A contradiction clears m_isConsistent, and some contradictions also
 * throw. Writing refuses values that do not fit their fields.
 */
#include "pxa/cuscon/cuscondefinition.h"

#include <QUuid>

#include "pxa/core/bytereader.h"
#include "pxa/cuscon/cusconerrors.h"
#include "pxa/cuscon/cusconvaluecodec.h"
#include "pxa/tree/parametertagtable.h"
#include "pxa/tree/treeerrors.h"

namespace Pxa {

namespace {

// Pads with zero bytes, and cuts longer input. Writers therefore call refuseWiderThanField first;
// the readers use the same helper to bring received data of any length to a known size.
QByteArray fixedField(const QByteArray &text, int width)
{
    QByteArray field = text.left(width);
    field.append(QByteArray(width - field.size(), '\0'));
    return field;
}

QByteArray upToZero(const QByteArray &bytes)
{
    const int nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.left(nul);
}

// The 16 bytes of a UUID become 24 Base64 characters, the last two of them "=", so an id is 22
// characters long.
QByteArray newId()
{
    QByteArray id = QUuid::createUuid().toRfc4122().toBase64();
    while (id.endsWith('='))
        id.chop(1);
    return id;
}

QString colourName(const QColor &c)
{
    return c.name(QColor::HexRgb);
}

// Refuses a text longer than its fixed field: a field is never cut.
void refuseWiderThanField(const QByteArray &text, int width, const char *what)
{
    if (text.size() > width)
        throw IllegalCusConValue(QStringLiteral("%1 \"%2\" of %3 bytes, more than %4 fit")
                                     .arg(QLatin1String(what), QString::fromLatin1(text))
                                     .arg(text.size())
                                     .arg(width));
}

// Refuses a count beyond what its field or the controller holds.
void refuseMoreThan(qint64 count, qint64 limit, const QString &what)
{
    // Both numbers are taken as qint64, so that list sizes and unsigned 32-bit counts are compared
    // without wrapping.
    if (count > limit)
        throw IllegalCusConValue(QStringLiteral("%1 %2, more than %3 fit").arg(count).arg(what).arg(limit));
}

// The control's connections to the device, in their stored order.
QList<TIAddr> localAddressesOf(const CusConCtlDefinition &control, quint32 uniqueId)
{
    QList<TIAddr> local;
    for (const CusConConnection &c : control.connections)
        if (c.deviceUniqueId == uniqueId)
            local.append(c.address);
    return local;
}

} // namespace

// Connections are compared by device and address together, and repeated ones are counted singly:
// the same pair stored twice gives 2.
int CusConCtlDefinition::connectionCount(quint32 deviceUniqueId, const TIAddr &address) const
{
    int n = 0;
    for (const CusConConnection &c : connections)
        if (c.deviceUniqueId == deviceUniqueId && c.address == address)
            ++n;
    return n;
}

CusConDefinition::CusConDefinition(const QString &displayName, const QColor &colour)
    : m_id(newId()), m_displayName(displayName.toLatin1()), m_colour(colour)
{
}

// The announcement is first padded or cut to its full size, so the fixed offsets below can be read
// whatever arrived. One that ends before byte 30 yields a header size of 0 and thus an unsupported
// format.
CusConDefinition::CusConDefinition(const QByteArray &announcement)
{
    const QByteArray a = fixedField(announcement, AnnouncementSize);
    m_nDevicesInvolved = quint8(a.at(0));
    m_id = idOfListEntry(a.left(ListEntrySize));
    // Low byte first. The casts to quint8 keep bytes above 0x7F from turning negative: 0x24 and
    // 0x01 give 0x0124, which is 292.
    m_headerSize = quint8(a.at(30)) | (quint8(a.at(31)) << 8);
    m_displayName = upToZero(a.mid(ListEntrySize, DisplayNameWidth));
    m_isFormatSupported = m_headerSize >= 32;
}

// The id starts at byte 7 of the entry, where listEntry writes it, and ends at the first zero byte
// or at its full width. A short entry is padded first and so gives a shorter or empty id.
QByteArray CusConDefinition::idOfListEntry(const QByteArray &entry)
{
    return upToZero(fixedField(entry, ListEntrySize).mid(7, IdWidth));
}

// Takes the stored state as it is: the data sources, the device count and both flags are neither
// derived from the controls nor checked against them. The id that the constructor makes is
// replaced at once.
CusConDefinition CusConDefinition::restored(const QByteArray &id, const QList<CusConCtlDefinition> &controls,
                                            const QByteArray &displayName, const QColor &colour,
                                            const std::set<quint32> &dataSources, quint32 nDevicesInvolved,
                                            bool isConsistent, bool isFormatSupported)
{
    CusConDefinition d(QString(), colour);
    d.m_id = id;
    d.m_controls = controls;
    d.m_displayName = displayName;
    d.m_dataSources = dataSources;
    d.m_nDevicesInvolved = nDevicesInvolved;
    d.m_isConsistent = isConsistent;
    d.m_isFormatSupported = isFormatSupported;
    return d;
}

void CusConDefinition::addControl(const CusConCtlDefinition &control)
{
    m_controls.append(control);
    for (const CusConConnection &c : control.connections)
        m_dataSources.insert(c.deviceUniqueId);
    // The count follows the set, in which a device appears once: for a new definition, a control
    // with connections to devices 5, 5 and 9 makes it 2. This replaces a count taken from an
    // announcement.
    m_nDevicesInvolved = quint32(m_dataSources.size());
}

// Controls that lose their last connection stay in the list, so the positions by which values are
// matched to controls do not shift.
void CusConDefinition::removeDevice(quint32 uniqueId)
{
    m_dataSources.erase(uniqueId);
    for (CusConCtlDefinition &control : m_controls) {
        // Runs backwards because removing an entry moves the later ones down; a forward loop would
        // skip the neighbour of a removed entry.
        for (int i = control.connections.size() - 1; i >= 0; --i)
            if (control.connections.at(i).deviceUniqueId == uniqueId)
                control.connections.removeAt(i);
    }
}

bool CusConDefinition::hasMuteControl() const
{
    for (const CusConCtlDefinition &control : m_controls)
        if (control.type == Mute)
            return true;
    return false;
}

// Gives one value per control, in the order of the controls, with the type and band count that
// valuesMatch compares, so the result fits this definition. Control types without a case below get
// an invalid QVariant.
CusConValues CusConDefinition::defaultValues() const
{
    CusConValues values;
    for (const CusConCtlDefinition &control : m_controls) {
        CusConCtlValue v;
        v.type = quint8(control.type);
        switch (control.type) {
        case Gain:
            v.value = QVariant::fromValue(CusConGainValue(false, 0.0));
            break;
        case Delay:
            v.value = QVariant(0.0);
            break;
        case Mute:
            v.value = QVariant::fromValue(NoState);
            break;
        case EqParametric:
            v.value = QVariant::fromValue(control.defaultValueEq);
            break;
        default:
            break;
        }
        values.ctlValues.append(v);
    }
    return values;
}

// Values belong to controls by position, so the count and the order of types must agree. For a
// parametric EQ the number of bands is compared as well, but not what the bands hold.
bool CusConDefinition::valuesMatch(const CusConValues &values) const
{
    if (values.ctlValues.size() != m_controls.size())
        return false;
    for (int i = 0; i < m_controls.size(); ++i) {
        const CusConCtlDefinition &control = m_controls.at(i);
        const CusConCtlValue &value = values.ctlValues.at(i);
        if (value.type != quint8(control.type))
            return false;
        if (control.type == EqParametric
            && value.value.value<CusConEqValue>().bandCount() != control.defaultValueEq.bandCount())
            return false;
    }
    return true;
}

// Accepts an address that survives the trip through its binary record. The leading "device" part
// is not written, since mergeControl puts it back, so it does not count towards the limit; the
// device root alone is accepted.
void CusConDefinition::checkConnectionAddress(const TIAddr &address)
{
    const QString text = address.toString();
    if (address.size() < 1 || address.at(0).tag != QLatin1String("device"))
        throw IllegalCusConValue(QStringLiteral("Connection address %1 is not below the device").arg(text));
    refuseMoreThan(address.size() - 1, MaxAddressParts, QStringLiteral("parts below the device in connection address %1").arg(text));
    for (int i = 1; i < address.size(); ++i) {
        const TIAddr::Part &part = address.at(i);
        const int tagId = tagIdOfTag(part.tag);
        // Id 0 marks an unused slot in the record, so a part with it would vanish on reading; an
        // id above 255 would not fit its single byte.
        if (tagId <= 0 || tagId > 0xFF)
            throw IllegalCusConValue(QStringLiteral("Tag %1 of connection address %2 has no id").arg(part.tag, text));
        if (part.index < 0 || part.index > MaxAddressIndex)
            throw IllegalCusConValue(QStringLiteral("Index %1 in connection address %2, more than %3 fit")
                                         .arg(QString::number(part.index), text, QString::number(MaxAddressIndex)));
    }
}

// Checks the whole definition, so the connections of a control are counted over all devices
// together. devicePart instead counts those to the one device it writes.
void CusConDefinition::checkFields() const
{
    refuseWiderThanField(m_id, IdWidth, "Id");
    refuseWiderThanField(m_displayName, DisplayNameWidth, "Display name");
    refuseMoreThan(m_controls.size(), MaxControls, QStringLiteral("controls"));
    refuseMoreThan(qint64(m_dataSources.size()), MaxDataSources, QStringLiteral("data sources"));
    refuseMoreThan(m_nDevicesInvolved, MaxDataSources, QStringLiteral("devices involved"));
    for (int i = 0; i < m_controls.size(); ++i) {
        const CusConCtlDefinition &control = m_controls.at(i);
        refuseWiderThanField(control.name, ControlNameWidth, "Control name");
        refuseMoreThan(control.connections.size(), MaxConnections, QStringLiteral("connections of control %1").arg(i));
        refuseMoreThan(control.defaultValueEq.bandCount(), CusConValueCodec::MaxEqBands, QStringLiteral("EQ bands of control %1").arg(i));
        for (const CusConConnection &c : control.connections)
            checkConnectionAddress(c.address);
    }
}

QByteArray CusConDefinition::listEntry() const
{
    refuseWiderThanField(m_id, IdWidth, "Id");
    refuseMoreThan(m_nDevicesInvolved, MaxDataSources, QStringLiteral("devices involved"));
    QByteArray entry(ListEntrySize, '\0');
    entry[0] = char(m_nDevicesInvolved & 0xFF);
    // The replacement is exactly as long as the span it replaces, so the entry keeps its size and
    // the header size stays at bytes 30 and 31.
    entry.replace(7, IdWidth, fixedField(m_id, IdWidth));
    entry[30] = char(OwnHeaderSize & 0xFF);
    entry[31] = char(OwnHeaderSize >> 8);
    return entry;
}

QByteArray CusConDefinition::announcement() const
{
    refuseWiderThanField(m_displayName, DisplayNameWidth, "Display name");
    return listEntry() + fixedField(m_displayName, DisplayNameWidth);
}

// Binds the repository to the EQ codec and leaves the layout to the overload that takes an
// encoder. The encoder holds a reference, used just during this call.
QByteArray CusConDefinition::devicePart(quint32 uniqueId, const DeviceConfigRepo &repository) const
{
    return devicePart(uniqueId, [&repository](const CusConEqValue &eq) {
        return CusConValueCodec::eqBandsToBinary(eq, repository);
    });
}

void CusConDefinition::mergeDevicePart(quint32 uniqueId, const QByteArray &block, const DeviceConfigRepo &repository)
{
    mergeDevicePart(uniqueId, block, [&repository](const QByteArray &bytes, int bandCount) {
        return CusConValueCodec::eqBandsFromBinary(bytes, bandCount, repository);
    });
}

// Writes, for each control, a fixed record, its connections to this device and, for a parametric
// EQ, its bands; the display name and the colour end the block. Controls without a connection to
// the device are written too, because mergeShare matches controls by position.
QByteArray CusConDefinition::devicePart(quint32 uniqueId, const EqEncoder &encodeEq) const
{
    // Every field is checked before anything is written: a count, index or
    // name is refused, never cut to its field.
    refuseWiderThanField(m_displayName, DisplayNameWidth, "Display name");
    for (int i = 0; i < m_controls.size(); ++i) {
        const CusConCtlDefinition &control = m_controls.at(i);
        refuseWiderThanField(control.name, ControlNameWidth, "Control name");
        const QList<TIAddr> local = localAddressesOf(control, uniqueId);
        refuseMoreThan(local.size(), MaxConnections,
                   QStringLiteral("connections of control %1 on device %2").arg(i).arg(uniqueId));
        refuseMoreThan(control.defaultValueEq.bandCount(), CusConValueCodec::MaxEqBands, QStringLiteral("EQ bands of control %1").arg(i));
        for (const TIAddr &address : local)
            checkConnectionAddress(address);
    }
    QByteArray out;
    ByteWriter w(&out);
    for (const CusConCtlDefinition &control : m_controls) {
        const QList<TIAddr> local = localAddressesOf(control, uniqueId);
        w.bytes(fixedField(control.name, ControlNameWidth));
        // These counts tell the reader how many address records and bands follow. The closing zero
        // byte is not evaluated by mergeShare.
        w.u8(quint8(control.type)).u8(quint8(local.size())).u8(quint8(control.defaultValueEq.bandCount())).u8(0);
        for (const TIAddr &address : local) {
            QByteArray record(AddressSize, '\0');
            // Leaf first: the last part of the address goes to bytes 0-1.
            for (int i = address.size() - 1, slot = 0; i >= 1; --i, ++slot) {
                // For the address device/a/b, b goes to bytes 0-1 and a to bytes 2-3, while the
                // slots left over stay zero.
                record[2 * slot] = char(tagIdOfTag(address.at(i).tag) & 0xFF);
                record[2 * slot + 1] = char(address.at(i).index & 0xFF);
            }
            w.bytes(record);
        }
        if (control.type == EqParametric)
            w.bytes(encodeEq(control.defaultValueEq));
    }
    w.bytes(fixedField(m_displayName, DisplayNameWidth));
    w.u32(m_colour.rgba());
    return out;
}

// Expects the reader just behind the control's fixed record and consumes the address records and
// EQ bands that belong to it, so that the next record can be read from there.
void CusConDefinition::mergeControl(CusConCtlDefinition &control, quint32 uniqueId, int nLocal, int nEqBands,
                                    ByteReader &r, const EqDecoder &decodeEq)
{
    // Tested before the old connections are removed, so a false count leaves the control's
    // connections untouched. The trailing m_headerSize bytes are not available to address records.
    if (r.remaining() - m_headerSize < qint64(nLocal) * AddressSize) {
        m_isConsistent = false;
        throw TreeImportFailure(QStringLiteral("Inconsistent CusCon definition: too many local connections claimed"));
    }
    // The part replaces what was known of this device: merging it twice does not double its
    // connections, and those to other devices stay.
    for (int i = control.connections.size() - 1; i >= 0; --i)
        if (control.connections.at(i).deviceUniqueId == uniqueId)
            control.connections.removeAt(i);
    for (int k = 0; k < nLocal; ++k) {
        ByteReader a = r.sub(AddressSize);
        quint8 parts[3][2];
        for (auto &part : parts) {
            part[0] = a.u8();
            part[1] = a.u8();
        }
        TIAddr address = TIAddr::deviceRoot();
        // The records hold the leaf first, so the slots are walked from the last to the first to
        // rebuild the path from the root. For device/a/b, slot 2 is empty and skipped, slot 1 adds
        // a and slot 0 adds b.
        for (int slot = 2; slot >= 0; --slot) {
            const QString tag = parts[slot][0] ? tagOfTagId(parts[slot][0]) : QString();
            if (!tag.isEmpty())
                address.appendPart({tag, parts[slot][1]});
        }
        control.connections.append({uniqueId, address});
    }
    if (control.type == EqParametric) {
        const QByteArray bands = r.bytes(qint64(nEqBands) * CusConValueCodec::BiquadSize);
        // Bands that cannot be decoded become a default EQ value and the merge goes on, their
        // bytes being consumed already. Each merged part sets this value anew, so the last one
        // counts.
        control.defaultValueEq = decodeEq(bands, nEqBands).value_or(CusConEqValue());
    } else if (nEqBands != 0) {
        m_isConsistent = false;
        throw TreeImportFailure(QStringLiteral("nEqBands == %1 for type %2: not understood")
                                    .arg(nEqBands)
                                    .arg(int(control.type)));
    }
}

void CusConDefinition::mergeDevicePart(quint32 uniqueId, const QByteArray &block, const EqDecoder &decodeEq)
{
    // Whatever stops a merge half way (short data included) leaves a
    // definition that no longer matches any device: it is inconsistent.
    try {
        mergeShare(uniqueId, block, decodeEq);
    } catch (...) {
        m_isConsistent = false;
        throw;
    }
}

void CusConDefinition::mergeShare(quint32 uniqueId, const QByteArray &block, const EqDecoder &decodeEq)
{
    // Entered before anything is read, so the device counts as a data source even if its part
    // turns out to be faulty.
    m_dataSources.insert(uniqueId);
    // Must be taken before the loop, which itself fills m_controls. It tells the part that creates
    // the controls from later ones, which may not add further controls.
    const bool hadControls = !m_controls.isEmpty();
    int position = -1;
    ByteReader r(block);
    // The last m_headerSize bytes hold the display name and perhaps the colour, so records are
    // read only while a whole one fits in front of them.
    while (r.remaining() - m_headerSize >= ControlRecordSize) {
        ++position;
        ByteReader rec = r.sub(ControlRecordSize);
        const QByteArray name = rec.fixedText(ControlNameWidth);
        const auto type = CusConCtlType(rec.u8());
        const int nLocal = rec.u8();
        const int nEqBands = rec.u8();
        if (position < m_controls.size()) {
            CusConCtlDefinition &control = m_controls[position];
            if (control.name != name || control.type != type) {
                // The record's connections and bands are not consumed: the
                // definition is inconsistent whatever follows.
                m_isConsistent = false;
                continue;
            }
            mergeControl(control, uniqueId, nLocal, nEqBands, r, decodeEq);
        } else {
            if (hadControls) {
                m_isConsistent = false;
                break;
            }
            CusConCtlDefinition control;
            control.name = name;
            control.type = type;
            // The control joins the list before its connections are read, so it remains there if
            // mergeControl throws.
            m_controls.append(control);
            mergeControl(m_controls.last(), uniqueId, nLocal, nEqBands, r, decodeEq);
        }
    }
    // Catches parts with too few or too many controls. With three controls known, two records end
    // at position 1 and a fourth stops at 3, where 2 is expected. No records and no controls give
    // -1 on both sides.
    if (position != m_controls.size() - 1)
        m_isConsistent = false;
    const QByteArray displayName = r.fixedText(DisplayNameWidth);
    if (displayName != m_displayName) {
        m_isConsistent = false;
        throw TreeImportFailure(QStringLiteral("Display name mismatch in CusConDefinition: %1 vs. %2")
                                    .arg(QString::fromLatin1(displayName), QString::fromLatin1(m_displayName)));
    }
    // A smaller header size means that no colour follows the name, and m_colour is left as it is.
    if (m_headerSize >= OwnHeaderSize) {
        const QColor received = QColor::fromRgba(r.u32());
        if (m_colour.isValid() && received.rgba() != m_colour.rgba()) {
            m_isConsistent = false;
            throw TreeImportFailure(QStringLiteral("Display colour mismatch in CusConDefinition: %1 vs. %2")
                                        .arg(colourName(received), colourName(m_colour)));
        }
        // The first colour received is adopted, and parts merged later are compared with it, alpha
        // included.
        if (!m_colour.isValid())
            m_colour = received;
    }
}

QString CusConDefinition::labelText() const
{
    return QStringLiteral("%1 (%2)").arg(displayName(), QString::fromLatin1(m_id));
}

} // namespace Pxa
