/*
 * Tracks how far each sync category is in step and which categories are wanted, and has the
 * subclass resynchronise those that are both wanted and stale. Demands are counted per category;
 * raising them leads on to updateMonitoringCategory and resyncDemandedCategories, while m_batching
 * holds back the signals of single categories so that one linkStateChanged closes the step.
 * Progress is a separate list of weighted steps: requests and placeholders feed updateProgress,
 * and checkCompletion empties the list once no step is open.
 */
#include "pxl/sync/abstractsyncmanager.h"

#include "pxa/deviceinterface/device.h"
#include "pxa/devices/presetlistsyncer.h"
#include "pxa/request/abstractrequest.h"
#include "pxl/core/logcategories.h"

namespace Pxl {

AbstractSyncManager::AbstractSyncManager(QObject *parent)
    : QObject(parent)
{
}

AbstractSyncManager::~AbstractSyncManager() = default;

AbstractSyncManager::LinkState AbstractSyncManager::categorySyncState(int category) const
{
    // A category that was never set counts as OutOfSync, so a first demand for it starts a
    // synchronisation.
    return m_linkStates.value(category, OutOfSync);
}

void AbstractSyncManager::setCategorySyncState(int category, LinkState state)
{
    if (state == categorySyncState(category))
        return;
    m_linkStates.insert(category, state);
    if (!m_batching)
        emit linkStateChanged();
}

void AbstractSyncManager::setCategorySyncStates(const QVector<int> &categories, LinkState state)
{
    // The earlier flag is restored rather than set to false, so a call made inside another batch
    // stays silent and leaves the signal to the outer one.
    const bool wasBatching = m_batching;
    m_batching = true;
    for (int category : categories)
        setCategorySyncState(category, state);
    m_batching = wasBatching;
    if (!m_batching)
        emit linkStateChanged();
}

bool AbstractSyncManager::isCategoryDemanded(int category) const
{
    return m_demands.value(category, 0) > 0;
}

QVector<int> AbstractSyncManager::demandedCategories() const
{
    QVector<int> demanded;
    for (int category : syncCategories()) {
        if (isCategoryDemanded(category))
            demanded.append(category);
    }
    return demanded;
}

AbstractSyncManager::LinkState AbstractSyncManager::combinedSyncState() const
{
    LinkState result = InSync;
    for (int category : demandedCategories()) {
        switch (categorySyncState(category)) {
        case OutOfSync:
            return OutOfSync;
        case Syncing:
            result = Syncing;
            break;
        case Unreadable:
            // Keeps the ranking whatever the order of the categories: Syncing then Unreadable
            // stays Syncing, and Unreadable then Syncing becomes Syncing. With nothing demanded
            // the result is InSync.
            if (result != Syncing)
                result = Unreadable;
            break;
        case InSync:
            break;
        }
    }
    return result;
}

void AbstractSyncManager::addCategoryDemand(const QSet<int> &categories)
{
    const bool wasBatching = m_batching;
    m_batching = true;
    for (int category : categories)
        m_demands[category] += 1;
    updateMonitoringCategory();
    resyncDemandedCategories(false);
    m_batching = wasBatching;
    emit linkStateChanged();
}

// Each call must match an earlier addCategoryDemand, since counts are not clamped: from 0 a stray
// removal gives -1, and the next add only reaches 0, which is not demanded.
void AbstractSyncManager::removeCategoryDemand(const QSet<int> &categories)
{
    const bool wasBatching = m_batching;
    m_batching = true;
    for (int category : categories)
        m_demands[category] -= 1;
    updateMonitoringCategory();
    m_batching = wasBatching;
    emit linkStateChanged();
}

void AbstractSyncManager::resyncDemandedCategories(bool force)
{
    for (int category : demandedCategories()) {
        const LinkState state = m_linkStates.value(category, OutOfSync);
        if (!force && m_linkStates.contains(category) && (state == InSync || state == Syncing))
            continue;
        Pxa::Device *dev = device();
        qCDebug(lcSync).noquote() << "resyncCat" << category << "on" << (dev ? dev->toString() : QString());
        resyncCategory(category);
    }
}

Pxa::AbstractRequest *AbstractSyncManager::recallPresetByIndex(const Pxa::PresetInfoList::Index &index)
{
    qCDebug(lcSync) << "Recalling preset by idx" << index << "...";
    return recallPreset(index);
}

Pxa::AbstractRequest *AbstractSyncManager::recallPresetByPosition(int position)
{
    qCDebug(lcSync) << "Recalling preset by pos" << position << "...";
    Pxa::Device *dev = device();
    if (!dev || !dev->presetListSyncer) {
        qCWarning(lcSync) << "No preset list to recall position" << position << "from";
        return nullptr;
    }
    return recallPreset(dev->presetListSyncer->presetList().indexAt(position));
}

void AbstractSyncManager::takeOverAndResync()
{
    Pxa::AbstractRequest *pulse = takeOver();
    // Forced, because categories still marked InSync would otherwise be passed over. A null pulse
    // starts no resync.
    if (pulse)
        connect(pulse, &Pxa::AbstractRequest::finished, this, [this]() { resyncDemandedCategories(true); });
}

void AbstractSyncManager::trackRequestProgress(Pxa::AbstractRequest *request, double weight)
{
    ProgressEntry entry;
    entry.request = request;
    entry.weight = weight;
    m_progressEntries.append(entry);
    watchProgress(request);
    updateProgress();
}

int AbstractSyncManager::addProgressPlaceholder(double weight)
{
    ProgressEntry entry;
    entry.placeholder = true;
    // The list size serves as the id: after two entries the next gets 2. Entries are never removed
    // singly, and the list is not cleared while a placeholder is open, so an open id is not
    // reused.
    entry.id = m_progressEntries.size();
    entry.weight = weight;
    m_progressEntries.append(entry);
    updateProgress();
    return entry.id;
}

void AbstractSyncManager::bindProgressPlaceholder(int id, Pxa::AbstractRequest *request)
{
    for (ProgressEntry &entry : m_progressEntries) {
        if (entry.placeholder && entry.id == id) {
            entry.placeholder = false;
            entry.request = request;
            watchProgress(request);
            updateProgress();
            return;
        }
    }
    qCWarning(lcSync) << "No progress placeholder" << id << "to bind";
}

bool AbstractSyncManager::completeProgressPlaceholder(int id)
{
    for (ProgressEntry &entry : m_progressEntries) {
        if (entry.placeholder && entry.id == id) {
            entry.placeholder = false;
            // No placeholder and no request marks a finished step, which updateProgress counts as
            // fully done. No request will report for it, so completion is checked here directly.
            entry.request.clear();
            updateProgress();
            checkCompletion();
            return true;
        }
    }
    return false;
}

void AbstractSyncManager::watchProgress(Pxa::AbstractRequest *request)
{
    if (!request)
        return;
    connect(request, &Pxa::AbstractRequest::progressed, this, &AbstractSyncManager::updateProgress,
            Qt::UniqueConnection);
    connect(request, &Pxa::AbstractRequest::finished, this, &AbstractSyncManager::checkCompletion,
            Qt::UniqueConnection);
    connect(request, &Pxa::AbstractRequest::failed, this, &AbstractSyncManager::checkCompletion,
            Qt::UniqueConnection);
}

void AbstractSyncManager::updateProgress()
{
    if (m_progressEntries.isEmpty())
        return;
    double done = 0.0;
    double total = 0.0;
    for (const ProgressEntry &entry : m_progressEntries) {
        // An open placeholder adds weight but no progress, and a deleted request counts as done.
        // With weights 2 (finished), 1 (half done) and 1 (placeholder) the fraction is 2.5 / 4 =
        // 0.625.
        double c = 0.0;
        if (entry.placeholder)
            c = 0.0;
        else if (!entry.request)
            c = 1.0;
        else
            c = entry.request->progress();
        done += entry.weight * c;
        total += entry.weight;
    }
    emit syncProgressed(total > 0.0 ? done / total : 0.0);
}

void AbstractSyncManager::checkCompletion()
{
    for (const ProgressEntry &entry : m_progressEntries) {
        // One open step keeps all entries, so finished ones go on counting in the fraction until
        // the whole run is over.
        if (entry.placeholder || (entry.request && !entry.request->isFinished()))
            return;
    }
    m_progressEntries.clear();
}

} // namespace Pxl
