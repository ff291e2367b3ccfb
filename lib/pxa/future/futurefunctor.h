#pragma once

#include "pxa/future/deferredfuture.h"
#include "pxa/future/futureobserver.h"

#include <QFuture>
#include <QObject>

#include <memory>
#include <type_traits>
#include <utility>

namespace Pxa {

// Chains a computation onto another future: when the input delivers its
// result, F (In -> QFuture<Out>, or () -> QFuture<Out> for a void input)
// starts the next piece of work and the output future follows the future F
// returned. Everything runs in the thread of the context object, always in a
// later event-loop turn than the one that created the chain.
//
// Cancelling the output cancels the inner future (or keeps F from being
// called at all); a canceled input cancels the output. An exception of the
// input or of the inner future reaches the output unchanged; one that F
// throws ends the output as well: a QException as it is, anything else as an
// UnhandledException that keeps the original. Nothing is thrown into the
// event loop. When the context is destroyed before the chain has ended, F is
// not called any more and the output ends canceled.
template<typename Out, typename In, typename F>
class FutureFunctor
{
public:
    static QFuture<Out> chain(QObject *context, const QFuture<In> &input, F function)
    {
        auto state = std::make_shared<State>();
        QFuture<Out> output = state->output.future();

        state->contextGone = QObject::connect(context, &QObject::destroyed, [state]() { state->cancelAll(); });

        observeFuture<In>(
            context, input,
            [state, context, function](const QFuture<In> &done) mutable {
                state->continueWith(context, done, function);
            },
            [state]() { state->output.cancel(); });

        observeFuture<Out>(
            context, output, [state](const QFuture<Out> &) { QObject::disconnect(state->contextGone); },
            [state]() {
                state->cancelAll();
                QObject::disconnect(state->contextGone);
            });
        return output;
    }

private:
    struct State
    {
        // Until F runs, the default future: started, finished and canceled.
        QFuture<Out> inner;
        bool cancelled = false;
        DeferredFuture<Out> output;
        QMetaObject::Connection contextGone;

        void cancelAll()
        {
            cancelled = true;
            inner.cancel();
            output.cancel();
        }

        void continueWith(QObject *context, const QFuture<In> &done, F &function)
        {
            if (cancelled || output.future().isCanceled())
                return;
            try {
                if constexpr (std::is_void<In>::value) {
                    QFuture<In>(done).waitForFinished();
                    inner = function();
                } else {
                    if (done.resultCount() == 0) {
                        FutureDetail::throwPossibleException(done);
                        output.cancel();
                        return;
                    }
                    inner = function(done.result());
                }
            } catch (...) {
                output.failWithCurrentException();
                return;
            }
            output.follow(context, inner);
        }
    };
};

namespace FutureDetail {

template<typename R>
struct FutureResult;

template<typename T>
struct FutureResult<QFuture<T>>
{
    using type = T;
};

template<typename In, typename F, bool = std::is_void<In>::value>
struct ChainResult
{
    using type = typename FutureResult<std::decay_t<std::invoke_result_t<F &, In>>>::type;
};

template<typename In, typename F>
struct ChainResult<In, F, true>
{
    using type = typename FutureResult<std::decay_t<std::invoke_result_t<F &>>>::type;
};

} // namespace FutureDetail

// FutureFunctor::chain with Out taken from what F returns.
template<typename In, typename F>
auto chainFuture(QObject *context, const QFuture<In> &input, F function)
{
    using Out = typename FutureDetail::ChainResult<In, F>::type;
    return FutureFunctor<Out, In, F>::chain(context, input, std::move(function));
}

} // namespace Pxa
