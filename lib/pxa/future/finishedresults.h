#pragma once

#include <QFuture>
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
template<typename T>
std::optional<QVector<T>> finishedResults(const QFuture<T> &future, int count)
{
    if (!future.isFinished() || future.resultCount() != count)
        return std::nullopt;
    QVector<T> results;
    results.reserve(count);
    for (int i = 0; i < count; ++i)
        results.append(future.resultAt(i));
    return results;
}

} // namespace Pxa
