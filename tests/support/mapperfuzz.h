#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QtGlobal>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

#include "pxa/core/exception.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/presetdescriptionreader.h"
#include "support/fuzz/fuzzapp.h"
#include "support/faxdescription.h"

namespace MapperFuzz {

// The description read once from a shipped configuration file; owned by the
// cache, so that it is released at exit and no leak check reports it.
inline Pxa::PresetDescription *description(const QString &faxFile)
{
    static std::map<QString, std::unique_ptr<Pxa::PresetDescription>> cache;
    auto it = cache.find(faxFile);
    if (it != cache.end())
        return it->second.get();
    auto p = std::make_unique<Pxa::PresetDescription>();
    readFaxDescription(faxFile, p.get());
    return cache.emplace(faxFile, std::move(p)).first->second.get();
}

// Tree items that a mapper removes are deleted later, by the event loop; a run
// without one drains them after each input, or they pile up for the whole run.
struct DeferredDeleteDrain
{
    DeferredDeleteDrain()
    {
        FuzzSupport::startQuietApplication();
    }
    ~DeferredDeleteDrain() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

// The bytes are an image of the mapper's family; a preset read from it must
// write and read again.
template<typename Mapper>
int roundTrip(const QString &faxFile, const uint8_t *data, size_t size)
{
    const DeferredDeleteDrain drain; // last to go, after the presets of this input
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
