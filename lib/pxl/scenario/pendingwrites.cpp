#include "pxl/scenario/pendingwrites.h"

#include "pxa/core/exception.h"
#include "pxl/core/logcategories.h"
#include "pxl/db/preparedstatementscope.h"
#include "pxl/scenario/abstractpersistentobject.h"
#include "pxl/scenario/abstractpersistentobjectsmodel.h"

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
    m_refused.remove(object);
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
    m_refused.remove(object);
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

QList<AbstractPersistentObject *> PendingWrites::takeRefused()
{
    QList<AbstractPersistentObject *> refused;
    for (AbstractPersistentObject *object : qAsConst(m_order)) {
        if (m_refused.contains(object))
            refused.append(object);
    }
    for (AbstractPersistentObject *object : qAsConst(refused))
        forget(object);
    arm();
    return refused;
}

bool PendingWrites::write(const QList<AbstractPersistentObject *> &due, int budgetMs)
{
    if (due.isEmpty())
        return true;
    // With a budget the transaction may take only the first of them; the rest
    // stay due and go with the next turn of the event loop.
    QList<AbstractPersistentObject *> objects = due;
    QString reason;
    Outcome outcome = writeTransaction(objects, &reason, budgetMs);
    if (outcome == Written) {
        written(objects);
        return true;
    }
    // Which object the database refused is not known: each is written in a
    // transaction of its own, so that the others are not held back by it. A
    // transaction that could not even begin refused nothing: all stay
    // pending for the next write.
    bool all = true;
    for (AbstractPersistentObject *object : objects) {
        if (!m_deadlines.contains(object))
            continue;
        if (outcome != NotBegun && objects.size() > 1) {
            QList<AbstractPersistentObject *> one{object};
            outcome = writeTransaction(one, &reason, -1);
            if (outcome == Written) {
                written({object});
                continue;
            }
        }
        all = false;
        m_deadlines[object] = 0;
        if (outcome == NotBegun || m_refused.contains(object))
            continue;
        m_refused.insert(object);
        emit refused(tr("The values of \"%1\" (%2 %3) could not be stored: %4")
                         .arg(object->name(), object->model() ? object->model()->tableName() : QString(),
                              QString::number(object->id()), reason));
    }
    return all;
}

PendingWrites::Outcome PendingWrites::writeTransaction(QList<AbstractPersistentObject *> &objects, QString *reason,
                                                      int budgetMs)
{
    if (!m_database.transaction()) {
        *reason = m_database.lastError().text();
        qCCritical(lcScenario).noquote() << "Failed saving: no transaction:" << *reason;
        return NotBegun;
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
        *reason = e.message();
        saved = false;
    }
    if (saved && !m_database.commit()) {
        *reason = m_database.lastError().text();
        for (AbstractPersistentObject *object : objects)
            qCCritical(lcScenario) << "Failed saving" << object->id() << "to db!";
        saved = false;
    }
    if (!saved)
        m_database.rollback();
    return saved ? Written : Refused;
}

void PendingWrites::written(const QList<AbstractPersistentObject *> &objects)
{
    const QSet<const AbstractPersistentObject *> done(objects.cbegin(), objects.cend());
    m_order.erase(std::remove_if(m_order.begin(), m_order.end(),
                                 [&done](const AbstractPersistentObject *o) { return done.contains(o); }),
                  m_order.end());
    for (const AbstractPersistentObject *object : done) {
        m_deadlines.remove(object);
        m_refused.remove(object);
    }
}

} // namespace Pxl
