/*
 * Feeds text to an OutputFeed bound to a QTextEdit and checks what the pane ends up showing, what
 * the spool file holds and whether the feed reports itself as trimmed. Text reaches the pane later
 * than the call that brings it, so the tests append, wait until hasPending() is false and then
 * compare. One table covers how chunks, messages, new runs and typed text join up; the other tests
 * push long lines and floods past the feed's limits.
 */
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include "outputfeed.h"
#include "toplevels.h"

class TestOutputFeed : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { verifyNoTopLevels(); }
    void paneHoldsTheStream_data();
    void paneHoldsTheStream();
    void longLinesInPieces();
    void boundedTail();
    void floodLargerThanThePane();
    void spoolFile();

private:
    // Numbered lines from 1 to vCount, each ended by a line break; 0 gives an empty string. A
    // longer result begins with the shorter one, so bigLines(b).mid(bigLines(a).size()) is exactly
    // lines a + 1 to b, which boundedTail() uses for its chunks and its expected tail.
    static QString bigLines(int vCount)
    {
        QString text;
        for (int n = 1; n <= vCount; ++n)
            text += QStringLiteral("line %1\n").arg(n);
        return text;
    }
};

void TestOutputFeed::paneHoldsTheStream_data()
{
    // "line:" marks a message of the program's own, "start" a new run, "typed:" text the user
    // typed at the end of the pane
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<QString>("shown");

    const QString nul(QChar(0));
    const QString replacement(QChar(QChar::ReplacementCharacter));
    QTest::newRow("number split between reads") << QStringList {"x 1.23", "45\n"} << "x 1.2345\n";
    QTest::newRow("chunks ending in line breaks") << QStringList {"a\n", "b\n"} << "a\nb\n";
    QTest::newRow("NUL keeps the rest")
        << QStringList {"a" + nul + "b\n"} << "a" + replacement + "b\n";
    QTest::newRow("CR LF split between reads") << QStringList {"a\r", "\nb"} << "a\nb";
    QTest::newRow("lone CR") << QStringList {"a\rb"} << "a\nb";
    QTest::newRow("markup stays text") << QStringList {"<b>x</b> &amp;"} << "<b>x</b> &amp;";
    QTest::newRow("message after half a line")
        << QStringList {"half", "line:Check failed", "rest\n"} << "half\nCheck failed\nrest\n";
    QTest::newRow("messages on their own") << QStringList {"line:A", "line:B"} << "A\nB\n";
    // The CR has already ended the line, so the message adds no second break before itself; after
    // "half" above it has to.
    QTest::newRow("message after a CR") << QStringList {"a\r", "line:B"} << "a\nB\n";
    QTest::newRow("run after half a line")
        << QStringList {"half", "start", "next\n"} << "half\nnext\n";
    QTest::newRow("run after a whole line") << QStringList {"a\n", "start", "b"} << "a\nb";
    QTest::newRow("run after a CR") << QStringList {"a\r", "start", "b"} << "a\nb";
    QTest::newRow("run that writes nothing") << QStringList {"a", "start"} << "a";
    QTest::newRow("run after typed text")
        << QStringList {"out\n", "typed:note", "start", "b\n"} << "out\nnote\nb\n";
    QTest::newRow("message after typed text")
        << QStringList {"typed:note", "line:Check failed"} << "note\nCheck failed\n";
    // 15000 lines make 153,894 characters, expected back whole, followed by the next chunk and
    // with nothing trimmed.
    QTest::newRow("chunks larger than a slice")
        << QStringList {bigLines(15000), "next"} << bigLines(15000) + "next";
}

void TestOutputFeed::paneHoldsTheStream()
{
    QFETCH(QStringList, pieces);
    QFETCH(QString, shown);

    QTextEdit pane;
    OutputFeed feed(&pane);
    QSignalSpy received(&feed, &OutputFeed::did_receive);
    // The number of did_receive signals expected: one for each piece handed to append() or
    // appendLine(). A new run is not counted, and typed text takes its step back because it goes
    // straight into the pane.
    int texts = 0;
    for (const QString& piece : pieces) {
        if (piece == "start") {
            feed.startLine();
            continue;
        }
        ++texts;
        if (piece.startsWith("line:")) {
            feed.appendLine(piece.mid(5));
        } else if (piece.startsWith("typed:")) {
            --texts;
            // Typing bypasses the feed, so earlier pieces have to be shown first; otherwise the
            // note would land ahead of output that came before it.
            QTRY_VERIFY(!feed.hasPending());
            pane.moveCursor(QTextCursor::End);
            pane.insertPlainText(piece.mid(6));
        } else {
            feed.append(piece);
        }
    }
    QCOMPARE(received.count(), texts);
    QTRY_VERIFY(!feed.hasPending());
    QCOMPARE(pane.toPlainText(), shown);
    QVERIFY(!feed.isTrimmed());
}

void TestOutputFeed::longLinesInPieces()
{
    // Laid out in bounded pieces, so no single line makes the window wait; saved whole.
    QTextEdit pane;
    OutputFeed feed(&pane);
    feed.setSpooled(true);
    // Ten characters times a quarter of the limit is two and a half limits: a limit of 1000 would
    // give 2500 characters, shown as 1000, 1000 and 500. The closing line break adds the empty
    // fourth entry that split() returns.
    const QString line = QString("0123456789").repeated(OutputFeed::maxLineLength / 4) + "\n";
    feed.append(line.left(7)); // the pieces follow the pane's lines, not the reads
    feed.append(line.mid(7));
    QTRY_VERIFY(!feed.hasPending());
    const QStringList lines = pane.toPlainText().split('\n');
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.at(0).size(), OutputFeed::maxLineLength);
    QCOMPARE(lines.at(1).size(), OutputFeed::maxLineLength);
    QCOMPARE(lines.at(2), line.mid(2 * OutputFeed::maxLineLength).chopped(1));
    QCOMPARE(lines.at(3), QString());
    QCOMPARE(feed.spooled(), line.toUtf8());
}

void TestOutputFeed::boundedTail()
{
    QTextEdit pane;
    OutputFeed feed(&pane);
    feed.setSpooled(true);
    // Two and a half times what the pane may hold. The loop appends whole thousands, n to n + 999,
    // so total has to be a multiple of 1000; otherwise the last chunk would run past it and the
    // expected text would fall short.
    const int total = OutputFeed::maxLines * 5 / 2;
    for (int n = 1; n <= total; n += 1000)
        feed.append(bigLines(n + 999).mid(bigLines(n - 1).size()));
    QTRY_VERIFY(!feed.hasPending());
    QVERIFY(feed.isTrimmed());
    const QTextDocument* document = pane.document();
    QVERIFY(document->blockCount() <= OutputFeed::maxLines);
    QVERIFY(document->blockCount() > OutputFeed::maxLines / 2);
    QCOMPARE(document->firstBlock().text(), QString("earlier output is in the saved file"));
    // The tail is whole and in order: the line after the notice follows on to the last.
    const int firstShown = document->firstBlock().next().text().section(' ', 1).toInt();
    QCOMPARE(pane.toPlainText(),
        "earlier output is in the saved file\n"
            + bigLines(total).mid(bigLines(firstShown - 1).size()));
    QCOMPARE(feed.spooled(), bigLines(total).toUtf8());

    // A clear starts again, untrimmed and with an empty file.
    feed.clear();
    feed.append("again\n");
    QTRY_COMPARE(pane.toPlainText(), QString("again\n"));
    QVERIFY(!feed.isTrimmed());
    QCOMPARE(feed.spooled(), QByteArray("again\n"));
}

void TestOutputFeed::floodLargerThanThePane()
{
    // More than the pane may hold arrives at once: only its tail is ever laid out, from the
    // start of a line on. The lines are long enough that the pane needs no trimming of its own,
    // which would hide a broken first line.
    QTextEdit pane;
    OutputFeed feed(&pane);
    feed.append("first line\n");
    QString flood;
    for (int n = 1; flood.size() < OutputFeed::maxCharacters + 500000; ++n)
        flood += QStringLiteral("row %1 1.234567 2.345678 3.456789 4.567890 5.678901\n").arg(n);
    feed.append(flood);
    feed.append("last line\n");
    QTRY_VERIFY(!feed.hasPending());
    QVERIFY(feed.isTrimmed());
    QVERIFY(pane.document()->characterCount() <= OutputFeed::maxCharacters);
    const QString text = pane.toPlainText();
    const QString notice = "earlier output is no longer shown\n";
    QVERIFY(text.startsWith(notice));
    QVERIFY(!text.contains("first line"));
    const QString tail = text.mid(notice.size());
    const QString firstLine = tail.section('\n', 0, 0);
    QVERIFY2(QRegularExpression("^row \\d+ 1\\.234567 2\\.345678 3\\.456789 4\\.567890 5\\.678901$")
                 .match(firstLine)
                 .hasMatch(),
        qPrintable(firstLine));
    // The row number makes the first shown line unique in the flood, so its position there gives
    // the expected tail; the + 1 steps over the line break in front of it.
    QCOMPARE(tail, flood.mid(flood.indexOf("\n" + firstLine + "\n") + 1) + "last line\n");
}

void TestOutputFeed::spoolFile()
{
    QString path;
    {
        QTextEdit pane;
        OutputFeed feed(&pane);
        QCOMPARE(feed.spoolPath(), QString()); // only when asked for
        feed.setSpooled(true);
        path = feed.spoolPath();
        QVERIFY(QFile::exists(path));
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
            | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(QFile::permissions(path) & others, QFile::Permissions());
        QVERIFY(QFile::permissions(path) & QFile::ReadOwner);
        feed.append(QString::fromUtf8("caf\xc3\xa9") + QChar(0) + "\r\n");
        // The spool keeps the bytes as sent, NUL and CR included, and is up to date without a
        // wait. The length is given because the NUL would otherwise end the array: 3 letters, 2
        // bytes for é, NUL, CR and LF make 8.
        QCOMPARE(feed.spooled(), QByteArray("caf\xc3\xa9\0\r\n", 8));
    }
    QVERIFY(!QFile::exists(path));
}

QTEST_MAIN(TestOutputFeed)
#include "tst_outputfeed.moc"
