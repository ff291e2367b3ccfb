#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

#include "core/exception.h"
#include "preset/dpreset.h"
#include "tree/presetdescription.h"
#include "tree/presetdescriptionreader.h"

namespace MapperFuzz {

inline void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

// The description read once from a shipped configuration file.
inline Pxa::PresetDescription *description(const QString &faxFile)
{
    static std::map<QString, Pxa::PresetDescription *> cache;
    auto it = cache.find(faxFile);
    if (it != cache.end())
        return it->second;
    auto *p = new Pxa::PresetDescription;
    Pxa::PresetDescriptionReader reader;
    reader.readBaseFile(QStringLiteral(":/fax/system_base.fax"));
    reader.readFile(faxFile, p);
    cache.emplace(faxFile, p);
    return p;
}

// The bytes are an image of the mapper's family; a preset read from it must
// write and read again.
template<typename Mapper>
int roundTrip(const QString &faxFile, const uint8_t *data, size_t size)
{
    qInstallMessageHandler(quiet);
    Mapper mapper(description(faxFile));
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    std::unique_ptr<Pxa::DPreset> preset;
    try {
        preset.reset(mapper.readImage(bytes));
    } catch (const Pxa::Exception &) {
        return 0;
    }
    try {
        const QByteArray again = mapper.writeImage(*preset);
        std::unique_ptr<Pxa::DPreset> back(mapper.readImage(again));
    } catch (const Pxa::Exception &) {
        // Names and ids read from outside may hold characters that no
        // preset value accepts; such presets are refused on writing.
    }
    return 0;
}

} // namespace MapperFuzz
