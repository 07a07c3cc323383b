#pragma once

#include <QObject>
#include <QString>

#include <QPointer>

#include <functional>

class RemoteShell;

// Puts a data file into a job folder from a copy kept on the cluster under its SHA-256, so a file
// goes over the network once however many jobs read it. The file is never read into memory here:
// its checksum is taken on a worker, and the copy is streamed by the process that sends it.
class DataCopy : public QObject
{
    Q_OBJECT

public:
    using Status = std::function<void(const QString&)>;
    using Done = std::function<void(const QString& vError)>; // empty: in place

    explicit DataCopy(RemoteShell& vShell, QObject* parent = nullptr);
    ~DataCopy() override;

    // Starts taking the checksum of vPath, so it is ready when the job folder is.
    void prepare(const QString& vPath);
    // Puts the prepared file into vJobFolder as vName, through vHost (empty: here); the copies
    // live in vStore, a folder only the user may read.
    void place(const QString& vHost, const QString& vStore, const QString& vJobFolder,
        const QString& vName, Status vStatus, Done vDone);
    // Nothing more is reported of what was asked; an upload under way ends at once.
    void cancel();

    // "120 MB", "3 kB": a size as a status shows it.
    static QString sizeText(qint64 vBytes);

private:
    void checked(const QString& vSum, const QString& vError);
    void link();
    void linked(const QString& vAnswer);
    void upload();
    // Windows waiting for this one's upload look again for themselves.
    void releaseUpload();
    void dropSender();

    RemoteShell& shell;
    // The upload's own shell, so ending the upload ends nothing else.
    QPointer<RemoteShell> sender;
    int generation = 0;
    QString path;
    qint64 size = 0;
    QString sum;
    QString sumError;
    bool summing = false;
    bool placing = false;
    QString host;
    QString store;
    QString target;
    QString name;
    Status status;
    Done done;
    QString uploadKey; // set while this one sends the file
};
