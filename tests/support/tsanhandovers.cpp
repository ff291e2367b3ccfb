// Linked only into test executables built with ThreadSanitizer.
//
// The system's Qt is not built with the sanitizer, so the sanitizer cannot
// see how Qt hands work and data from one thread to another: a task queued on
// a QThreadPool is taken by a pool thread under Qt's own futex-based mutex, a
// future's state and results are published under that mutex as well, an
// event posted to an object waits in a queue guarded by it, and a QMutex
// locked through QMutexLocker is locked inside libQt5Core. Without
// help every such hand-over shows as a race, and a suppression broad enough
// to silence them would hide the program's own races too.
//
// This file defines Qt's exported hand-over functions in the executable, so
// that calls from the program (and from libQt5Concurrent) reach these first;
// each tells the sanitizer what the call orders (release before handing
// over, acquire after taking over) and calls Qt's own function, found with
// dlsym(RTLD_NEXT). Calls inside libQt5Core itself stay bound to Qt's own
// functions; what Qt does there with its own memory is left to the
// sanitizer option ignore_noninstrumented_modules (see tsan.supp).
//
// Keys: a pool task is keyed on the wrapper that carries it, the end of all
// tasks of a pool on the pool, and a future on its shared state's mutex
// (QFutureInterfaceBase::mutex(), the same for every copy of a future). A
// QMutex is keyed on itself: its only member is the atomic word that Qt's
// inline fast path tests, so the sanitizer's own view of that atomic and the
// annotations here meet on one address.

#include <QCoreApplication>
#include <QEvent>
#include <QFutureInterfaceBase>
#include <QFutureWatcher>
#include <QMutex>
#include <QRunnable>
#include <QThreadPool>
#include <QWaitCondition>
#include <QtConcurrent/qtconcurrentthreadengine.h>

#include <dlfcn.h>
#include <sanitizer/tsan_interface.h>

// ThreadSanitizer's runtime annotations (the dynamic-annotations interface).
extern "C" void AnnotateIgnoreReadsBegin(const char *file, int line);
extern "C" void AnnotateIgnoreReadsEnd(const char *file, int line);
extern "C" void AnnotateIgnoreWritesBegin(const char *file, int line);
extern "C" void AnnotateIgnoreWritesEnd(const char *file, int line);

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#define HALCYRA_TSAN_UNCHECKED __attribute__((no_sanitize("thread")))

namespace {

template<typename Fn>
Fn qtFunction(const char *mangledName)
{
    void *address = dlsym(RTLD_NEXT, mangledName);
    if (!address) {
        std::fprintf(stderr, "tsanhandovers: %s not found in the Qt libraries\n", mangledName);
        std::abort();
    }
    Fn fn;
    static_assert(sizeof fn == sizeof address, "function pointer size");
    std::memcpy(&fn, &address, sizeof fn);
    return fn;
}

#define QT_REAL(Type, name)                                                                                  \
    static const auto real = qtFunction<Type>(name)

// QThreadPool decides when a task's runnable is deleted: a runnable whose
// autoDelete() is true when it is started belongs to the pool, which deletes
// it after its last run, counting starts that have not run yet. The pool here
// only ever sees the wrappers, so that count is kept here for the tasks.
// The tables here are never destroyed: pool threads may still use them while
// the program exits.
struct OwnedStarts
{
    std::mutex lock;
    std::unordered_map<QRunnable *, int> count;
};

OwnedStarts &ownedStarts()
{
    static auto *owned = new OwnedStarts;
    return *owned;
}

void retainTask(QRunnable *task)
{
    OwnedStarts &owned = ownedStarts();
    std::lock_guard<std::mutex> locker(owned.lock);
    ++owned.count[task];
}

// Drops one start; the task is deleted after the last start that ran (or was
// cleared from the queue), never for a start that did not happen.
enum class Start { Made, NotMade };

void releaseTask(QRunnable *task, Start start)
{
    OwnedStarts &owned = ownedStarts();
    bool last = false;
    {
        std::lock_guard<std::mutex> locker(owned.lock);
        auto it = owned.count.find(task);
        if (it != owned.count.end() && --it->second == 0) {
            owned.count.erase(it);
            last = true;
        }
    }
    if (last && start == Start::Made)
        delete task;
}

void endEngineBookkeeping();
void acquireFinishedEngine();

// Carries one start of a task through the pool. The wrapper always belongs to
// the pool (Qt deletes it after its run, or when the pool is cleared). The
// task's own ownership is settled at the end of its run, before the pool's
// end is released, so that waitForDone() orders its deletion; a task cleared
// from the queue is settled when Qt deletes the wrapper.
class HandOver final : public QRunnable
{
public:
    explicit HandOver(QRunnable *task) : m_task(task) { setAutoDelete(true); }
    ~HandOver() override
    {
        if (m_ownsTask)
            releaseTask(m_task, Start::Made);
    }

    // The wrapper's own reads (its fields, the task's autoDelete flag and
    // vtable) are left unchecked: for a QtConcurrent engine they fall in the
    // moment between an engine thread's last hand-over and the barrier that
    // the finishing thread passes, which the sanitizer cannot see.
    HALCYRA_TSAN_UNCHECKED void started(QThreadPool *pool)
    {
        m_pool = pool;
        m_ownsTask = m_task->autoDelete();
        if (m_ownsTask)
            retainTask(m_task);
        __tsan_release(this);
    }

    // The pool refused the start: the task stays with the caller.
    void refused()
    {
        if (m_ownsTask)
            releaseTask(m_task, Start::NotMade);
        m_ownsTask = false;
    }

    QRunnable *task() const { return m_task; }

    HALCYRA_TSAN_UNCHECKED void run() override
    {
        __tsan_acquire(this);
        m_task->run();
        endEngineBookkeeping();
        if (m_ownsTask) {
            m_ownsTask = false;
            releaseTask(m_task, Start::Made);
        }
        __tsan_release(m_pool);
    }

private:
    QRunnable *m_task;
    QThreadPool *m_pool = nullptr;
    bool m_ownsTask = false;
};

// A future's runnable is named to the future before it is started, so that a
// thread waiting for the result can take the task from the queue and run it
// itself. The wrapper for it is made then and used when the task starts.
struct PendingHandOvers
{
    std::mutex lock;
    std::unordered_map<QRunnable *, HandOver *> byTask;
};

PendingHandOvers &pendingHandOvers()
{
    static auto *pending = new PendingHandOvers;
    return *pending;
}

// The wrapper for a start of the task; named tells whether a future named it.
HandOver *handOverFor(QRunnable *task, bool *named = nullptr)
{
    PendingHandOvers &pending = pendingHandOvers();
    {
        std::lock_guard<std::mutex> locker(pending.lock);
        auto it = pending.byTask.find(task);
        if (it != pending.byTask.end()) {
            HandOver *handOver = it->second;
            pending.byTask.erase(it);
            if (named)
                *named = true;
            return handOver;
        }
    }
    if (named)
        *named = false;
    return new HandOver(task);
}

// A refused start leaves a future's wrapper waiting for the next start, as
// the future still names it.
void keepPending(HandOver *handOver)
{
    PendingHandOvers &pending = pendingHandOvers();
    std::lock_guard<std::mutex> locker(pending.lock);
    pending.byTask.emplace(handOver->task(), handOver);
}

void *futureKey(const QFutureInterfaceBase *future)
{
    return future->mutex();
}

} // namespace

// --- QThreadPool ---------------------------------------------------------

void QThreadPool::start(QRunnable *runnable, int priority)
{
    QT_REAL(void (*)(QThreadPool *, QRunnable *, int), "_ZN11QThreadPool5startEP9QRunnablei");
    if (!runnable) {
        real(this, runnable, priority);
        return;
    }
    HandOver *handOver = handOverFor(runnable);
    handOver->started(this);
    real(this, handOver, priority);
}

bool QThreadPool::tryStart(QRunnable *runnable)
{
    QT_REAL(bool (*)(QThreadPool *, QRunnable *), "_ZN11QThreadPool8tryStartEP9QRunnable");
    if (!runnable)
        return real(this, runnable);
    bool named = false;
    HandOver *handOver = handOverFor(runnable, &named);
    handOver->started(this);
    if (real(this, handOver))
        return true;
    // Not started: the task stays with the caller, as with Qt's own tryStart.
    handOver->refused();
    if (named)
        keepPending(handOver);
    else
        delete handOver;
    return false;
}

void QThreadPool::start(std::function<void()> functionToRun, int priority)
{
    if (!functionToRun)
        return;
    start(QRunnable::create(std::move(functionToRun)), priority);
}

bool QThreadPool::tryStart(std::function<void()> functionToRun)
{
    if (!functionToRun)
        return false;
    QRunnable *runnable = QRunnable::create(std::move(functionToRun));
    if (tryStart(runnable))
        return true;
    delete runnable;
    return false;
}

bool QThreadPool::waitForDone(int msecs)
{
    QT_REAL(bool (*)(QThreadPool *, int), "_ZN11QThreadPool11waitForDoneEi");
    const bool done = real(this, msecs);
    if (done)
        __tsan_acquire(this);
    return done;
}

// --- QFutureInterfaceBase --------------------------------------------------

void QFutureInterfaceBase::setRunnable(QRunnable *runnable)
{
    QT_REAL(void (*)(QFutureInterfaceBase *, QRunnable *), "_ZN20QFutureInterfaceBase11setRunnableEP9QRunnable");
    if (!runnable) {
        real(this, runnable);
        return;
    }
    auto *handOver = new HandOver(runnable);
    PendingHandOvers &pending = pendingHandOvers();
    {
        std::lock_guard<std::mutex> locker(pending.lock);
        auto it = pending.byTask.find(runnable);
        if (it != pending.byTask.end()) {
            delete it->second;
            it->second = handOver;
        } else {
            pending.byTask.emplace(runnable, handOver);
        }
    }
    real(this, handOver);
}

void QFutureInterfaceBase::reportFinished()
{
    QT_REAL(void (*)(QFutureInterfaceBase *), "_ZN20QFutureInterfaceBase14reportFinishedEv");
    acquireFinishedEngine();
    __tsan_release(futureKey(this));
    real(this);
}

void QFutureInterfaceBase::reportCanceled()
{
    QT_REAL(void (*)(QFutureInterfaceBase *), "_ZN20QFutureInterfaceBase14reportCanceledEv");
    __tsan_release(futureKey(this));
    real(this);
}

void QFutureInterfaceBase::cancel()
{
    QT_REAL(void (*)(QFutureInterfaceBase *), "_ZN20QFutureInterfaceBase6cancelEv");
    __tsan_release(futureKey(this));
    real(this);
}

void QFutureInterfaceBase::reportResultsReady(int beginIndex, int endIndex)
{
    QT_REAL(void (*)(QFutureInterfaceBase *, int, int), "_ZN20QFutureInterfaceBase18reportResultsReadyEii");
    acquireFinishedEngine();
    __tsan_release(futureKey(this));
    real(this, beginIndex, endIndex);
}

void QFutureInterfaceBase::reportException(const QException &e)
{
    QT_REAL(void (*)(QFutureInterfaceBase *, const QException &),
            "_ZN20QFutureInterfaceBase15reportExceptionERK10QException");
    __tsan_release(futureKey(this));
    real(this, e);
}

// Reads of a future's state flags order nothing in Qt (the flags are read
// without a barrier), so isFinished(), isCanceled() and their kin are left as
// they are: code that trusts a flag instead of waiting or taking a result is
// still checked. What Qt reads under the future's mutex does order.
int QFutureInterfaceBase::resultCount() const
{
    QT_REAL(int (*)(const QFutureInterfaceBase *), "_ZNK20QFutureInterfaceBase11resultCountEv");
    const int count = real(this);
    __tsan_acquire(futureKey(this));
    return count;
}

bool QFutureInterfaceBase::isResultReadyAt(int index) const
{
    QT_REAL(bool (*)(const QFutureInterfaceBase *, int), "_ZNK20QFutureInterfaceBase15isResultReadyAtEi");
    const bool result = real(this, index);
    __tsan_acquire(futureKey(this));
    return result;
}

void QFutureInterfaceBase::waitForFinished()
{
    QT_REAL(void (*)(QFutureInterfaceBase *), "_ZN20QFutureInterfaceBase15waitForFinishedEv");
    real(this);
    __tsan_acquire(futureKey(this));
}

void QFutureInterfaceBase::waitForResult(int resultIndex)
{
    QT_REAL(void (*)(QFutureInterfaceBase *, int), "_ZN20QFutureInterfaceBase13waitForResultEi");
    real(this, resultIndex);
    __tsan_acquire(futureKey(this));
}

bool QFutureInterfaceBase::waitForNextResult()
{
    QT_REAL(bool (*)(QFutureInterfaceBase *), "_ZN20QFutureInterfaceBase17waitForNextResultEv");
    const bool result = real(this);
    __tsan_acquire(futureKey(this));
    return result;
}

// The typed results of a future are cleared by whichever copy of it goes
// last; Qt counts the copies with atomics of its own.
bool QFutureInterfaceBase::derefT() const
{
    QT_REAL(bool (*)(const QFutureInterfaceBase *), "_ZNK20QFutureInterfaceBase6derefTEv");
    __tsan_release(futureKey(this));
    const bool others = real(this);
    if (!others)
        __tsan_acquire(futureKey(this));
    return others;
}

// A watcher learns of its future's progress through events that the future
// posts from inside libQt5Core; the watcher's handler (reached through the
// vtable of QFutureWatcher<T>, which the program instantiates) takes over
// what the future's thread released before it reported.
bool QFutureWatcherBase::event(QEvent *event)
{
    QT_REAL(bool (*)(QFutureWatcherBase *, QEvent *), "_ZN18QFutureWatcherBase5eventEP6QEvent");
    if (event->type() == QEvent::FutureCallOut)
        __tsan_acquire(futureKey(&futureInterface()));
    return real(this, event);
}

// --- Posted events and queued calls ---------------------------------------

// An event or a queued call posted to an object is delivered in the object's
// thread, ordered by Qt's post queue inside libQt5Core. The poster releases
// on the receiver; delivery acquires it in QObject::event, which the program's
// QObject classes reach through their own vtables and Qt's widget classes
// through the library's exported call. (A class whose event() handles an
// event without passing it on to QObject::event is not covered, nor are
// queued signals, which Qt posts from inside libQt5Core.)
void QCoreApplication::postEvent(QObject *receiver, QEvent *event, int priority)
{
    QT_REAL(void (*)(QObject *, QEvent *, int), "_ZN16QCoreApplication9postEventEP7QObjectP6QEventi");
    if (receiver)
        __tsan_release(receiver);
    real(receiver, event, priority);
}

bool QMetaObject::invokeMethodImpl(QObject *object, QtPrivate::QSlotObjectBase *slot, Qt::ConnectionType type,
                                   void *ret)
{
    QT_REAL(bool (*)(QObject *, QtPrivate::QSlotObjectBase *, Qt::ConnectionType, void *),
            "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv");
    if (object)
        __tsan_release(object);
    return real(object, slot, type, ret);
}

bool QMetaObject::invokeMethod(QObject *obj, const char *member, Qt::ConnectionType type,
                               QGenericReturnArgument ret, QGenericArgument val0, QGenericArgument val1,
                               QGenericArgument val2, QGenericArgument val3, QGenericArgument val4,
                               QGenericArgument val5, QGenericArgument val6, QGenericArgument val7,
                               QGenericArgument val8, QGenericArgument val9)
{
    using Fn = bool (*)(QObject *, const char *, Qt::ConnectionType, QGenericReturnArgument, QGenericArgument,
                        QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument,
                        QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument);
    QT_REAL(Fn, "_ZN11QMetaObject12invokeMethodEP7QObjectPKcN2Qt14ConnectionTypeE22QGenericReturnArgument"
                "16QGenericArgumentS7_S7_S7_S7_S7_S7_S7_S7_S7_");
    if (obj)
        __tsan_release(obj);
    return real(obj, member, type, ret, val0, val1, val2, val3, val4, val5, val6, val7, val8, val9);
}

bool QObject::event(QEvent *event)
{
    QT_REAL(bool (*)(QObject *, QEvent *), "_ZN7QObject5eventEP6QEvent");
    __tsan_acquire(this);
    return real(this, event);
}

// --- QtConcurrent's engines ------------------------------------------------

// A map, filter or reduction runs one engine on several pool threads. Each
// engine thread asks isCanceled() before each block of work, then reserves
// the block and calls waitForResume() just before the program's map function
// runs. When no work is left it leaves the loop, passes a barrier inside
// libQt5Concurrent (its atomics are invisible and its functions not
// exported), and the thread that passes it last finishes the reduction and
// deletes the engine. The sanitizer cannot see that barrier, so what the
// engine does between isCanceled() and waitForResume(), and after its last
// isCanceled(), is left unchecked: that is the engine's own bookkeeping and,
// in the finishing thread, the final reduction and the engine's deletion.
// The program's map and reduce functions inside blocks stay checked. What the
// engine's threads did still has to reach whoever takes the result: each
// thread releases on the engine at every isCanceled() (its last one comes
// after its last block), and the finishing thread, which reports the end
// only after the barrier, takes all of that over before it hands anything
// on (a result, the end, a mutex), as does the caller of a blocking map when
// it returns.
namespace {

thread_local int engineBookkeeping = 0;
thread_local const void *bookkeepingEngine = nullptr;

void beginEngineBookkeeping(const void *engine)
{
    bookkeepingEngine = engine;
    if (engineBookkeeping++ == 0) {
        AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
        AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
    }
}

void endEngineBookkeeping()
{
    bookkeepingEngine = nullptr;
    if (engineBookkeeping > 0) {
        engineBookkeeping = 0;
        AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
        AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
    }
}

// The end of an engine is reported by the thread that passed its barrier
// last, after all others have made their last release on the engine.
void acquireFinishedEngine()
{
    if (engineBookkeeping > 0 && bookkeepingEngine)
        __tsan_acquire(const_cast<void *>(bookkeepingEngine));
}

} // namespace

bool QtConcurrent::ThreadEngineBase::isCanceled()
{
    QT_REAL(bool (*)(QtConcurrent::ThreadEngineBase *), "_ZN12QtConcurrent16ThreadEngineBase10isCanceledEv");
    __tsan_release(this);
    const bool canceled = real(this);
    beginEngineBookkeeping(this);
    return canceled;
}

void QtConcurrent::ThreadEngineBase::waitForResume()
{
    QT_REAL(void (*)(QtConcurrent::ThreadEngineBase *), "_ZN12QtConcurrent16ThreadEngineBase13waitForResumeEv");
    endEngineBookkeeping();
    real(this);
}

// A blocking map runs the engine in the calling thread as well, which also
// finishes it.
void QtConcurrent::ThreadEngineBase::startBlocking()
{
    QT_REAL(void (*)(QtConcurrent::ThreadEngineBase *), "_ZN12QtConcurrent16ThreadEngineBase13startBlockingEv");
    real(this);
    __tsan_acquire(this);
    endEngineBookkeeping();
}

// --- QMutex and QWaitCondition --------------------------------------------

void QMutex::lock() QT_MUTEX_LOCK_NOEXCEPT
{
    QT_REAL(void (*)(QMutex *), "_ZN6QMutex4lockEv");
    real(this);
    __tsan_acquire(this);
}

bool QMutex::tryLock(int timeout) QT_MUTEX_LOCK_NOEXCEPT
{
    QT_REAL(bool (*)(QMutex *, int), "_ZN6QMutex7tryLockEi");
    const bool locked = real(this, timeout);
    if (locked)
        __tsan_acquire(this);
    return locked;
}

void QMutex::unlock() noexcept
{
    QT_REAL(void (*)(QMutex *), "_ZN6QMutex6unlockEv");
    acquireFinishedEngine();
    __tsan_release(this);
    real(this);
}

void QBasicMutex::lockInternal() QT_MUTEX_LOCK_NOEXCEPT
{
    QT_REAL(void (*)(QBasicMutex *), "_ZN11QBasicMutex12lockInternalEv");
    real(this);
    __tsan_acquire(this);
}

bool QBasicMutex::lockInternal(int timeout) QT_MUTEX_LOCK_NOEXCEPT
{
    QT_REAL(bool (*)(QBasicMutex *, int), "_ZN11QBasicMutex12lockInternalEi");
    const bool locked = real(this, timeout);
    if (locked)
        __tsan_acquire(this);
    return locked;
}

void QBasicMutex::unlockInternal() noexcept
{
    QT_REAL(void (*)(QBasicMutex *), "_ZN11QBasicMutex14unlockInternalEv");
    acquireFinishedEngine();
    __tsan_release(this);
    real(this);
}

bool QWaitCondition::wait(QMutex *lockedMutex, QDeadlineTimer deadline)
{
    QT_REAL(bool (*)(QWaitCondition *, QMutex *, QDeadlineTimer),
            "_ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer");
    __tsan_release(lockedMutex);
    const bool woken = real(this, lockedMutex, deadline);
    __tsan_acquire(lockedMutex);
    return woken;
}

bool QWaitCondition::wait(QMutex *lockedMutex, unsigned long time)
{
    QT_REAL(bool (*)(QWaitCondition *, QMutex *, unsigned long), "_ZN14QWaitCondition4waitEP6QMutexm");
    __tsan_release(lockedMutex);
    const bool woken = real(this, lockedMutex, time);
    __tsan_acquire(lockedMutex);
    return woken;
}
