/*
 * Writes a controller definition, with or without its values, as a JSON document and reads it
 * back. Small record structs wrap the domain types and fix their JSON layout for cereal; the order
 * of reads in each load() has to match the order of writes in its save(). Saving builds the
 * complete text before the target is opened and reports failure by exception. Loading checks the
 * size, the nesting and the list lengths, then rebuilds the definition and the optional values;
 * failure is logged and gives an empty result.
 */
#include "pxl/cuscon/cusconfile.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>

#include <charconv>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "pxa/core/savefiles.h"
#include "pxa/cuscon/cusconerrors.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/core/logcategories.h"
#include "pxl/core/cerealarchives.h"
#include "pxl/core/cerealjsontext.h"
#include "pxl/cuscon/cusconfileerror.h"

namespace Pxl {
namespace Cus {

namespace {

// A controller file is a few kilobytes; anything far larger is not one.
constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

// Passes the length explicitly, so bytes after an embedded zero are kept; fromStd() does the same
// on the way back.
std::string toStd(const QByteArray &bytes)
{
    return std::string(bytes.constData(), size_t(bytes.size()));
}

QByteArray fromStd(const std::string &text)
{
    return QByteArray(text.data(), int(text.size()));
}

// Reads the named array into the list, refusing more elements than limit
// before any is read.
template <class Archive, class T>
void loadBoundedList(Archive &ar, const char *name, std::vector<T> &list, int limit, const QString &what)
{
    ar.setNextName(name);
    // startNode() and finishNode() have to pair up. A throw in between leaves the archive inside
    // the array, so the caller has to give up on that archive.
    ar.startNode();
    cereal::size_type count = 0;
    ar(cereal::make_size_tag(count));
    if (count > cereal::size_type(limit))
        throw Pxa::IllegalCusConValue(QStringLiteral("%1 %2, more than %3 fit").arg(count).arg(what).arg(limit));
    // Comes after the check, so the count in the file cannot make the list grow beyond limit; a
    // count equal to limit is accepted.
    list.resize(size_t(count));
    for (T &element : list)
        ar(element);
    ar.finishNode();
}

// The records below give each stored type its JSON object; cereal numbers
// the unnamed members "value0", "value1", ... and writes a type's class
// version in its first object of a document.

struct BiquadRecord
{
    // The band's active flag is not part of this object; BandEntry stores it beside the settings.
    Pxa::EqBand band;

    template <class Archive>
    void serialize(Archive &ar, std::uint32_t /*version*/)
    {
        ar(cereal::make_nvp("freq", band.frequency), cereal::make_nvp("type", band.eqType),
           cereal::make_nvp("q", band.quality), cereal::make_nvp("gain", band.gain));
    }
};

// Uses the member names "first" and "second", the same layout cereal gives a std::pair.
struct BandEntry
{
    BiquadRecord settings;
    bool active = false;

    template <class Archive>
    void serialize(Archive &ar)
    {
        ar(cereal::make_nvp("first", settings), cereal::make_nvp("second", active));
    }
};

// Tells a null EQ from one with an empty list: null stores just false, an empty list stores true
// followed by an empty array.
struct EqRecord
{
    Pxa::CusConEqValue eq;

    template <class Archive>
    void save(Archive &ar, std::uint32_t /*version*/) const
    {
        const bool hasList = !eq.isNull();
        // Has no name, so it becomes "value0" and the band list after it "value1". Another unnamed
        // member put before them would shift both.
        ar(hasList);
        if (!hasList)
            return;
        std::vector<BandEntry> entries;
        for (const Pxa::EqBand &band : eq.bands())
            entries.push_back(BandEntry{BiquadRecord{band}, band.active});
        ar(entries);
    }

    template <class Archive>
    void load(Archive &ar, std::uint32_t /*version*/)
    {
        bool hasList = false;
        ar(hasList);
        if (!hasList) {
            eq = Pxa::CusConEqValue();
            return;
        }
        // The array has no name of its own, so clearing the name makes the archive take the next
        // member in sequence.
        ar.setNextName(nullptr);
        ar.startNode();
        cereal::size_type count = 0;
        ar(cereal::make_size_tag(count));
        if (count > cereal::size_type(MaxCusConEqBands))
            throw Pxa::IllegalCusConValue(
                QStringLiteral("EQ of %1 bands, more than %2 fit").arg(count).arg(MaxCusConEqBands));
        std::vector<Pxa::EqBand> bands;
        for (cereal::size_type i = 0; i < count; ++i) {
            BandEntry entry;
            ar(entry);
            // Joins the flag to the settings again, undoing the split made in save().
            entry.settings.band.active = entry.active;
            bands.push_back(entry.settings.band);
        }
        ar.finishNode();
        eq = Pxa::CusConEqValue(std::move(bands));
    }
};

struct ConnectionRecord
{
    Pxa::CusConConnection connection;

    template <class Archive>
    void save(Archive &ar, std::uint32_t /*version*/) const
    {
        // The address is stored in its text form, which fromString() parses again on load.
        ar(cereal::make_nvp("deviceUniqueId", connection.deviceUniqueId),
           cereal::make_nvp("address", connection.address.toString().toStdString()));
    }

    template <class Archive>
    void load(Archive &ar, std::uint32_t /*version*/)
    {
        std::string address;
        ar(cereal::make_nvp("deviceUniqueId", connection.deviceUniqueId), cereal::make_nvp("address", address));
        connection.address = Pxa::TIAddr::fromString(QString::fromStdString(address));
    }
};

struct ControlRecord
{
    Pxa::CusConCtlDefinition control;

    template <class Archive>
    void save(Archive &ar, std::uint32_t /*version*/) const
    {
        std::vector<ConnectionRecord> connections;
        for (const Pxa::CusConConnection &c : control.connections)
            connections.push_back(ConnectionRecord{c});
        ar(cereal::make_nvp("name", toStd(control.name)), cereal::make_nvp("type", unsigned(control.type)),
           cereal::make_nvp("connections", connections),
           cereal::make_nvp("defaultValueEq", EqRecord{control.defaultValueEq}));
    }

    template <class Archive>
    void load(Archive &ar, std::uint32_t /*version*/)
    {
        std::string name;
        unsigned type = 0;
        std::vector<ConnectionRecord> connections;
        EqRecord eq;
        // The name is read ahead of the connections because the error message for an overlong list
        // quotes it.
        ar(cereal::make_nvp("name", name), cereal::make_nvp("type", type));
        loadBoundedList(ar, "connections", connections, Pxa::CusConDefinition::MaxConnections,
                        QStringLiteral("connections of control \"%1\"").arg(QString::fromStdString(name)));
        ar(cereal::make_nvp("defaultValueEq", eq));
        // Tested before the cast, while the number still has its full width: 255 passes here and
        // 256 is refused.
        if (type > 0xFF)
            throw Pxa::IllegalCusConValue(QStringLiteral("Unknown control type %1").arg(type));
        control.name = fromStd(name);
        control.type = Pxa::CusConCtlType(type);
        for (const ConnectionRecord &c : connections)
            control.connections.append(c.connection);
        control.defaultValueEq = eq.eq;
    }
};

struct DefinitionRecord
{
    // Null until load() has finished; save() dereferences it, so it has to be set before writing.
    std::unique_ptr<Pxa::CusConDefinition> definition;

    template <class Archive>
    void save(Archive &ar, std::uint32_t version) const
    {
        const Pxa::CusConDefinition &d = *definition;
        std::vector<ControlRecord> controls;
        for (const Pxa::CusConCtlDefinition &c : d.controls())
            controls.push_back(ControlRecord{c});
        const std::vector<quint32> sources(d.dataSources().begin(), d.dataSources().end());
        // The two flags at the end are unnamed and become "value0" and "value1", with the colour
        // after them as "value2". Keep their order, since load() takes them by position.
        ar(cereal::make_nvp("id", toStd(d.id())), cereal::make_nvp("controls", controls),
           cereal::make_nvp("displayName", toStd(d.displayNameBytes())), cereal::make_nvp("dataSources", sources),
           cereal::make_nvp("nDevicesInvolved", d.nDevicesInvolved()), d.isConsistent(), d.isFormatSupported());
        // The version passed here is the one registered for this record further down, so the
        // colour is written as long as that is at least 1.
        if (version >= 1)
            ar(quint32(d.colour().rgba()));
    }

    template <class Archive>
    void load(Archive &ar, std::uint32_t version)
    {
        std::string id;
        std::vector<ControlRecord> controls;
        std::string displayName;
        std::vector<quint32> sources;
        quint32 nDevicesInvolved = 0;
        bool isConsistent = true;
        bool isFormatSupported = true;
        ar(cereal::make_nvp("id", id));
        loadBoundedList(ar, "controls", controls, Pxa::CusConDefinition::MaxControls, QStringLiteral("controls"));
        ar(cereal::make_nvp("displayName", displayName));
        loadBoundedList(ar, "dataSources", sources, Pxa::CusConDefinition::MaxDataSources,
                        QStringLiteral("data sources"));
        ar(cereal::make_nvp("nDevicesInvolved", nDevicesInvolved), isConsistent, isFormatSupported);
        QColor colour;
        // On load the version comes from the document. A version 0 file has no colour, which
        // leaves the QColor invalid.
        if (version >= 1) {
            quint32 rgba = 0;
            ar(rgba);
            // The number packs alpha, red, green and blue: 2164195328 is 0x80FF0000, a half
            // transparent red. fromRgba() keeps the alpha, which the QColor constructor for QRgb
            // would ignore.
            colour = QColor::fromRgba(rgba);
        }
        QList<Pxa::CusConCtlDefinition> list;
        for (const ControlRecord &c : controls)
            list.append(c.control);
        // Going through a set drops repeated data sources and sorts them.
        definition = std::make_unique<Pxa::CusConDefinition>(Pxa::CusConDefinition::restored(
            fromStd(id), list, fromStd(displayName), colour, std::set<quint32>(sources.begin(), sources.end()),
            nDevicesInvolved, isConsistent, isFormatSupported));
        // What the device's records cannot hold is refused, never cut.
        definition->checkFields();
    }
};

struct GainRecord
{
    // The mute flag comes first and the gain second. The default, unmuted at 0, is also what
    // save() writes when a gain value holds something else.
    CusConGainValue gain{false, 0.0};

    template <class Archive>
    void serialize(Archive &ar, std::uint32_t /*version*/)
    {
        ar(cereal::make_nvp("isMute", gain.first), cereal::make_nvp("gain", gain.second));
    }
};

QString unknownType(unsigned type)
{
    // Pads to two hex digits, so type 7 reads 0x07.
    return QStringLiteral("Unknown value type 0x%1").arg(type, 2, 16, QLatin1Char('0'));
}

// The type is stored first because it decides which form "value" takes, and whether it is there at
// all. A new control type needs a case in both save() and load().
struct ValueRecord
{
    Pxa::CusConCtlValue value;

    template <class Archive>
    void save(Archive &ar) const
    {
        ar(cereal::make_nvp("type", unsigned(value.type)));
        switch (value.type) {
        case Pxa::Gain: {
            GainRecord gain;
            if (value.value.canConvert<CusConGainValue>())
                gain.gain = value.value.value<CusConGainValue>();
            ar(cereal::make_nvp("value", gain));
            break;
        }
        case Pxa::Delay:
            ar(cereal::make_nvp("value", value.value.toInt()));
            break;
        case Pxa::Mute: {
            // Accepts both forms of a mute: the dedicated type, where any number but 0 means on,
            // and the plain bool that load() produces. Without the second form a loaded value
            // could not be relied on to save correctly.
            const bool on = value.value.userType() == qMetaTypeId<Pxa::CusConMuteValue>()
                                ? quint8(value.value.value<Pxa::CusConMuteValue>()) != 0
                                : value.value.toBool();
            ar(cereal::make_nvp("value", on));
            break;
        }
        // A level meter has no setting, so the file holds just its type and bypass flag.
        case Pxa::LevelMeter:
            break;
        case Pxa::EqParametric:
            ar(cereal::make_nvp("value", EqRecord{value.value.value<Pxa::CusConEqValue>()}));
            break;
        default:
            // Thrown while the text is still being built, so an existing file at the target stays
            // as it was.
            throw Pxa::IllegalCusConValue(unknownType(value.type));
        }
        ar(cereal::make_nvp("isBypass", value.isBypass));
    }

    template <class Archive>
    void load(Archive &ar)
    {
        unsigned type = 0;
        ar(cereal::make_nvp("type", type));
        value.type = quint8(type);
        // Switches on the full number and not on the narrowed copy: 257 would shrink to 1 in a
        // byte, but here it reaches the default and throws.
        switch (type) {
        case Pxa::Gain: {
            GainRecord gain;
            ar(cereal::make_nvp("value", gain));
            value.value = QVariant::fromValue(gain.gain);
            break;
        }
        case Pxa::Delay: {
            int delay = 0;
            ar(cereal::make_nvp("value", delay));
            value.value = delay;
            break;
        }
        case Pxa::Mute: {
            bool on = false;
            ar(cereal::make_nvp("value", on));
            value.value = on;
            break;
        }
        case Pxa::LevelMeter:
            value.value = QVariant();
            break;
        case Pxa::EqParametric: {
            EqRecord eq;
            ar(cereal::make_nvp("value", eq));
            value.value = QVariant::fromValue(eq.eq);
            break;
        }
        default:
            throw Pxa::IllegalCusConValue(unknownType(type));
        }
        ar(cereal::make_nvp("isBypass", value.isBypass));
    }
};

// Values carry no control name. They belong to the controls by position, so the order of the list
// has to be kept.
struct ValuesRecord
{
    Pxa::CusConValues values;

    template <class Archive>
    void save(Archive &ar, std::uint32_t /*version*/) const
    {
        std::vector<ValueRecord> list;
        for (const Pxa::CusConCtlValue &v : values.ctlValues)
            list.push_back(ValueRecord{v});
        ar(cereal::make_nvp("isBypass", values.isBypass), cereal::make_nvp("ctlValues", list));
    }

    template <class Archive>
    void load(Archive &ar, std::uint32_t /*version*/)
    {
        std::vector<ValueRecord> list;
        ar(cereal::make_nvp("isBypass", values.isBypass), cereal::make_nvp("ctlValues", list));
        for (const ValueRecord &v : list)
            values.ctlValues.append(v.value);
    }
};

// A controller document nests a few levels deep; the parser recurses once per
// level, so a deeper document is refused before it is parsed.
constexpr int MaxNesting = 32;

QString reasonOf(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

} // namespace

} // namespace Cus
} // namespace Pxl

// These have to stand at global scope, as the macro opens cereal's own namespace, and ahead of the
// first use of the records in an archive. Raise a number when a layout changes and let load()
// branch on it, as DefinitionRecord does for the colour.
CEREAL_CLASS_VERSION(Pxl::Cus::BiquadRecord, 0)
CEREAL_CLASS_VERSION(Pxl::Cus::EqRecord, 0)
CEREAL_CLASS_VERSION(Pxl::Cus::ConnectionRecord, 0)
CEREAL_CLASS_VERSION(Pxl::Cus::ControlRecord, 0)
CEREAL_CLASS_VERSION(Pxl::Cus::DefinitionRecord, 1)
CEREAL_CLASS_VERSION(Pxl::Cus::GainRecord, 0)
CEREAL_CLASS_VERSION(Pxl::Cus::ValuesRecord, 0)

namespace Pxl {
namespace Cus {

// Throws on failure, either for content that cannot be stored or for a file that cannot be
// written. Without values only the definition is written, which readCusConDocument() accepts.
void saveCusConFile(const Pxa::CusConDefinition &definition, const Pxa::CusConValues *values, const QString &path)
{
    // A file that could not be loaded again is not written.
    definition.checkFields();
    std::ostringstream stream;
    {
        // Round-trip precision for doubles, four spaces of indentation.
        cereal::JSONOutputArchive ar(stream, cereal::JSONOutputArchive::Options(
                                                 324, cereal::JSONOutputArchive::Options::IndentChar::space, 4));
        // The record owns its definition, so it gets a copy and the caller's object is left alone.
        DefinitionRecord record{std::make_unique<Pxa::CusConDefinition>(definition)};
        ar(cereal::make_nvp("CusConDefinition", record));
        if (values)
            ar(cereal::make_nvp("CusConValues", ValuesRecord{*values}));
    }
    // Read only after the block above has ended, because the archive writes the closing brace in
    // its destructor.
    const std::string text = stream.str();

    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed write
    // leaves the old file in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw CusConFileError(path, file.errorString());
    if (file.write(text.data(), qint64(text.size())) != qint64(text.size())) {
        // Fetched before cancelWriting(), so that the message describes the failed write and not
        // the cancelling.
        const QString reason = file.errorString();
        file.cancelWriting();
        throw CusConFileError(path, reason);
    }
    if (!Pxa::commitSaveFile(file))
        throw CusConFileError(path, file.errorString());
}

// Does not pass read errors on to the caller: they are logged and the returned content has no
// definition, so callers have to test for that.
CusConFileContent loadCusConFile(const QString &path)
{
    QByteArray bytes;
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw Pxa::Exception(file.errorString());
        if (file.size() > MaxFileSize)
            throw Pxa::Exception(QStringLiteral("file of %1 bytes is too large").arg(file.size()));
        // Asks for one byte more than allowed. The size reported earlier may be out of date if the
        // file grew, and the extra byte shows it without reading the rest.
        bytes = file.read(MaxFileSize + 1);
        if (bytes.size() > MaxFileSize)
            throw Pxa::Exception(QStringLiteral("file is too large"));
    } catch (const std::exception &e) {
        qCWarning(lcCusCon).noquote() << "CusCon" << path << "not readable:" << reasonOf(e);
        return {};
    }
    return readCusConDocument(bytes, path);
}

// Reads in two stages with different strictness: the definition has to load, while values that are
// absent or unreadable are just left out. The path serves only for log messages.
CusConFileContent readCusConDocument(const QByteArray &document, const QString &path)
{
    DefinitionRecord definition;
    // Declared ahead of the archive that reads from it, so that it is destroyed after it.
    std::istringstream stream;
    std::unique_ptr<cereal::JSONInputArchive> ar;
    try {
        stream.str(jsonTextForCereal(document, MaxNesting));
        // Created inside the try block because the constructor already parses the text, so bad
        // JSON can fail here before any record is read.
        ar = std::make_unique<cereal::JSONInputArchive>(stream);
        (*ar)(cereal::make_nvp("CusConDefinition", definition));
    } catch (const std::exception &e) {
        qCWarning(lcCusCon).noquote() << "CusCon" << path << "not readable:" << reasonOf(e);
        return {};
    }

    std::unique_ptr<Pxa::CusConValues> values;
    try {
        ValuesRecord record;
        (*ar)(cereal::make_nvp("CusConValues", record));
        // Set only once the record has been read completely, so a failure halfway leaves values
        // null and not partly filled.
        values = std::make_unique<Pxa::CusConValues>(record.values);
    } catch (const std::exception &e) {
        qCDebug(lcCusCon).noquote() << "No CusCon values in" << path << ":" << reasonOf(e);
    }

    // Values that loaded but do not fit the definition reject the whole document, unlike values
    // that could not be read, which still let the definition through.
    if (values && !definition.definition->valuesMatch(*values)) {
        qCWarning(lcCusCon).noquote() << "CusCon values inconsistent in" << path;
        return {};
    }
    return {std::move(definition.definition), std::move(values)};
}

} // namespace Cus
} // namespace Pxl
