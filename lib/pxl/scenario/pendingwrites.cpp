#include "pxl/scenario/pendingwrites.h"

#include "pxa/core/exception.h"
#include "pxl/core/logcategories.h"
#include "pxl/db/preparedstatementscope.h"
#include "pxl/scenario/abstractpersistentobject.h"

#include <QSet>
#include <QSqlError>

#include <algorithm>
#include <limits>

namespace Pxl {

PendingWrites::PendingWrites(const QSqlDatabase &database, QObject *parent)
    : QObject(parent)
    , m_database(database)
{
    m_clock.start();
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &PendingWrites::writeDue);
}

void PendingWrites::schedule(AbstractPersistentObject *object)
{
    auto it = m_deadlines.find(object);
    if (it == m_deadlines.end()) {
        m_deadlines.insert(object, m_clock.elapsed() + DelayMs);
        m_order.append(object);
    } else {
        it.value() = m_clock.elapsed() + DelayMs;
    }
    // A running timer fires no later than this deadline; it re-arms itself
    // for the objects that are not due yet.
    if (!m_timer.isActive() && !m_writePosted)
        m_timer.start(DelayMs);
}

void PendingWrites::forget(AbstractPersistentObject *object)
{
    if (m_deadlines.remove(object))
        m_order.removeOne(object);
}

void PendingWrites::due(AbstractPersistentObject *object)
{
    if (!m_deadlines.contains(object))
        m_order.append(object);
    m_deadlines.insert(object, 0);
    if (m_writePosted)
        return;
    m_writePosted = true;
    m_timer.stop();
    QMetaObject::invokeMethod(this, [this] { writeDue(); }, Qt::QueuedConnection);
}

void PendingWrites::writeDue()
{
    m_writePosted = false;
    const qint64 limit = m_clock.elapsed() + SlackMs;
    QList<AbstractPersistentObject *> objects;
    for (AbstractPersistentObject *object : qAsConst(m_order)) {
        if (m_deadlines.value(object) <= limit)
            objects.append(object);
    }
    write(objects, WriteBudgetMs);
    arm();
}

void PendingWrites::arm()
{
    const qint64 now = m_clock.elapsed();
    qint64 next = std::numeric_limits<qint64>::max();
    for (auto it = m_deadlines.cbegin(); it != m_deadlines.cend(); ++it) {
        // Objects whose write failed wait for the next write; they arm nothing.
        if (it.value() > 0)
            next = std::min(next, it.value());
    }
    if (next == std::numeric_limits<qint64>::max()) {
        m_timer.stop();
        return;
    }
    m_timer.start(int(std::max<qint64>(0, next - now)));
}

bool PendingWrites::writeAll()
{
    const QList<AbstractPersistentObject *> all = m_order;
    const bool written = write(all, -1);
    arm();
    return written;
}

bool PendingWrites::write(const QList<AbstractPersistentObject *> &due, int budgetMs)
{
    if (due.isEmpty())
        return true;
    QList<AbstractPersistentObject *> objects = due;
    if (!m_database.transaction()) {
        qCCritical(lcScenario).noquote() << "Failed saving: no transaction:" << m_database.lastError().text();
        for (AbstractPersistentObject *object : objects)
            m_deadlines[object] = 0;
        return false;
    }
    ++m_transactions;
    bool saved = true;
    try {
        // The objects' row statements are prepared once for all of them and
        // released before the commit.
        const PreparedStatementScope statements;
        QElapsedTimer spent;
        spent.start();
        for (int i = 0; i < objects.size(); ++i) {
            objects.at(i)->save();
            // Past the budget the rest stay due: the timer, armed at once,
            // writes them in the next turn of the event loop.
            if (budgetMs >= 0 && i + 1 < objects.size() && spent.elapsed() >= budgetMs) {
                objects.erase(objects.begin() + i + 1, objects.end());
                break;
            }
        }
    } catch (const Pxa::Exception &e) {
        qCCritical(lcScenario).noquote() << e.message();
        saved = false;
    }
    if (saved && !m_database.commit()) {
        for (AbstractPersistentObject *object : objects)
            qCCritical(lcScenario) << "Failed saving" << object->id() << "to db!";
        saved = false;
    }
    if (!saved) {
        m_database.rollback();
        for (AbstractPersistentObject *object : objects) {
            auto it = m_deadlines.find(object);
            if (it != m_deadlines.end())
                it.value() = 0;
        }
        return false;
    }
    const QSet<const AbstractPersistentObject *> written(objects.cbegin(), objects.cend());
    m_order.erase(std::remove_if(m_order.begin(), m_order.end(),
                                 [&written](const AbstractPersistentObject *o) { return written.contains(o); }),
                  m_order.end());
    for (const AbstractPersistentObject *object : written)
        m_deadlines.remove(object);
    return true;
}

} // namespace Pxl
