#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace Pxa {

namespace FutureDetail {

// Runs fn in the thread of context: at once when the caller is already there,
// otherwise as a queued call (dropped when context is gone by then).
void runInThreadOf(QObject *context, std::function<void()> fn);

// Whether a future carries an exception (Qt 5 marks such a future canceled).
bool hasException(const QFuture<void> &future);

template<typename T>
bool hasException(const QFuture<T> &future)
{
    return future.d.exceptionStore().hasException();
}

// Raises the exception a future carries; returns when it carries none. Reading
// a result raises it too, but a failed future may have no result to read.
template<typename T>
void throwPossibleException(const QFuture<T> &future)
{
    future.d.exceptionStore().throwPossibleException();
}

} // namespace FutureDetail

// Observes a future. Exactly one of the callbacks runs, in the thread of
// context and always in a later event-loop turn, even when the future has
// already finished: onFinished when the future finishes with its result or
// ends with an exception (reading its result raises the exception again),
// onCanceled when it is canceled without an exception. When context is
// destroyed first, neither runs.
template<typename T>
void observeFuture(QObject *context, const QFuture<T> &future,
                   std::function<void(const QFuture<T> &)> onFinished,
                   std::function<void()> onCanceled = {})
{
    FutureDetail::runInThreadOf(context, [context, future, onFinished, onCanceled]() {
        auto *watcher = new QFutureWatcher<T>(context);
        auto deliver = [watcher, onFinished, onCanceled](bool finishedSignal) {
            const QFuture<T> f = watcher->future();
            const bool failed = FutureDetail::hasException(f);
            // A canceled future is reported at its cancellation. One that
            // failed (Qt reports it through the same cancellation) only once
            // it has finished, so that reading it never blocks.
            if (!finishedSignal && (failed || !f.isCanceled()))
                return;
            QObject::disconnect(watcher, nullptr, nullptr, nullptr);
            watcher->deleteLater();
            if (failed || !f.isCanceled()) {
                if (onFinished)
                    onFinished(f);
            } else if (onCanceled) {
                onCanceled();
            }
        };
        QObject::connect(watcher, &QFutureWatcherBase::canceled, watcher, [deliver]() { deliver(false); });
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [deliver]() { deliver(true); });
        watcher->setFuture(future);
    });
}

namespace FutureDetail {
void warnSignalNotConnected();
} // namespace FutureDetail

// A future that finishes at the next emission of a signal, received through a
// queued connection. When the connection cannot be made a warning is logged
// and the future is canceled; when the sender is destroyed before it emits,
// the future is canceled too, so that nothing waits for it forever.
template<typename Sender, typename Signal>
QFuture<void> observeSignal(Sender *sender, Signal signal)
{
    auto iface = std::make_shared<QFutureInterface<void>>();
    iface->reportStarted();
    if (!sender) {
        FutureDetail::warnSignalNotConnected();
        iface->reportCanceled();
        iface->reportFinished();
        return iface->future();
    }
    struct Connections
    {
        QMetaObject::Connection emitted;
        QMetaObject::Connection destroyed;
    };
    auto connections = std::make_shared<Connections>();
    auto end = [iface, connections](bool canceled) {
        QObject::disconnect(connections->emitted);
        QObject::disconnect(connections->destroyed);
        if (iface->isFinished())
            return;
        if (canceled)
            iface->reportCanceled();
        iface->reportFinished();
    };
    connections->emitted = QObject::connect(sender, signal, sender, [end]() { end(false); }, Qt::QueuedConnection);
    if (!connections->emitted) {
        FutureDetail::warnSignalNotConnected();
        end(true);
        return iface->future();
    }
    connections->destroyed = QObject::connect(sender, &QObject::destroyed, [end]() { end(true); });
    return iface->future();
}

} // namespace Pxa
