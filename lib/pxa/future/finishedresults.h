#pragma once

#include <QFuture>
#include <QMutexLocker>
#include <QVector>

#include <optional>

namespace Pxa {

// The results of a future whose work ended with every one of its `count`
// results reported, or nothing for work stopped part way (or not finished).
// Qt 5's QFuture::cancel() marks even a finished future cancelled, and
// results() then answers nothing: a consumer that cancels a computation on
// its next change, just after the computation ended, would otherwise lose a
// complete result. Results reported after a cancel are dropped and those
// before it kept, so a count equal to the work's tells complete work from
// work stopped part way.
//
// The results are read in one pass under the future's lock, in index order,
// as QFuture::results() reads them (resultAt() takes the lock twice per
// result: a map's 40,000 levels cost the GUI thread milliseconds).
template<typename T>
std::optional<QVector<T>> finishedResults(const QFuture<T> &future, int count)
{
    if (!future.isFinished() || future.resultCount() != count)
        return std::nullopt;
    QVector<T> results;
    results.reserve(count);
    const QMutexLocker lock(future.d.mutex());
    const QtPrivate::ResultStoreBase &store = future.d.resultStoreBase();
    for (QtPrivate::ResultIteratorBase it = store.begin(); it != store.end(); ++it)
        results.append(it.value<T>());
    if (results.size() != count)
        return std::nullopt;
    return results;
}

} // namespace Pxa
