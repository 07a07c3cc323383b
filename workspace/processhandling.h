#pragma once

#include <QObject>
#include <QProcess>
#include <QTextDecoder>

#include <memory>

// Runs the command-line tool on a command file and turns what the process does into signals.
class ProcessHandling : public QObject
{
    Q_OBJECT

public:
    explicit ProcessHandling(QObject* parent = nullptr);
    ~ProcessHandling() override;

    bool run(QString vSyntaxFile);
    void kill();

signals:
    void did_start();
    void did_sendOut(QString vData);
    void did_sendErr(QString vData);
    void did_finish(int exitCode);
    void did_errorOccur(QProcess::ProcessError error);

private slots:
    void started();
    void sendOut();
    void sendErr();
    void sendErr(QString vMessage);
    void finished(int exitCode);
    void errorOccured(QProcess::ProcessError error);

private:
    QString decode(QTextDecoder* vDecoder, const QByteArray& vBytes);

    QProcess* process;
    // One decoder per stream, so a character split between two chunks still arrives whole.
    std::unique_ptr<QTextDecoder> outDecoder;
    std::unique_ptr<QTextDecoder> errDecoder;
};
