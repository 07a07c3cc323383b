#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class QTemporaryFile;
class QTextEdit;

// Carries a stream of text into a pane: exactly as it was written, in batches that keep the
// window answering, with only a bounded tail in the pane and, when asked, all of it in a
// temporary file of its own.
class OutputFeed : public QObject
{
    Q_OBJECT

public:
    explicit OutputFeed(QTextEdit* vPane, QObject* parent = nullptr);

    // The next piece of the stream, glued to what came before.
    void append(const QString& vText);
    // A message of this program's own: a whole line, never glued to the stream.
    void appendLine(const QString& vLine);
    // What comes next (a new run's output) starts a line of its own in the pane, whatever the
    // pane ended with: half a line of the last run, or text the user typed.
    void startLine();
    void clear();

    // Keep everything that arrives in a temporary file, so the whole stream can be saved.
    void setSpooled(bool vSpooled);
    QString spoolPath() const;
    // Everything since the last clear, every character as it arrived.
    QByteArray spooled() const;
    bool isTrimmed() const { return trimmed; }
    bool hasPending() const { return pendingAt < pending.size(); }

    static constexpr int maxLines = 20000;
    static constexpr int maxCharacters = 4000000;
    // Waiting to be shown beyond this, only the newest part of it is kept for the pane: output
    // that comes faster than it can be laid out would be trimmed away soon after anyway.
    static constexpr int maxBacklog = 1000000;
    static constexpr int maxLineLength = 5000; // longer lines go on in the next line of the pane
    static constexpr int sliceCharacters = 8 * 1024; // laid out between two looks at the user
    static constexpr int flushInterval = 30; // ms; short enough to look immediate

signals:
    void did_receive();

private:
    void queue(const QString& vText);
    void flush();
    QString nextSlice();
    void trim();
    QString notice() const;
    bool paneEndsLine() const;
    QString lineBreakBefore();

    QTextEdit* pane;
    QTimer flushTimer;
    QString pending;
    int pendingAt = 0;
    bool pendingCarriageReturn = false;
    bool atLineStart = true; // of the stream, as the spool file holds it
    bool lineWanted = false; // startLine() was asked for and nothing came since
    int column = 0; // characters shown on the pane's last line
    bool trimmed = false;
    bool dropPane = false; // what the pane shows is older than the tail still to come
    QTemporaryFile* spool = nullptr;
    bool spooling = false;
};
