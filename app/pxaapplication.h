#pragma once

#include <QApplication>
#include <QByteArray>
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
    // to end with code 1.
    void reportException(const QString &title, const QString &message);

signals:
    void receivedMessage(QByteArray message);
    void fileOpenRequested(QString path);

protected:
    bool event(QEvent *event) override;

private:
    QString m_key;
    SingleInstance *m_instance = nullptr;
};
