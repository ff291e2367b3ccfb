/*
 * Ties the single-instance channel and the exception handling to the application's event loop.
 * Messages from SingleInstance enter at onInstanceMessage and are either emitted at once or queued
 * in m_keptMessages; connecting a receiver schedules the delivery of the queue. refuseRequests
 * ends this service and returns what was not delivered. Exceptions that leave an event handler are
 * caught in notify and lead to exit code 1.
 */
#include "pxaapplication.h"

#include <QFileOpenEvent>
#include <QTimer>

#include <exception>

#include "common/prompt/prompter.h"
#include "logcategories.h"
#include "singleinstance.h"

PxaApplication::PxaApplication(const QString &organisation, const QString &application, int &argc, char **argv)
    : QApplication(argc, argv)
    , m_key(SingleInstance::key(organisation, application))
{
    setOrganizationName(organisation);
    setApplicationName(application);
    // The parent owns the object, so the destructor has nothing to delete.
    m_instance = new SingleInstance(m_key, QString(), this);
    connect(m_instance, &SingleInstance::receivedMessage, this, &PxaApplication::onInstanceMessage);
}

bool PxaApplication::hasMessageReceiver() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&PxaApplication::receivedMessage));
}

void PxaApplication::onInstanceMessage(const QByteArray &message)
{
    // A non-empty queue holds back new messages even when a receiver exists; emitting at once
    // would let a newer request overtake the older ones.
    if (!m_keptMessages.isEmpty() || !hasMessageReceiver()) {
        qCDebug(lcStartup) << "Keeping a request of a later instance until the window can take it";
        m_keptMessages.append(message);
        if (hasMessageReceiver())
            QTimer::singleShot(0, this, &PxaApplication::deliverKeptMessages);
        return;
    }
    emit receivedMessage(message);
}

void PxaApplication::connectNotify(const QMetaMethod &signal)
{
    QApplication::connectNotify(signal);
    // The receiver's connection is complete only after this returns.
    if (signal == QMetaMethod::fromSignal(&PxaApplication::receivedMessage) && !m_keptMessages.isEmpty())
        QTimer::singleShot(0, this, &PxaApplication::deliverKeptMessages);
}

// May be scheduled more than once; a later call finds the list empty and does nothing. Each
// message leaves the list before it is emitted, so a nested delivery cannot repeat it, and the
// loop stops if the receiver disconnects.
void PxaApplication::deliverKeptMessages()
{
    while (!m_keptMessages.isEmpty() && hasMessageReceiver())
        emit receivedMessage(m_keptMessages.takeFirst());
}

QList<QByteArray> PxaApplication::refuseRequests()
{
    // A request that is under way when the server closes is read to its end
    // within this bound.
    constexpr int pendingRequestWaitMs = 500;
    QList<QByteArray> unserved;
    unserved.swap(m_keptMessages);
    // The kept messages arrived first, so those still waiting in the server are added behind them.
    unserved += m_instance->stopListening(pendingRequestWaitMs);
    return unserved;
}

PxaApplication::~PxaApplication() = default;

bool PxaApplication::isSecondaryInstance() const
{
    return !m_instance->isPrimary();
}

bool PxaApplication::sendMessage(const QByteArray &message, int timeoutMs) const
{
    return m_instance->sendMessage(message, timeoutMs);
}

bool PxaApplication::event(QEvent *event)
{
    if (event->type() == QEvent::FileOpen) {
        emit fileOpenRequested(static_cast<QFileOpenEvent *>(event)->file());
        return true;
    }
    return QApplication::event(event);
}

void PxaApplication::reportException(const QString &title, const QString &message, const QString &note)
{
    qCCritical(lcStartup).noquote() << "Exception reached the event loop:" << message;
    PxaGui::Prompter::critical(nullptr, title,
                               QStringLiteral("Tell this to the support team, they may be able to help you:\n\"%1\"")
                                       .arg(message)
                                   + note);
    // Requested after the box, so the user can read the message before the loop is told to end.
    QCoreApplication::exit(1);
}

bool PxaApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        reportException(QStringLiteral("Oops, something has gone wrong..."), QString::fromUtf8(e.what()));
    } catch (const char *text) {
        reportException(QStringLiteral("Ouch, it looks like the programmer has made a mistake..."),
                        QString::fromUtf8(text));
    }
    // The event counts as not handled. Exceptions of types other than the two above pass through.
    return false;
}
