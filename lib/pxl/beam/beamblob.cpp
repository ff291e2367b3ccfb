#include "pxl/beam/beamblob.h"


#include <cstdint>
#include <istream>
#include <sstream>
#include <streambuf>
#include <string>
#include <tuple>

#include "pxa/preset/dpreset.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/treeitem.h"
#include "pxl/beam/beamerrors.h"
#include "pxl/beam/boundeduncompress.h"
#include "pxl/core/cerealarchives.h"
#include "pxl/core/logcategories.h"

namespace Pxl {
namespace Mom {

namespace {

// A read-only stream buffer over bytes that are not copied; tells how many
// are left.
class BeamArchiveBuffer : public std::streambuf
{
public:
    BeamArchiveBuffer(const char *data, std::size_t size)
    {
        char *begin = const_cast<char *>(data);
        setg(begin, begin, begin + size);
    }
    std::uint64_t left() const { return std::uint64_t(egptr() - gptr()); }
};

// The buffer the archive being loaded on this thread reads from, so that a
// loader can check a stored count against the bytes left before it trusts it.
thread_local const BeamArchiveBuffer *beamArchiveCurrentBuffer = nullptr;

class BeamArchiveBufferScope
{
public:
    explicit BeamArchiveBufferScope(const BeamArchiveBuffer *buffer) : m_previous(beamArchiveCurrentBuffer)
    {
        beamArchiveCurrentBuffer = buffer;
    }
    ~BeamArchiveBufferScope() { beamArchiveCurrentBuffer = m_previous; }
    BeamArchiveBufferScope(const BeamArchiveBufferScope &) = delete;
    BeamArchiveBufferScope &operator=(const BeamArchiveBufferScope &) = delete;

private:
    const BeamArchiveBuffer *m_previous;
};

std::uint64_t beamArchiveBytesLeft()
{
    return beamArchiveCurrentBuffer ? beamArchiveCurrentBuffer->left() : 0;
}

// Size of one stored area entry: id and role.
constexpr std::uint64_t beamAreaEntrySize = 8;

} // namespace

} // namespace Mom
} // namespace Pxl

CEREAL_CLASS_VERSION(Pxl::Mom::BeamBlob, 1)
CEREAL_CLASS_VERSION(Pxl::Mom::OptimizerParams, 1)
CEREAL_CLASS_VERSION(Pxl::Mom::VirtualAreas, 0)

namespace Pxl {
namespace Mom {

// The serialisers are found by argument-dependent lookup, so they live in
// this namespace (not in an anonymous one).

// A stored flag is one byte; any byte other than 0 reads as true.
template <class Archive>
void loadBeamFlag(Archive &ar, bool &flag)
{
    std::uint8_t byte = 0;
    ar(byte);
    flag = byte != 0;
}

template <class Archive>
void save(Archive &ar, const VirtualAreas &areas, std::uint32_t)
{
    ar(areas.muteCeiling, areas.muteFloor, areas.muteWall);
}

template <class Archive>
void load(Archive &ar, VirtualAreas &areas, std::uint32_t)
{
    loadBeamFlag(ar, areas.muteCeiling);
    loadBeamFlag(ar, areas.muteFloor);
    loadBeamFlag(ar, areas.muteWall);
}

// Stored order: the fields of the first format, then those added in version
// 1. legacyRef and fixedGauss are never stored.
template <class Archive>
void save(Archive &ar, const OptimizerParams &p, std::uint32_t)
{
    ar(p.order, p.volumeWeighting, p.silenceWeighting, p.sampleSpacing, p.sampleSpacingMRad, p.inertiaWeighting);
    ar(p.rolloffUniformity, p.allowGauss, p.use1kHzAsTarget, p.localRefine);
    ar(p.nFreqNodes, p.notBelowFreq, p.deParF, p.deInitBounds, p.freqInterpolation, p.tightenULF);
    ar(p.nBeams, p.relPhase, p.goStrategy, p.population, p.goReduced);
}

template <class Archive>
void load(Archive &ar, OptimizerParams &p, std::uint32_t version)
{
    ar(p.order, p.volumeWeighting, p.silenceWeighting, p.sampleSpacing, p.sampleSpacingMRad, p.inertiaWeighting);
    loadBeamFlag(ar, p.rolloffUniformity);
    loadBeamFlag(ar, p.allowGauss);
    loadBeamFlag(ar, p.use1kHzAsTarget);
    loadBeamFlag(ar, p.localRefine);
    ar(p.nFreqNodes, p.notBelowFreq, p.deParF, p.deInitBounds, p.freqInterpolation);
    loadBeamFlag(ar, p.tightenULF);
    if (version >= 1) {
        ar(p.nBeams);
        loadBeamFlag(ar, p.relPhase);
        ar(p.goStrategy, p.population);
        loadBeamFlag(ar, p.goReduced);
    }
}

template <class Archive>
void save(Archive &ar, const BeamBlob &blob, std::uint32_t)
{
    ar(cereal::make_size_tag(static_cast<cereal::size_type>(blob.areaTypes.size())));
    for (auto it = blob.areaTypes.cbegin(); it != blob.areaTypes.cend(); ++it)
        ar(it.key(), static_cast<qint32>(it.value()));
    ar(blob.splDistribution, blob.preset, blob.params, blob.virtualAreas);
    ar(cereal::make_size_tag(static_cast<cereal::size_type>(blob.configurationId.size())));
    ar(cereal::binary_data(blob.configurationId.constData(), std::size_t(blob.configurationId.size())));
    ar(blob.contrast);
}

template <class Archive>
void load(Archive &ar, BeamBlob &blob, std::uint32_t version)
{
    cereal::size_type count = 0;
    ar(cereal::make_size_tag(count));
    if (count > beamArchiveBytesLeft() / beamAreaEntrySize) {
        throw BeamBlobUnreadable(QStringLiteral("%1 area entries do not fit in the %2 bytes left")
                                     .arg(count)
                                     .arg(beamArchiveBytesLeft()));
    }
    for (cereal::size_type i = 0; i < count; ++i) {
        qint32 id = 0;
        qint32 role = 0;
        ar(id, role);
        if (!isAreaType(role))
            throw BeamBlobUnreadable(QStringLiteral("area %1 has the unknown role %2").arg(id).arg(role));
        blob.areaTypes.insert(id, AreaType(role));
    }
    ar(blob.splDistribution, blob.preset, blob.params, blob.virtualAreas);
    cereal::size_type length = 0;
    ar(cereal::make_size_tag(length));
    if (length > beamArchiveBytesLeft()) {
        throw BeamBlobUnreadable(QStringLiteral("a configuration id of %1 bytes does not fit in the %2 bytes left")
                                     .arg(length)
                                     .arg(beamArchiveBytesLeft()));
    }
    blob.configurationId.resize(int(length));
    ar(cereal::binary_data(blob.configurationId.data(), std::size_t(length)));
    if (version >= 1)
        ar(blob.contrast);
}

bool BeamBlob::operator==(const BeamBlob &other) const
{
    return std::tie(areaTypes, splDistribution, preset, params, virtualAreas, configurationId, contrast)
        == std::tie(other.areaTypes, other.splDistribution, other.preset, other.params, other.virtualAreas,
                    other.configurationId, other.contrast);
}

QByteArray beamBlobArchive(const BeamBlob &blob)
{
    std::ostringstream stream(std::ios::binary);
    {
        cereal::PortableBinaryOutputArchive ar(stream, cereal::PortableBinaryOutputArchive::Options::LittleEndian());
        ar(blob);
    }
    const std::string bytes = stream.str();
    return QByteArray(bytes.data(), int(bytes.size()));
}

BeamBlob beamBlobFromArchive(const QByteArray &archive)
{
    if (archive.isEmpty())
        throw BeamBlobUnreadable(QStringLiteral("the archive is empty"));
    const auto order = static_cast<unsigned char>(archive.at(0));
    if (order > 1)
        throw BeamBlobUnreadable(QStringLiteral("unknown byte order flag %1").arg(order));
    BeamArchiveBuffer buffer(archive.constData(), std::size_t(archive.size()));
    std::istream stream(&buffer);
    const BeamArchiveBufferScope scope(&buffer);
    BeamBlob blob;
    try {
        cereal::PortableBinaryInputArchive ar(stream);
        ar(blob);
        // Numbers from outside: within the ranges of the fields that edit them.
        blob.params = boundedOptimizerParams(blob.params);
    } catch (const BeamBlobUnreadable &) {
        throw;
    } catch (const std::exception &e) {
        throw BeamBlobUnreadable(QString::fromLocal8Bit(e.what()));
    }
    return blob;
}

QString beamBlobToBase64(const BeamBlob &blob)
{
    return QString::fromLatin1(qCompress(beamBlobArchive(blob)).toBase64());
}

BeamBlob beamBlobFromBase64(const QString &text)
{
    if (text.size() > beamBlobMaxTextLength) {
        throw BeamBlobUnreadable(
            QStringLiteral("text of %1 characters exceeds the limit of %2").arg(text.size()).arg(beamBlobMaxTextLength));
    }
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        text.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw BeamBlobUnreadable(QStringLiteral("text is not Base64"));
    return beamBlobFromArchive(boundedUncompress(decoded.decoded, beamBlobMaxArchiveSize));
}

} // namespace Mom

namespace {

// Only these algorithms store settings, and only versions below this one.
bool beamAlgorithmStoresBlob(int algorithmId, int algorithmVersion)
{
    return (algorithmId == 2 || algorithmId == 3 || algorithmId == 5) && algorithmVersion < 6;
}

// How much of an unreadable text a warning quotes.
constexpr int beamBlobQuotedLength = 200;

QVariant beamDeviceValue(const Pxa::DPreset &preset, const char *tag)
{
    const Pxa::TreeItem *item = preset.findItem(Pxa::TIAddr{"device", tag});
    return item ? item->value() : QVariant();
}

} // namespace

std::optional<Mom::BeamBlob> readBeamBlob(const Pxa::DPreset &preset)
{
    const int algorithmId = beamDeviceValue(preset, "algorithm-id").toInt();
    const int algorithmVersion = beamDeviceValue(preset, "algorithm-version").toInt();
    if (!beamAlgorithmStoresBlob(algorithmId, algorithmVersion))
        return std::nullopt;
    const QString text = beamDeviceValue(preset, "beam-blob").toString();
    try {
        return Mom::beamBlobFromBase64(text);
    } catch (const Pxa::Exception &e) {
        qCWarning(lcBeam).noquote() << "Preset beam blob not readable:" << e.message() << ":"
                                    << text.left(beamBlobQuotedLength);
    }
    return std::nullopt;
}

} // namespace Pxl
