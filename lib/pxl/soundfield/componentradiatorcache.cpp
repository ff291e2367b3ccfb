/*
 * Looks up the future of a radiator build by component type and filter setting, and asks the
 * library for a new one only when none usable is kept. Every lookup that returns a future marks
 * its entry used. beginBuild reads and resets those marks, so it has to run once before the
 * lookups of a model build.
 */
#include "pxl/soundfield/componentradiatorcache.h"

#include "pxa/future/futureobserver.h"
#include "pxl/scenario/scenariospeakerlibrary.h"

namespace Pxl {

void ComponentRadiatorCache::beginBuild()
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        // An unused entry goes at the second beginBuild without a lookup in between: the first
        // only clears its mark.
        if (!it->used) {
            it = m_entries.erase(it);
        } else {
            it->used = false;
            ++it;
        }
    }
}

QFuture<Pxa::CompositeRadiator> ComponentRadiatorCache::radiator(const ScenarioSpeakerLibrary *library,
                                                                 const QString &componentType, int filterSetting)
{
    if (!library)
        return QFuture<Pxa::CompositeRadiator>();
    if (library != m_library) {
        // The key does not name the library, so entries of another one would be mistaken for this
        // one's.
        m_entries.clear();
        m_library = library;
    }
    const QPair<QString, int> key(componentType, filterSetting);
    auto it = m_entries.find(key);
    if (it != m_entries.end()) {
        const QFuture<Pxa::CompositeRadiator> &kept = it->future;
        // A build that ended without a radiator (or with an error) is tried again.
        const bool failed = kept.isFinished()
                            && (kept.resultCount() == 0 || Pxa::FutureDetail::hasException(kept));
        // A build still running is not counted as failed, so a second request shares it.
        if (!failed) {
            it->used = true;
            return kept;
        }
    }
    const QFuture<Pxa::CompositeRadiator> built = library->buildRadiator(componentType, filterSetting);
    ++m_builds;
    // Inserting under the same key replaces an entry whose build failed.
    m_entries.insert(key, Entry{built, true});
    return built;
}

void ComponentRadiatorCache::clear()
{
    m_entries.clear();
}

} // namespace Pxl
