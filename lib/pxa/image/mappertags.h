#pragma once

#include <QString>

// Tags of the tree items that every image family's mapper visits.
namespace Pxa::MapperTags {

inline const QString kDevice = QStringLiteral("device");
inline const QString kInput = QStringLiteral("input");
inline const QString kOutput = QStringLiteral("output");
inline const QString kEq = QStringLiteral("eq");
inline const QString kFilter = QStringLiteral("filter");
inline const QString kFir = QStringLiteral("fir");
inline const QString kPeak = QStringLiteral("band-peaklimiter");
inline const QString kRms = QStringLiteral("band-rmslimiter");
inline const QString kHwOut = QStringLiteral("hardwareoutput");
inline const QString kStereoLink = QStringLiteral("stereo-link");
inline const QString kIsSpecial = QStringLiteral("is-special");
inline const QString kActive = QStringLiteral("active");

} // namespace Pxa::MapperTags
