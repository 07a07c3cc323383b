#include "outputfeed.h"

#include <QDir>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTextBlock>
#include <QTextEdit>

OutputFeed::OutputFeed(QTextEdit* vPane, QObject* parent) : QObject(parent), pane(vPane)
{
    // An undo history of the tool's output would only hold a second copy of it.
    pane->setUndoRedoEnabled(false);
    flushTimer.setSingleShot(true);
    connect(&flushTimer, &QTimer::timeout, this, &OutputFeed::flush);
}

void OutputFeed::setSpooled(bool vSpooled)
{
    spooling = vSpooled;
    if (!spooling || spool)
        return;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    spool = new QTemporaryFile(QDir(folder).filePath("quarn-output-XXXXXX.txt"), this);
    // Made readable and writable by its owner only.
    if (!spool->open()) {
        delete spool;
        spool = nullptr;
    }
}

QString OutputFeed::spoolPath() const
{
    return spool ? spool->fileName() : QString();
}

QByteArray OutputFeed::spooled() const
{
    if (!spool)
        return pane->toPlainText().toUtf8();
    spool->flush();
    QFile file(spool->fileName());
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

void OutputFeed::append(const QString& vText)
{
    if (vText.isEmpty())
        return;
    // The saved output, too, has each run begin on a line of its own.
    const bool streamGlued = lineWanted && !atLineStart && !pendingCarriageReturn;
    const QString lineBreak = lineWanted ? lineBreakBefore() : QString();
    if (spooling && spool)
        spool->write((streamGlued ? QByteArray("\n") : QByteArray()) + vText.toUtf8());
    // The pane has no room for a carriage return or a NUL: the first ends a line, whether or not
    // a line feed follows (maybe in the next read), the second shows as a replacement character.
    QString shown = lineBreak;
    shown.reserve(lineBreak.size() + vText.size() + 1);
    for (const QChar c : vText) {
        if (pendingCarriageReturn) {
            pendingCarriageReturn = false;
            shown += QLatin1Char('\n');
            if (c == QLatin1Char('\n'))
                continue;
        }
        if (c == QLatin1Char('\r'))
            pendingCarriageReturn = true;
        else if (c.unicode() == 0)
            shown += QChar(QChar::ReplacementCharacter);
        else
            shown += c;
    }
    if (!shown.isEmpty()) {
        atLineStart = shown.endsWith(QLatin1Char('\n'));
        queue(shown);
    }
    emit did_receive();
}

void OutputFeed::appendLine(const QString& vLine)
{
    const QString text = lineBreakBefore() + vLine + QLatin1Char('\n');
    atLineStart = true;
    if (spooling && spool)
        spool->write(text.toUtf8());
    queue(text);
    emit did_receive();
}

void OutputFeed::startLine()
{
    // Nothing is added until text comes: a run that writes nothing leaves the pane as it was.
    lineWanted = true;
}

// The break that puts what comes next on a line of its own; a pending carriage return is one.
QString OutputFeed::lineBreakBefore()
{
    lineWanted = false;
    const bool glued = pendingCarriageReturn || !paneEndsLine();
    pendingCarriageReturn = false;
    return glued ? QStringLiteral("\n") : QString();
}

bool OutputFeed::paneEndsLine() const
{
    // Still to be shown, the stream's own end counts; once shown, the pane's, which the user
    // may have typed into.
    if (hasPending())
        return pending.endsWith(QLatin1Char('\n'));
    const QTextBlock last = pane->document()->lastBlock();
    return last.length() <= 1;
}

void OutputFeed::clear()
{
    flushTimer.stop();
    pending.clear();
    pendingAt = 0;
    pendingCarriageReturn = false;
    atLineStart = true;
    lineWanted = false;
    column = 0;
    trimmed = false;
    dropPane = false;
    pane->clear();
    if (spool) {
        spool->resize(0);
        spool->seek(0);
    }
}

void OutputFeed::queue(const QString& vText)
{
    if (pendingAt > 0 && pendingAt >= pending.size() / 2) {
        pending.remove(0, pendingAt);
        pendingAt = 0;
    }
    pending += vText;
    if (pending.size() - pendingAt > maxBacklog) {
        // What is kept starts with a whole line, unless one line is longer than all of it.
        int cut = pending.size() - maxBacklog;
        const int lineEnd = pending.indexOf(QLatin1Char('\n'), cut - 1);
        if (lineEnd >= 0 && lineEnd + 1 < pending.size())
            cut = lineEnd + 1;
        pending.remove(0, cut);
        pendingAt = 0;
        trimmed = true;
        dropPane = true;
    }
    if (!flushTimer.isActive())
        flushTimer.start(flushInterval);
}

QString OutputFeed::nextSlice()
{
    // A slice ends at a character boundary, never inside a surrogate pair.
    int size = qMin(sliceCharacters, pending.size() - pendingAt);
    if (pendingAt + size < pending.size() && pending.at(pendingAt + size - 1).isHighSurrogate())
        --size;
    const QString slice = pending.mid(pendingAt, size);
    pendingAt += size;
    if (pendingAt == pending.size()) {
        pending.clear();
        pendingAt = 0;
    }
    // A line too long to lay out quickly is shown in pieces, one line each.
    QString shown;
    shown.reserve(slice.size() + slice.size() / maxLineLength + 1);
    for (const QChar c : slice) {
        if (c == QLatin1Char('\n')) {
            column = 0;
        } else {
            if (column >= maxLineLength && !c.isLowSurrogate()) {
                shown += QLatin1Char('\n');
                column = 0;
            }
            ++column;
        }
        shown += c;
    }
    return shown;
}

void OutputFeed::flush()
{
    QScrollBar* bar = pane->verticalScrollBar();
    const bool atEnd = bar->value() == bar->maximum();
    if (dropPane) {
        pane->clear();
        column = 0;
        dropPane = false;
    }
    QTextCursor cursor(pane->document());
    cursor.beginEditBlock();
    if (trimmed && pane->document()->isEmpty())
        cursor.insertText(notice() + QLatin1Char('\n'));
    cursor.movePosition(QTextCursor::End);
    // Inserted as text: output is never taken for markup.
    cursor.insertText(nextSlice());
    cursor.endEditBlock();
    trim();
    if (atEnd)
        bar->setValue(bar->maximum());
    // More left: go on once the events that came in meanwhile are handled.
    if (hasPending())
        flushTimer.start(0);
}

void OutputFeed::trim()
{
    QTextDocument* document = pane->document();
    if (document->blockCount() <= maxLines && document->characterCount() <= maxCharacters)
        return;
    // Down to half, so that trimming, which lays out the rest again, is seldom.
    int lines = document->blockCount();
    int characters = document->characterCount();
    const QTextBlock first = trimmed ? document->begin().next() : document->begin();
    QTextBlock keep = first;
    while (keep.isValid() && keep != document->lastBlock()
        && (lines > maxLines / 2 || characters > maxCharacters / 2)) {
        --lines;
        characters -= keep.length();
        keep = keep.next();
    }
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.setPosition(first.position());
    cursor.setPosition(keep.position(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    if (!trimmed) {
        cursor.setPosition(0);
        cursor.insertText(notice() + QLatin1Char('\n'));
        trimmed = true;
    }
    cursor.endEditBlock();
}

QString OutputFeed::notice() const
{
    return spooling ? tr("earlier output is in the saved file")
                    : tr("earlier output is no longer shown");
}
