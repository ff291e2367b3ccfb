/*
 * Shows the mean progress of a changing set of background computations and hides itself when none
 * runs. Signals from each watcher lead to updateVisibility() when a computation starts or ends,
 * and to updateProgress() when it advances. Both end in applyProgress(), the one place that sets
 * the bar after construction, either at once or through a single-shot timer.
 */
#include "scenario/venue/mappingprogressindicator.h"

#include <QFutureWatcherBase>
#include <QProgressBar>
#include <QVBoxLayout>

MappingProgressIndicator::MappingProgressIndicator(QWidget *parent)
    : PlotControl(PlotControl::TopRight, parent)
{
    setObjectName(QStringLiteral("MappingProgressIndicator"));
    setWindowTitle(QStringLiteral("Form"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    m_progressBar->setMinimumSize(150, 28);
    m_progressBar->setMaximumHeight(28);
    m_progressBar->setRange(0, 100);
    m_progressBar->setValue(24);
    layout->addWidget(m_progressBar);
    m_progressTimer.setSingleShot(true);
    m_progressTimer.setInterval(progressStepMs);
    connect(&m_progressTimer, &QTimer::timeout, this, &MappingProgressIndicator::applyProgress);
    // With no watchers yet this hides the indicator and sets the bar to 0, so it needs the bar and
    // the timer to exist.
    updateVisibility();
}

void MappingProgressIndicator::addWatcher(QFutureWatcherBase *watcher)
{
    if (!watcher)
        return;
    m_watchers.append(watcher);
    connect(watcher, &QObject::destroyed, this, [this](QObject *gone) {
        for (int i = 0; i < m_watchers.size(); ++i) {
            // Only addresses are compared, as the watcher is already being destroyed. It must
            // leave the list before updateVisibility() asks the remaining ones whether they run.
            if (static_cast<QObject *>(m_watchers.at(i)) == gone) {
                m_watchers.removeAt(i);
                break;
            }
        }
        updateVisibility();
    });
    connect(watcher, &QFutureWatcherBase::started, this, &MappingProgressIndicator::updateVisibility);
    connect(watcher, &QFutureWatcherBase::finished, this, &MappingProgressIndicator::updateVisibility);
    connect(watcher, &QFutureWatcherBase::canceled, this, &MappingProgressIndicator::updateVisibility);
    connect(watcher, &QFutureWatcherBase::progressValueChanged, this, &MappingProgressIndicator::updateProgress);
    // Covers a watcher whose computation was already running when it was added.
    updateVisibility();
}

void MappingProgressIndicator::clearWatchers()
{
    while (!m_watchers.isEmpty()) {
        QFutureWatcherBase *watcher = m_watchers.takeLast();
        // Also drops the destroyed handler, since this object is its context. The watcher itself
        // is not deleted.
        disconnect(watcher, nullptr, this, nullptr);
    }
    updateVisibility();
}

double MappingProgressIndicator::meanProgress(const QList<QFutureWatcherBase *> &watchers)
{
    if (watchers.isEmpty())
        return 0.0;
    double sum = 0.0;
    for (QFutureWatcherBase *watcher : watchers) {
        // One watcher at 50 of 100 and one finished with an empty range give (0.5 + 1) / 2 = 0.75,
        // shown as 75.
        const int range = watcher->progressMaximum() - watcher->progressMinimum();
        if (range > 0)
            sum += double(watcher->progressValue()) / range;
        else if (watcher->isFinished())
            sum += 1.0;
    }
    return sum / watchers.size();
}

void MappingProgressIndicator::updateVisibility()
{
    bool running = false;
    for (QFutureWatcherBase *watcher : qAsConst(m_watchers))
        running = running || watcher->isRunning();
    // Comes before setVisible(): a bar about to appear is still hidden, takes its value at once
    // and does not show the previous run's.
    updateProgress();
    setVisible(running);
    if (running)
        place();
}

void MappingProgressIndicator::updateProgress()
{
    // A running timer is not restarted, so a steady stream of signals cannot hold the bar back;
    // the timeout reads the progress as it is then.
    if (!isVisible())
        applyProgress();
    else if (!m_progressTimer.isActive())
        m_progressTimer.start();
}

void MappingProgressIndicator::applyProgress()
{
    // A direct call makes a pending timeout needless.
    m_progressTimer.stop();
    // A progress bar repaints at once when its value changes, and with it
    // every widget of the window waiting for its paint (the plots' maps):
    // here it is repainted with the window's next paint instead.
    const int value = int(meanProgress(m_watchers) * 100.0);
    if (value == m_progressBar->value())
        return;
    // The former setting is restored, so a bar whose updates were already off stays that way.
    const bool enabled = m_progressBar->updatesEnabled();
    m_progressBar->setUpdatesEnabled(false);
    m_progressBar->setValue(value);
    m_progressBar->setUpdatesEnabled(enabled);
}
