#pragma once

#include <QFuture>
#include <QHash>
#include <QPair>
#include <QString>

#include "pxa/acoustics/compositeradiator.h"

namespace Pxl {

class ScenarioSpeakerLibrary;

// The radiators of speaker components as a library builds them, kept from
// one build of the acoustic model to the next: a component type and filter
// setting is built once, however many components of the scenario use it and
// however often the model is rebuilt while it is in use. A speaker takes
// copies of the members (the model sets their air), never the kept radiator
// itself, so a kept radiator is only read once built. A build that failed is
// not kept (the next build tries again). Used in one thread.
//
// Memory: one composite radiator (its members' placements and filters; the
// measurements and responses are the library's own) per component type and
// filter setting used by the last two builds.
class ComponentRadiatorCache
{
public:
    // A new build of the model begins: what the build before the last one
    // used and the last one did not is forgotten.
    void beginBuild();
    // The radiator of the component type at the filter setting, from the
    // library (kept while the library is the same and not changed).
    QFuture<Pxa::CompositeRadiator> radiator(const ScenarioSpeakerLibrary *library, const QString &componentType,
                                             int filterSetting);
    // The library's definitions changed: nothing kept is used again.
    void clear();

    int size() const { return m_entries.size(); }
    // How many radiators the library was asked to build since the cache was made.
    int builds() const { return m_builds; }

private:
    struct Entry
    {
        QFuture<Pxa::CompositeRadiator> future;
        bool used = false;
    };
    const ScenarioSpeakerLibrary *m_library = nullptr;
    QHash<QPair<QString, int>, Entry> m_entries;
    int m_builds = 0;
};

} // namespace Pxl
