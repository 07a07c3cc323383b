#pragma once

#include <QDir>
#include <QFile>
#include <QObject>
#include <QString>
#include <QStringList>

// What a run ended with, for the status label and the Log pane.
struct RunOutcome
{
    enum Kind {
        Finished,
        Crashed,
        Stopped,
        FailedToStart,
        Cancelled,
        Failed,
        TimedOut,
        OutOfMemory
    };
    Kind kind = Finished;
    int exitCode = 0;
    qint64 elapsedMs = 0;
    QString reason; // FailedToStart: why; cluster states: the scheduler's words
};
Q_DECLARE_METATYPE(RunOutcome)

// Runs the tool on a command file somewhere; a project window asks "run this" and never branches
// on where.
class Runner : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    // Starts the tool on a command file that passed the checks of refusal(); a project window's
    // run controller makes them once, before any runner is asked. False: the runner could not
    // start the run, and said why through did_sendErr.
    virtual bool run(QString vSyntaxFile) = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    // The program a run would start, as the settings say now.
    virtual QString toolName() const = 0;

    // The checks before any run, wherever it goes, in this order: empty when the run may start,
    // else what stops it. vArguments must hold vKeyword, the place of the command file's path.
    static QString refusal(const QString& vTool, const QString& vSyntaxFile,
        const QStringList& vArguments, const QString& vKeyword)
    {
        if (vTool.trimmed().isEmpty())
            return noToolMessage();
        if (vSyntaxFile.trimmed().isEmpty())
            return unsavedMessage();
        if (!QFile::exists(vSyntaxFile))
            return fileGoneMessage(vSyntaxFile);
        if (!vArguments.contains(vKeyword))
            return noKeywordMessage(vKeyword);
        return QString();
    }

    // What the checks before a run say, whichever runner makes them: what is wrong and what to do.
    static QString noToolMessage()
    {
        return tr("No command-line tool is set. Choose it under Quarn Location in Settings › "
                  "Quarn, then start the run again.");
    }
    static QString unsavedMessage()
    {
        return tr("This project is not saved as a command file yet. Save it (File › Save), then "
                  "start the run again.");
    }
    static QString fileGoneMessage(const QString& vPath)
    {
        return tr("The command file %1 is not there any more. Save the project again (File › "
                  "Save As ...), then start the run again.")
            .arg(QDir::toNativeSeparators(vPath));
    }
    static QString noKeywordMessage(const QString& vKeyword)
    {
        return tr("The tool's arguments do not contain \"%1\", the word that stands for the "
                  "command file. Add it under Quarn Parameters in Settings › Quarn.")
            .arg(vKeyword);
    }

signals:
    void did_start();
    void did_sendOut(QString vData); // the stream exactly as written, decoded as UTF-8
    void did_sendErr(QString vData);
    void did_status(QString vText); // a status in between, e.g. "Queued as job 12"
    void did_end(RunOutcome vOutcome);
};
