#include "pxl/soundfield/keptspectrumparts.h"

#include <QMutexLocker>

#include <algorithm>
#include <utility>

namespace Pxl {

namespace {

// Groups of speakers: a move of one system evaluates one group in eight,
// and the sums of eight groups per point and frequency are kept.
constexpr std::size_t kSpectrumSpeakerGroups = 8;

} // namespace

KeptSpectrumParts::KeptSpectrumParts(std::size_t maxBytes) : m_maxBytes(maxBytes) {}

std::size_t KeptSpectrumParts::groupsOf(std::size_t speakers)
{
    return std::min(speakers, kSpectrumSpeakerGroups);
}

std::size_t KeptSpectrumParts::firstSpeakerOf(std::size_t group, std::size_t speakers)
{
    // Groups as even as they come: the first (speakers mod groups) have one
    // speaker more.
    const std::size_t groups = groupsOf(speakers);
    if (groups == 0)
        return 0;
    const std::size_t size = speakers / groups;
    const std::size_t larger = speakers % groups;
    return group * size + std::min(group, larger);
}

std::shared_ptr<const SpectrumCurveParts> KeptSpectrumParts::find(const std::vector<Pxa::Point> &points,
                                                                  const std::vector<double> &omegas) const
{
    QMutexLocker lock(&m_mutex);
    for (const Entry &entry : m_entries) {
        if (entry.omegas == omegas && entry.points == points)
            return entry.parts;
    }
    return nullptr;
}

void KeptSpectrumParts::keep(const std::vector<Pxa::Point> &points, const std::vector<double> &omegas,
                             std::shared_ptr<const SpectrumCurveParts> parts, std::size_t bytes)
{
    QMutexLocker lock(&m_mutex);
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->omegas == omegas && it->points == points) {
            m_bytes -= it->bytes;
            m_entries.erase(it);
            break;
        }
    }
    if (!parts || bytes > maxCurveBytes())
        return;
    m_entries.push_front({points, omegas, std::move(parts), bytes});
    m_bytes += bytes;
    // Each model's form holds the model and its measurement tables at the
    // curves' frequencies, which may be far larger than the sums: the parts
    // of the newest two models stay (the current one's, and those of the
    // model before, which the curves not yet made again on the current one
    // take), older ones go (parts of points no curve asks for any more, such
    // as an area's before it moved, would keep their models otherwise).
    quint64 models[2] = {0, 0};
    int seen = 0;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        const quint64 model = it->parts->model;
        if ((seen > 0 && model == models[0]) || (seen > 1 && model == models[1])) {
            ++it;
        } else if (seen < 2) {
            models[seen++] = model;
            ++it;
        } else {
            m_bytes -= it->bytes;
            it = m_entries.erase(it);
        }
    }
    while (m_bytes > m_maxBytes && !m_entries.empty()) {
        m_bytes -= m_entries.back().bytes;
        m_entries.pop_back();
    }
}

void KeptSpectrumParts::clear()
{
    QMutexLocker lock(&m_mutex);
    m_entries.clear();
    m_bytes = 0;
}

std::size_t KeptSpectrumParts::keptBytes() const
{
    QMutexLocker lock(&m_mutex);
    return m_bytes;
}

void KeptSpectrumParts::countGroups(std::size_t reused, std::size_t evaluated)
{
    m_reusedGroups += reused;
    m_evaluatedGroups += evaluated;
}

} // namespace Pxl
