#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>

#include "pxl/beam/mom.h"
#include "pxl/beam/optimizerparams.h"
#include "pxl/beam/virtualareas.h"

namespace Pxa {
class DPreset;
}

namespace Pxl {
namespace Mom {

// The settings with which the beam filters of a beam-steering loudspeaker
// system were designed, kept as text in the system's DSP preset
// ("device"/"beam-blob"). A default-made blob holds the values a reader
// starts from before loading.
struct BeamBlob
{
    // The role of every audience area that was in sight of the array, by the
    // listener object's id.
    QMap<qint32, AreaType> areaTypes;
    // Level over distance.
    qint32 splDistribution = 0;
    // The chosen optimiser preset.
    qint32 preset = 0;
    OptimizerParams params;
    VirtualAreas virtualAreas;
    // The id of the system's geometry and its areas at the time of writing
    // (Pxl::beamConfigurationId).
    QByteArray configurationId;
    // The priority level 0..4; -1 for none.
    qint32 contrast = -1;

    bool operator==(const BeamBlob &other) const;
    bool operator!=(const BeamBlob &other) const { return !(*this == other); }
};

// Limits of stored settings read from outside: the length of the text and of
// its uncompressed archive.
constexpr int beamBlobMaxTextLength = 16 * 1024 * 1024;
constexpr int beamBlobMaxArchiveSize = 16 * 1024 * 1024;

// The portable binary archive of one blob (little endian, class versions
// BeamBlob 1, OptimizerParams 1, VirtualAreas 0).
QByteArray beamBlobArchive(const BeamBlob &blob);
// Reads an archive of either byte order, starting from the reader's values;
// older class versions leave the fields they lack at those values, newer
// ones are read like the newest known. The optimiser's numbers come back
// within the dialog's ranges (boundedOptimizerParams). Throws
// Pxl::BeamBlobUnreadable, also for a parameter that is not a finite number.
BeamBlob beamBlobFromArchive(const QByteArray &archive);

// The stored text: Base64 (with padding) of qCompress (default level) of the
// archive.
QString beamBlobToBase64(const BeamBlob &blob);
// The inverse of beamBlobToBase64 within the limits above. Throws
// Pxl::BeamBlobUnreadable.
BeamBlob beamBlobFromBase64(const QString &text);

} // namespace Mom

// The settings stored in a DSP preset: only when "device"/"algorithm-id" is 2,
// 3 or 5 and "device"/"algorithm-version" is below 6. Text that cannot be read
// is logged as a warning (quoting at most its first 200 characters) and gives
// no blob, as does a preset without those items.
std::optional<Mom::BeamBlob> readBeamBlob(const Pxa::DPreset &preset);

} // namespace Pxl
