#pragma once

#include <QList>
#include <QLocalServer>
#include <QObject>
#include <QStringList>
#include <QTimer>

class QLocalSocket;

// Keeps one running instance per user: a second start hands its file to the first and ends.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    bool sendToRunningInstance(QString vServerName, QStringList vArguments);
    void startListening(QString vServerName);
    bool isListening() const { return server.isListening(); }
    int waitingConnections() const { return waiting.size(); }

    // Where the server of that name lives for the current user: in a folder only this user can
    // enter, or "" when there is none (the program then runs without the server).
    static QString serverPath(const QString& vServerName);

    // A connection that has said nothing by then is closed; past the cap the oldest one waiting
    // makes way, so silent clients can neither exhaust descriptors nor lock out a real start.
    static constexpr int connectionDeadline = 5000; // ms
    static constexpr int maxWaitingConnections = 32;

signals:
    void newConnection();
    void readyRead(QString vBuffer);

public slots:
    void on_newConnection();
    void on_readyRead();

private:
    void admit(QLocalSocket* vConnection);
    void drop(QLocalSocket* vConnection);
    void keepListening();

    QLocalServer server;
    QString path;
    QList<QLocalSocket*> waiting;
    QTimer watchdog;
};
