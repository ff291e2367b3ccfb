#pragma once

#include <QMutex>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

#include "pxa/acoustics/audiosystem.h"
#include "pxa/dsp/fractionaloctavebands.h"

namespace Pxa {
class PrecomputedBandAudioSystem;
}

namespace Pxl {

// The band forms of one model that the band curves of that model share: the
// curves of several areas ask for the same bands, and a form (the chains and
// the measured members' tables at the band's frequencies) costs far more
// than mapping an area's points on it. The first task that asks for a band
// makes its form; a task asking for it meanwhile waits for that one. The
// forms live as long as this object (the curves running on the model hold
// it). Thread-safe.
class CurveBandForms
{
public:
    explicit CurveBandForms(Pxa::AudioSystem system);
    ~CurveBandForms();
    CurveBandForms(const CurveBandForms &) = delete;
    CurveBandForms &operator=(const CurveBandForms &) = delete;

    const Pxa::AudioSystem &system() const { return m_system; }
    // The form of the band on the model. Throws what the form's construction
    // throws (the next caller then tries again).
    std::shared_ptr<const Pxa::PrecomputedBandAudioSystem> form(const Pxa::FractionalOctaveBands &band);
    // How many forms were made.
    int made() const { return m_made.load(); }

private:
    struct Entry
    {
        std::once_flag once;
        std::shared_ptr<const Pxa::PrecomputedBandAudioSystem> form;
    };

    const Pxa::AudioSystem m_system;
    QMutex m_mutex;
    std::map<std::tuple<int, int, std::vector<double>>, std::shared_ptr<Entry>> m_entries;
    std::atomic<int> m_made{0};
};

} // namespace Pxl
