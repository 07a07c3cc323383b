#pragma once

#include <QLocalServer>
#include <QObject>
#include <QStringList>

// Keeps one running instance per user: a second start hands its file to the first and ends.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    bool sendToRunningInstance(QString vServerName, QStringList vArguments);
    void startListening(QString vServerName);

    // Where the server of that name lives for the current user.
    static QString serverPath(const QString& vServerName);

signals:
    void newConnection();
    void readyRead(QString vBuffer);

public slots:
    void on_newConnection();
    void on_readyRead();

private:
    QLocalServer server;
};
