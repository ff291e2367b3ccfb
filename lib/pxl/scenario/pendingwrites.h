#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QSet>
#include <QObject>
#include <QSqlDatabase>
#include <QTimer>

namespace Pxl {

class AbstractPersistentObject;

// The persistent objects of one database connection whose values wait to be
// written. Each object falls due 100 ms after its last change (a change
// restarts its delay). One timer serves all objects: when it fires, every
// object due by then, or within the timer accuracy that Qt gives a 100 ms
// timer anyway (5 ms), is written in one transaction, together with every
// object whose earlier write failed. One transaction per row would freeze the
// program when many objects change at once; so would one transaction of
// thousands: a timed write stops taking objects once it has spent
// WriteBudgetMs, and the rest follow in the next turns of the event loop, a
// transaction each (writeAll writes everything at once). A write that fails is
// rolled back and written again object by object, so that one value the database refuses
// holds back only its own object: that object stays scheduled (it goes with
// the next write) and refused() names it.
class PendingWrites : public QObject
{
    Q_OBJECT
public:
    static constexpr int DelayMs = 100;
    static constexpr int SlackMs = 5;
    // Writing time after which a timed write commits and leaves the rest to
    // the next turn: half a 60 Hz frame.
    static constexpr int WriteBudgetMs = 8;

    explicit PendingWrites(const QSqlDatabase &database, QObject *parent = nullptr);

    // The object has values to write: due 100 ms from now.
    void schedule(AbstractPersistentObject *object);
    // Its values were written (or are gone with its rows).
    void forget(AbstractPersistentObject *object);
    bool isScheduled(const AbstractPersistentObject *object) const { return m_deadlines.contains(object); }
    int scheduledCount() const { return m_deadlines.size(); }
    // The object is due now: it is written in a later turn of the event loop,
    // together with every other object due by then.
    void due(AbstractPersistentObject *object);
    // Writes every scheduled object now, in one transaction; true when all
    // pending values are in the database.
    bool writeAll();
    // The objects whose values the database refused and that still wait:
    // they are taken off the queue (a save writes what the database holds,
    // without them) and answered, in queue order.
    QList<AbstractPersistentObject *> takeRefused();
    // Number of write transactions begun (for tests and benchmarks).
    int transactionCount() const { return m_transactions; }

signals:
    // The database refused the values of an object: the text names the
    // object and what the database said. Said once per refusal: an object
    // that keeps failing with the later writes is named again only after it
    // changed again.
    void refused(const QString &text);

private:
    void writeDue();
    void arm();
    // Writes the objects in one transaction, or, with a budget (ms, >= 0),
    // those saved until it was spent; a refused write is retried object by
    // object.
    bool write(const QList<AbstractPersistentObject *> &due, int budgetMs);
    enum Outcome { Written, Refused, NotBegun };
    // One transaction for the objects; the database's reason when it fails.
    // With a budget, objects is cut to those that were written.
    Outcome writeTransaction(QList<AbstractPersistentObject *> &objects, QString *reason, int budgetMs);
    void written(const QList<AbstractPersistentObject *> &objects);

    QSqlDatabase m_database;
    QElapsedTimer m_clock;
    QTimer m_timer;
    QList<AbstractPersistentObject *> m_order;
    // Milliseconds of m_clock at which each scheduled object falls due; an
    // object whose write failed keeps its past deadline.
    QHash<const AbstractPersistentObject *, qint64> m_deadlines;
    // Objects whose refusal was announced and that did not change since.
    QSet<const AbstractPersistentObject *> m_refused;
    bool m_writePosted = false;
    int m_transactions = 0;
};

} // namespace Pxl
