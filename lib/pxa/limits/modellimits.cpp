/*
 * Turns the model configuration file into two hash tables and answers range and analog-constant
 * lookups from them. load() parses into local tables through readLimits() and readAmps(), and
 * merges them into the members only after the last read that can throw. valueRange() then goes
 * from preset type to identity list to vendor list and lets firstMatch() pick the limit, while the
 * other two lookups go straight to the hardware table by identity. A missing entry at any of these
 * steps gives an empty optional.
 */
#include "pxa/limits/modellimits.h"

#include <QJsonArray>

#include "pxa/core/exception.h"
#include "pxa/json/jsonerrors.h"
#include "pxa/json/jsonfile.h"

namespace Pxa {

namespace {

// The order of the returned list decides which range wins where patterns overlap, because
// firstMatch() stops at the first hit. Precedence thus follows the text of the keys, and moving an
// entry within the file changes nothing.
ModelLimits::LimitList readLimits(const JsonPathObject &limits)
{
    ModelLimits::LimitList list;
    const QJsonObject &object = limits.object();
    // keys() comes sorted, the order of a parsed JSON object.
    for (const QString &key : object.keys()) {
        PresetLimit limit;
        limit.patterns = parseAddressPatterns(key);
        const QJsonValue value = object.value(key);
        // The size is checked here so that at(0) and at(1) below both exist.
        if (!value.isArray() || value.toArray().size() != 2)
            throw ConfigurationError(QStringLiteral("limits"), QStringLiteral("Expecting an interval"));
        const QJsonArray interval = value.toArray();
        limit.min = interval.at(0).toDouble();
        limit.max = interval.at(1).toDouble();
        // Equal bounds pass: [5, 5] pins a parameter to one value, while [3, 1] throws.
        if (limit.min > limit.max)
            throw ConfigurationError(QStringLiteral("limits"), QStringLiteral("Must be in ascending order"));
        list.append(limit);
    }
    return list;
}

// "amps" is optional. Without it the map stays empty, and ampChannelParams() answers none for
// every amplifier of that model.
QMap<int, QVector<AmpChannelParams>> readAmps(const JsonPathObject &entry)
{
    QMap<int, QVector<AmpChannelParams>> amps;
    if (!entry.contains(QStringLiteral("amps")))
        return amps;
    const JsonPathObject ampsObject = entry.requireObject(QStringLiteral("amps"));
    for (const QString &key : ampsObject.object().keys()) {
        // Keys without the leading '#' are skipped, not rejected, so other members may stand
        // beside the amplifiers.
        if (!key.startsWith(QLatin1Char('#')))
            continue;
        bool ok = false;
        // The number is what follows '#', read as decimal: "#2" gives 2, while "#" alone or "#x"
        // clears ok and throws.
        const int number = key.midRef(1).toInt(&ok, 10);
        if (!ok)
            throw ConfigurationErrorJP(ampsObject.path().toString(),
                                       QStringLiteral("Keys must be numeric if starting with '#'"));
        QVector<AmpChannelParams> channels;
        for (const JsonPathObject &channel : ampsObject.requireArray(key).requireObjects()) {
            AmpChannelParams p;
            p.extgainDb = channel.requireDouble(QStringLiteral("extgain_db"));
            p.dacOutDbu = channel.requireDouble(QStringLiteral("dac_out_dbu"));
            channels.append(p);
        }
        // Two spellings of one number collide: "#01" sorts before "#1", both give 1, and the later
        // insert replaces the channels of the earlier.
        amps.insert(number, channels);
    }
    return amps;
}

std::optional<QPair<double, double>> firstMatch(const ModelLimits::LimitList &list, const TIAddr &address)
{
    for (const PresetLimit &limit : list) {
        if (limit.patterns.matches(address))
            return qMakePair(limit.min, limit.max);
    }
    return std::nullopt;
}

} // namespace

void ModelLimits::load(const QString &fileName)
{
    const JsonPathObject top = loadJsonFile(fileName);

    QHash<int, PresetTypeLimits> presetLimits;
    for (const JsonPathObject &entry : top.requireArray(QStringLiteral("preset_limits")).requireObjects()) {
        const int pti = entry.requireInt(QStringLiteral("pti"));
        const VendorId vid = entry.requireVendorId(QStringLiteral("vid"));
        const LimitList list = readLimits(entry.requireObject(QStringLiteral("limits")));
        // Entries with the same preset type share one record, so identity and vendor lists from
        // several entries add up.
        PresetTypeLimits &record = presetLimits[pti];
        // Either key makes this an identity entry, and then both are read as required. An entry
        // with neither applies to the whole vendor.
        if (entry.contains(QStringLiteral("dti")) || entry.contains(QStringLiteral("mid"))) {
            const DeviceTypeId dti = entry.requireDeviceTypeId(QStringLiteral("dti"));
            const quint16 mid = entry.requireUInt16(QStringLiteral("mid"));
            record.byIdentity.insert(DeviceIdentity(vid, dti, {mid}), list);
        } else {
            record.byVendor.insert(vid, list);
        }
    }

    QHash<DeviceIdentity, HardwareParams> hardware;
    for (const JsonPathObject &entry : top.requireArray(QStringLiteral("hardware_params")).requireObjects()) {
        const VendorId vid = entry.requireVendorId(QStringLiteral("vid"));
        const DeviceTypeId dti = entry.requireDeviceTypeId(QStringLiteral("dti"));
        const quint16 mid = entry.requireUInt16(QStringLiteral("mid"));
        HardwareParams params;
        params.adcInDbu = entry.requireDouble(QStringLiteral("adc_in_dbu"));
        params.amps = readAmps(entry);
        hardware.insert(DeviceIdentity(vid, dti, {mid}), params);
    }

    // Everything read: only now does the instance change.
    for (auto it = presetLimits.cbegin(); it != presetLimits.cend(); ++it) {
        // The merge works per identity and per vendor: lists the file does not name stay, but a
        // named list is replaced whole, not limit by limit.
        PresetTypeLimits &record = m_presetLimits[it.key()];
        for (auto i = it->byIdentity.cbegin(); i != it->byIdentity.cend(); ++i)
            record.byIdentity.insert(i.key(), i.value());
        for (auto v = it->byVendor.cbegin(); v != it->byVendor.cend(); ++v)
            record.byVendor.insert(v.key(), v.value());
    }
    for (auto it = hardware.cbegin(); it != hardware.cend(); ++it)
        m_hardwareParams.insert(it.key(), it.value());
}

std::optional<QPair<double, double>> ModelLimits::valueRange(int presetTypeId, const DeviceIdentity &identity,
                                                             const TIAddr &address) const
{
    const auto record = m_presetLimits.constFind(presetTypeId);
    if (record == m_presetLimits.cend())
        return std::nullopt;
    const auto byIdentity = record->byIdentity.constFind(identity);
    if (byIdentity != record->byIdentity.cend()) {
        // Returns only on a hit. An identity list without a matching pattern must fall through to
        // the vendor's list.
        if (auto range = firstMatch(byIdentity.value(), address))
            return range;
    }
    const auto byVendor = record->byVendor.constFind(identity.vendor);
    if (byVendor != record->byVendor.cend())
        return firstMatch(byVendor.value(), address);
    return std::nullopt;
}

std::optional<double> ModelLimits::adcInputDbu(const DeviceIdentity &identity) const
{
    // An empty optional means an unknown model, which differs from a stored level of 0 dBu.
    const auto it = m_hardwareParams.constFind(identity);
    if (it == m_hardwareParams.cend())
        return std::nullopt;
    return it->adcInDbu;
}

std::optional<AmpChannelParams> ModelLimits::ampChannelParams(const DeviceIdentity &identity, int amp,
                                                              int channel) const
{
    const auto it = m_hardwareParams.constFind(identity);
    if (it == m_hardwareParams.cend())
        return std::nullopt;
    const auto channels = it->amps.constFind(amp);
    // The channel is a zero-based index in file order: with two channels, 0 and 1 are valid, while
    // -1 and 2 give none. The bounds are tested first because QVector::at() requires a valid
    // index.
    if (channels == it->amps.cend() || channel < 0 || channel >= channels->size())
        return std::nullopt;
    return channels->at(channel);
}

} // namespace Pxa
