#pragma once

#include <QList>
#include <QTimer>

#include "common/containers/plotcontrol.h"

class QFutureWatcherBase;
class QProgressBar;

// A progress bar in the top right corner of a plot canvas: shown while any of
// the map computations it watches runs, with their mean progress. The
// watchers stay owned by their computations' owners; a destroyed one leaves
// the list by itself.
class MappingProgressIndicator : public PlotControl
{
    Q_OBJECT
public:
    explicit MappingProgressIndicator(QWidget *parent);

    void addWatcher(QFutureWatcherBase *watcher);
    void clearWatchers();

    QProgressBar *progressBar() const { return m_progressBar; }
    // The bar on screen takes a new value at most this often (updateProgress).
    static constexpr int progressStepMs = 100;
    int watcherCount() const { return m_watchers.size(); }

    // The mean share done over the watchers: a watcher whose progress range
    // is empty counts 0 while it runs and 1 once it has finished.
    static double meanProgress(const QList<QFutureWatcherBase *> &watchers);

private:
    void updateVisibility();
    // A bar on screen takes the progress at most every progressStepMs (the
    // watchers report every block of every map, and each new value draws the
    // strip again through its opacity effect) and shows it with the window's
    // next paint; a hidden one at once.
    void updateProgress();
    void applyProgress();

    QProgressBar *m_progressBar;
    QTimer m_progressTimer;
    QList<QFutureWatcherBase *> m_watchers;
};
