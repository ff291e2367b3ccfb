#pragma once

#include "pxa/future/futureobserver.h"
#include "pxa/future/unhandledexception.h"

#include <QException>
#include <QFuture>
#include <QFutureInterface>

#include <exception>
#include <memory>
#include <type_traits>

namespace Pxa {

// A future that the program itself completes, cancels, fails or lets follow
// another future. Copies share one future. Each way of ending takes effect
// only while the future has not finished; later calls do nothing.
template<typename T>
class DeferredFuture
{
public:
    DeferredFuture() : m_iface(std::make_shared<QFutureInterface<T>>())
    {
        m_iface->reportStarted();
    }

    QFuture<T> future() const { return m_iface->future(); }
    bool isFinished() const { return m_iface->isFinished(); }

    // The value's type is T itself, never deduced from the argument: a
    // deduced nullptr would pick QFutureInterface's pointer overload and end
    // the future without a result.
    template<typename U = T, typename = std::enable_if_t<!std::is_void<U>::value>>
    void complete(const std::common_type_t<U> &value)
    {
        if (m_iface->isFinished())
            return;
        m_iface->reportResult(value);
        m_iface->reportFinished();
    }

    template<typename U = T, typename = std::enable_if_t<std::is_void<U>::value>>
    void complete()
    {
        if (!m_iface->isFinished())
            m_iface->reportFinished();
    }

    // Ends canceled.
    void cancel()
    {
        if (m_iface->isFinished())
            return;
        m_iface->reportCanceled();
        m_iface->reportFinished();
    }

    // Ends with an exception: reading the result raises it again.
    void fail(const QException &e)
    {
        if (m_iface->isFinished())
            return;
        m_iface->reportException(e);
        m_iface->reportFinished();
    }

    // Ends with the exception being handled now (call inside a catch block):
    // a QException as it is, anything else as an UnhandledException that
    // keeps the original.
    void failWithCurrentException()
    {
        try {
            throw;
        } catch (const QException &e) {
            fail(e);
        } catch (...) {
            fail(UnhandledException(std::current_exception()));
        }
    }

    // Follows another future, observed in the thread of context: finishes
    // with its result, carries its exception or is canceled with it. A
    // future that finishes without a result cancels this one.
    void follow(QObject *context, const QFuture<T> &other)
    {
        DeferredFuture self = *this;
        observeFuture<T>(
            context, other, [self](const QFuture<T> &done) mutable { self.takeOver(done); },
            [self]() mutable { self.cancel(); });
    }

    // Takes over the ending of a finished future (its result or exception).
    void takeOver(const QFuture<T> &done)
    {
        try {
            if constexpr (std::is_void<T>::value) {
                QFuture<void>(done).waitForFinished();
                if (done.isCanceled())
                    cancel();
                else
                    complete();
            } else {
                if (done.isCanceled() || done.resultCount() == 0) {
                    // Reading raises a carried exception; without one the
                    // future simply had no result.
                    FutureDetail::throwPossibleException(done);
                    cancel();
                    return;
                }
                complete(done.result());
            }
        } catch (...) {
            failWithCurrentException();
        }
    }

private:
    std::shared_ptr<QFutureInterface<T>> m_iface;
};

} // namespace Pxa
