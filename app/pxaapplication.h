#pragma once

#include <QApplication>
#include <QByteArray>
#include <QList>
#include <QMetaMethod>
#include <QString>

class SingleInstance;

// The program's application object: keeps the program to one running instance
// per user, turns file-open events into a signal, and catches exceptions that
// escape an event handler: it shows them in a box, logs them and ends the event
// loop with exit code 1.
class PxaApplication : public QApplication
{
    Q_OBJECT
public:
    PxaApplication(const QString &organisation, const QString &application, int &argc, char **argv);
    ~PxaApplication() override;

    // True when another instance of this user runs and owns the key.
    bool isSecondaryInstance() const;
    // Delivers a start request to the first instance.
    bool sendMessage(const QByteArray &message, int timeoutMs) const;
    SingleInstance *singleInstance() const { return m_instance; }

    bool notify(QObject *receiver, QEvent *event) override;
    // Logs and shows an error that ends the program, and asks the event loop
    // to end with code 1. The note, when given, follows the message in the box.
    void reportException(const QString &title, const QString &message, const QString &note = QString());

    // Requests of later instances that arrived while nothing was connected to
    // receivedMessage (the window is connected once its start has ended, and the
    // boxes of that start run the event loop): they are kept and handed over, in
    // order, in the turn of the event loop after a receiver connects.
    int keptMessageCount() const { return m_keptMessages.size(); }

    // For a start that ends without serving requests: later starts are refused
    // from now on (their sendMessage fails, so they can say so), and the
    // requests that came already and were not handed to a receiver are
    // returned, in order.
    QList<QByteArray> refuseRequests();

signals:
    void receivedMessage(QByteArray message);
    void fileOpenRequested(QString path);

protected:
    bool event(QEvent *event) override;
    void connectNotify(const QMetaMethod &signal) override;

private:
    void onInstanceMessage(const QByteArray &message);
    void deliverKeptMessages();
    bool hasMessageReceiver() const;

    QString m_key;
    SingleInstance *m_instance = nullptr;
    QList<QByteArray> m_keptMessages;
};
