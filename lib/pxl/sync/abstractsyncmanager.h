#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVector>
#include <functional>

#include "pxa/presetlist/presetinfolist.h"

namespace Pxa {
class AbstractRequest;
class Device;
class DPreset;
class PresetDescription;
} // namespace Pxa

namespace Pxl {

// Keeps one device and the application in step and tells every window how far
// they are. The device's state is divided into numbered categories, each with
// a link state; parties that need a category demand it, and a demanded
// category that is out of step is synchronised again.
class AbstractSyncManager : public QObject
{
    Q_OBJECT
public:
    // The sync categories.
    enum Category {
        Connection = 0,
        PresetList = 1,
        DeviceData = 2,
        XoverPresetList = 3,
        Preset = 4,
        Monitoring = 5,
    };

    enum LinkState {
        InSync = 0,
        Syncing = 1,
        OutOfSync = 2,
        Unreadable = 3, // read, but not understood
    };
    Q_ENUM(LinkState)

    explicit AbstractSyncManager(QObject *parent = nullptr);
    ~AbstractSyncManager() override;

    LinkState categorySyncState(int category) const;
    void setCategorySyncState(int category, LinkState state);
    bool isCategoryDemanded(int category) const;
    int demandCount(int category) const { return m_demands.value(category, 0); }
    QVector<int> demandedCategories() const;
    // Over the demanded categories: OutOfSync wins over Syncing, which wins
    // over Unreadable, which wins over InSync.
    LinkState combinedSyncState() const;

    void addCategoryDemand(const QSet<int> &categories);
    void removeCategoryDemand(const QSet<int> &categories);
    // Synchronises every demanded category; without force only those that
    // are neither in step nor being synchronised.
    void resyncDemandedCategories(bool force);

    Pxa::AbstractRequest *recallPresetByIndex(const Pxa::PresetInfoList::Index &index);
    Pxa::AbstractRequest *recallPresetByPosition(int position);
    // Takes the connection over from another controller and, once the device
    // answers, synchronises every demanded category again.
    void takeOverAndResync();

    // Progress of the synchronisation now running, as weighted steps.
    void trackRequestProgress(Pxa::AbstractRequest *request, double weight);
    int addProgressPlaceholder(double weight);
    void bindProgressPlaceholder(int id, Pxa::AbstractRequest *request);
    bool completeProgressPlaceholder(int id);
    int progressEntryCount() const { return m_progressEntries.size(); }

    // Re-reads the running preset and rebuilds the live preset model; calls
    // exactly one of the two callbacks when done.
    virtual void resync(std::function<void()> onSuccess, std::function<void()> onFailure) = 0;
    virtual const Pxa::PresetDescription *presetDescription() const = 0;
    // The preset model kept in step with the preset the device runs (the
    // caller's, not owned); null when there is none.
    virtual Pxa::DPreset *livePreset() const = 0;
    // The amplifier generation whose preset tree the live preset has: 1 (a
    // user preset over a stored base preset) or 2 (logical channels on the
    // inputs); 0 for a device that is no amplifier.
    virtual int amplifierGeneration() const { return 0; }
    // The categories this manager handles, in a fixed order.
    virtual QVector<int> syncCategories() const = 0;
    virtual Pxa::Device *device() const = 0;
    virtual QString newUserPresetName() const = 0;
    virtual bool mayTakeOver() const = 0;
    virtual void stopPulsing() = 0;
    virtual Pxa::AbstractRequest *saveAsUserPreset(const QString &name) = 0;
    virtual Pxa::AbstractRequest *submitUserPreset(Pxa::DPreset *userPreset, bool owned) = 0;
    virtual Pxa::AbstractRequest *submitPreset(const QVector<QByteArray> &images,
                                               const Pxa::PresetInfoList::Index &hint) = 0;
    virtual Pxa::AbstractRequest *setUserInput(int input) = 0;
    virtual void updateMonitoringCategory() = 0;
    virtual Pxa::AbstractRequest *recallPreset(const Pxa::PresetInfoList::Index &index) = 0;
    virtual Pxa::AbstractRequest *takeOver() = 0;
    virtual void resyncCategory(int category) = 0;

signals:
    void linkStateChanged();
    void syncProgressed(double fraction);
    void presetSyncStarted();

protected:
    // Stores the state of several categories and reports them with one signal.
    void setCategorySyncStates(const QVector<int> &categories, LinkState state);

private:
    struct ProgressEntry
    {
        bool placeholder = false;
        int id = -1;
        QPointer<Pxa::AbstractRequest> request; // null and no placeholder: a finished step
        double weight = 0.0;
    };

    void watchProgress(Pxa::AbstractRequest *request);
    void updateProgress();
    void checkCompletion();

    QHash<int, int> m_demands;
    QHash<int, LinkState> m_linkStates;
    bool m_batching = false;
    QVector<ProgressEntry> m_progressEntries;
};

} // namespace Pxl

Q_DECLARE_METATYPE(Pxl::AbstractSyncManager::LinkState)
