/*
 * Checks how SyntaxHighlighter colours text, by turning each line's formats into a string of
 * letters and comparing it with the expected one. Settings are written to the global cSettings and
 * reach the highlighters through its do_apply signal, so init() resets them before each test. Most
 * tests attach a highlighter to an empty document, set the text, let the event loop run and then
 * read the colours. Block states are checked too, because they carry an open block comment from
 * one line to the next. The last test works on 50000 lines, which are coloured in slices, and
 * compares the outcome with a second document coloured in one piece.
 */
#include <QAbstractTextDocumentLayout>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include "csettings.h"
#include "settingsobjects.h"
#include "syntaxhighlighter.h"

// One letter per character for what the highlighter made of it, so a whole line's colouring
// reads as a string: K keyword, N number, C comment (line or block), M marked comment,
// Q quotation, S semicolon, '.' untouched; '?' anything else.
static QString colouring(const QTextBlock& vBlock)
{
    const QVector<QTextLayout::FormatRange> ranges = vBlock.layout()->formats();
    // A block's length counts its line separator, so the visible text is one shorter. An empty
    // line has length 1 and gives an empty string.
    QString codes(vBlock.length() - 1, QLatin1Char('.'));
    for (const QTextLayout::FormatRange& range : ranges) {
        const QTextCharFormat& format = range.format;
        const QColor colour = format.foreground().color();
        // Asks whether a weight was set at all. The check that follows lets only Bold through, so
        // from there on the flag means bold.
        const bool bold = format.hasProperty(QTextFormat::FontWeight);
        // The text returned here cannot equal any expected colour string, so the comparison in the
        // calling test fails and prints the cause.
        if (bold && format.fontWeight() != QFont::Bold)
            return "weight not bold";
        // The editor's font decides everything else.
        for (int property : format.properties().keys())
            if (property != QTextFormat::ForegroundBrush && property != QTextFormat::FontWeight)
                return QString("extra property %1").arg(property);
        QChar code = '?';
        if (colour == QColor(Qt::blue) && bold)
            code = 'K';
        else if (colour == QColor(Qt::darkMagenta) && !bold)
            code = 'N';
        else if (colour == QColor(Qt::darkGray) && !bold)
            code = 'C';
        else if (colour == QColor(Qt::darkYellow) && bold)
            code = 'M';
        else if (colour == QColor(Qt::darkGreen) && !bold)
            code = 'Q';
        else if (colour == QColor(Qt::black) && bold)
            code = 'S';
        for (int i = range.start; i < range.start + range.length; ++i)
            codes[i] = code;
    }
    return codes;
}

// A document as an editor holds it: only a laid-out document reports its edits to a highlighter.
static void highlight(QTextDocument* vDocument)
{
    vDocument->documentLayout();
    // The highlighter becomes a child of the document. The document deletes it, and findChild can
    // fetch it later.
    new SyntaxHighlighter(vDocument);
}

static QStringList colourings(const QTextDocument& vDocument)
{
    // A new highlighter colours the whole document from the event loop, not at once.
    QCoreApplication::processEvents();
    QStringList lines;
    for (QTextBlock block = vDocument.begin(); block.isValid(); block = block.next())
        lines << colouring(block);
    return lines;
}

class TestSyntaxHighlighter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void colours_data();
    void colours();
    void blockCommentSpansLines();
    void settingsTextIsLiteral_data();
    void settingsTextIsLiteral();
    void applyRecoloursEveryDocument();
    void longFileColouredInSlices();

private:
    static void applySettings(const QStringList& vKeywords, const QString& vComment, bool vCase);
};

// All three values are stored before the signal goes out, so a highlighter that follows it never
// works with a mix of old and new settings.
void TestSyntaxHighlighter::applySettings(
    const QStringList& vKeywords, const QString& vComment, bool vCase)
{
    cSettings.setSyntaxKeywords(vKeywords);
    cSettings.setSyntaxComment(vComment);
    cSettings.setSyntaxCaseSensitive(vCase);
    emit cSettings.do_apply();
}

void TestSyntaxHighlighter::init()
{
    // Tests change the keywords, the comment marker and the case setting. Clearing the store and
    // applying the defaults again keeps one test's settings out of the next.
    QSettings().clear();
    applySettings({"NIMPS", "DATA"}, "#", false);
}

void TestSyntaxHighlighter::colours_data()
{
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");

    // A number's run starts at the colon and takes in the blanks, but the keyword includes that
    // same colon and wins it. "NIMPS:" is thus six K, " 100" is four N, and the semicolon has its
    // own code.
    QTest::newRow("keyword over number") << false << "NIMPS: 100;"
                                         << "KKKKKKNNNNS";
    // In a line comment the closing semicolon still gets its own colour. Inside a block comment it
    // does not, as the row "block comment overrides" shows.
    QTest::newRow("comment line") << false << "# hashtag creates a comment line;"
                                  << "CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCS";
    QTest::newRow("marked comment") << false << "#! note"
                                    << "MMMMMMM";
    QTest::newRow("marked comment, semicolon") << false << "#! a;"
                                               << "MMMMS";
    QTest::newRow("file name is plain") << false << "DATA: a.dat;"
                                        << "KKKKK......S";
    QTest::newRow("lower case, insensitive") << false << "data: x;"
                                             << "KKKKK..S";
    QTest::newRow("lower case, sensitive") << true << "data: x;"
                                           << ".......S";
    QTest::newRow("upper case, sensitive") << true << "DATA: x;"
                                           << "KKKKK..S";
    // A match need not begin at a word boundary, but it needs the colon: XDATA: is coloured from
    // its second letter on, while DATA without a colon stays plain in the next row.
    QTest::newRow("keyword inside a word") << false << "XDATA: x;"
                                           << ".KKKKK..S";
    QTest::newRow("keyword without colon") << false << "DATA x;"
                                           << "......S";
    QTest::newRow("keyword in a comment") << false << "# DATA: 1"
                                          << "CCCCCCCCC";
    QTest::newRow("quote in a comment") << false << "# \"q\";"
                                        << "CCQQQS";
    // The run reaches from the first quote to the last one on the line, so the unquoted x between
    // them is coloured as well.
    QTest::newRow("two quotes are one run") << false << "\"a\" x \"b\";"
                                            << "QQQQQQQQQS";
    // Without a keyword in front, the colon belongs to the number. The run is ": +-5", five
    // characters, and several signs in a row are accepted.
    QTest::newRow("run of signs") << false << "N: +-5;"
                                  << ".NNNNNS";
    QTest::newRow("decimal number") << false << "N: 1.25 ;"
                                    << ".NNNNNNNS";
    // One malformed number leaves the whole stretch plain; no part such as 1.2 is coloured on its
    // own.
    QTest::newRow("two decimal points") << false << "N: 1.2.3;"
                                        << "........S";
    QTest::newRow("number needs its semicolon") << false << "N: 12"
                                                << ".....";
    QTest::newRow("block comment overrides") << false << "DATA: /* x; */"
                                             << "KKKKK.CCCCCCCC";
    // The star serves both the opening and the closing mark, so the first three characters already
    // make a complete comment and the keyword after them gets its colour.
    QTest::newRow("slash star slash is closed") << false << "/*/ DATA: 1;"
                                                << "CCC.KKKKKNNS";
    QTest::newRow("two block comments") << false << "/**/;/* a */;"
                                        << "CCCCSCCCCCCCS";
}

void TestSyntaxHighlighter::colours()
{
    QFETCH(bool, caseSensitive);
    QFETCH(QString, line);
    QFETCH(QString, expected);

    applySettings({"NIMPS", "DATA"}, "#", caseSensitive);
    QTextDocument document;
    highlight(&document);
    document.setPlainText(line);
    QCOMPARE(colourings(document), QStringList {expected});
    // State 0 means that no block comment is open at the end of the line. State 1, seen in
    // blockCommentSpansLines, means that one is.
    QCOMPARE(document.firstBlock().userState(), 0);
}

void TestSyntaxHighlighter::blockCommentSpansLines()
{
    QTextDocument document;
    highlight(&document);
    document.setPlainText("DATA: 1;\n"
                          "x /* open\n"
                          "NIMPS: 5;\n"
                          "\n"
                          "end */ NIMPS: 5;\n"
                          "NIMPS: 5;");
    QCOMPARE(colourings(document),
        (QStringList {"KKKKKNNS", "..CCCCCCC", "CCCCCCCCC", "", "CCCCCC.KKKKKKNNS", "KKKKKKNNS"}));
    QList<int> states;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        states << block.userState();
    // The second line opens the comment and the fifth closes it, so lines two to four end in state
    // 1. The empty line must pass the state on although it has nothing to colour.
    QCOMPARE(states, (QList<int> {0, 1, 1, 1, 0, 0}));

    // Removing the opening mark gives every line after it its own colours back.
    QTextCursor cursor(document.findBlockByNumber(1));
    cursor.setPosition(cursor.position() + 2);
    cursor.setPosition(cursor.position() + 2, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    QCOMPARE(colourings(document),
        (QStringList {"KKKKKNNS", ".......", "KKKKKKNNS", "", ".......KKKKKKNNS", "KKKKKKNNS"}));

    // An unclosed comment runs to the end of the document.
    cursor.movePosition(QTextCursor::Start);
    cursor.insertText("/*");
    QCOMPARE(colourings(document),
        (QStringList {"CCCCCCCCCC", "CCCCCCC", "CCCCCCCCC", "", "CCCCCC.KKKKKKNNS", "KKKKKKNNS"}));
}

// Markers and keywords are chosen from characters that have a meaning in regular expressions. Each
// row would colour the wrong text, or none, if such a character were used as a pattern.
void TestSyntaxHighlighter::settingsTextIsLiteral_data()
{
    QTest::addColumn<QStringList>("keywords");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    const QStringList nimps {"NIMPS"};
    QTest::newRow("marker |") << nimps << "|"
                              << "NIMPS: 5;\n| note\n|! mark"
                              << QStringList {"KKKKKKNNS", "CCCCCC", "MMMMMMM"};
    QTest::newRow("marker +") << nimps << "+"
                              << "NIMPS: 5;\n+ note\n+! mark"
                              << QStringList {"KKKKKKNNS", "CCCCCC", "MMMMMMM"};
    // The marker is two stars, so the line "*! no" with a single star must stay plain.
    QTest::newRow("marker **") << nimps << "**"
                               << "NIMPS: 5;\n** note\n*! no\n**! mark"
                               << QStringList {"KKKKKKNNS", "CCCCCCC", ".....", "MMMMMMMM"};
    QTest::newRow("marker (") << nimps << "("
                              << "NIMPS: 5;\n( note\n(! mark"
                              << QStringList {"KKKKKKNNS", "CCCCCC", "MMMMMMM"};
    // As a pattern, D.TA would match DATA and C++ would match CC. Both of those lines must show no
    // keyword, and their colon then falls to the number: "DATA: 1;" gives "....NNNS".
    QTest::newRow("keywords with pattern characters")
        << QStringList {"D.TA", "C++", "BAD("} << "#"
        << "DATA: 1;\nD.TA: 1;\nCC: 1;\nC++: 1;\nBAD(: 2;"
        << QStringList {"....NNNS", "KKKKKNNS", "..NNNS", "KKKKNNS", "KKKKKNNS"};
}

void TestSyntaxHighlighter::settingsTextIsLiteral()
{
    QFETCH(QStringList, keywords);
    QFETCH(QString, comment);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);

    applySettings(keywords, comment, false);
    QTextDocument document;
    highlight(&document);
    document.setPlainText(text);
    QCOMPARE(colourings(document), expected);
}

void TestSyntaxHighlighter::applyRecoloursEveryDocument()
{
    QTextDocument first;
    QTextDocument second;
    highlight(&first);
    highlight(&second);
    first.setPlainText("data: 1;\n// c");
    second.setPlainText("SEED: x;");
    QCOMPARE(colourings(first), (QStringList {"KKKKKNNS", "...."}));
    QCOMPARE(colourings(second), (QStringList {".......S"}));

    // Written settings wait for the apply; then both documents follow at once.
    cSettings.setSyntaxKeywords({"DATA", "SEED"});
    cSettings.setSyntaxComment("//");
    cSettings.setSyntaxCaseSensitive(true);
    // colourings() runs the event loop first, so a recolouring queued by the setters alone would
    // show up here.
    QCOMPARE(colourings(first), (QStringList {"KKKKKNNS", "...."}));
    emit cSettings.do_apply();
    // The settings are now case sensitive, so "data:" is no keyword and its colon goes to the
    // number. The second line begins with the new marker and becomes a comment.
    QCOMPARE(colourings(first), (QStringList {"....NNNS", "CCCC"}));
    QCOMPARE(colourings(second), (QStringList {"KKKKK..S"}));
}

// Lines without a block comment, so one opener reaches the end of the file.
static QString longCommandFile(int vLines)
{
    const QStringList pattern {"NIMPS: 20;", "# note;", "DATA: \"a.dat\";", "#! mark", "SEED: 1;"};
    QStringList lines;
    for (int i = 0; i < vLines; ++i)
        lines << pattern.at(i % pattern.size());
    return lines.join('\n');
}

// The first line whose colours or state differ from a pass over the whole text in one piece,
// or -1. Waits for the slices first, counting the turns the event loop made meanwhile.
static int firstDifference(QTextDocument& vDocument, int* vTurns = nullptr)
{
    auto* highlighter = vDocument.findChild<SyntaxHighlighter*>();
    int turns = 0;
    // A timer with interval 0 fires when the event loop has handled its other events. Its count
    // therefore shows how often the loop got a turn between slices; colouring in one go would
    // leave it near zero.
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&turns] { ++turns; });
    ticker.start(0);
    QSignalSpy finished(highlighter, &SyntaxHighlighter::did_finishColouring);
    // isColouring() is asked first because work that is already done sends no further signal, and
    // the wait would then run its full two minutes. A result of -2 means that the time ran out, as
    // opposed to a difference in colours.
    if (highlighter->isColouring() && !finished.wait(120000))
        return -2;
    if (vTurns)
        *vTurns = turns;

    // A highlighter colours the text it finds in one piece; without a layout that is quick.
    QTextDocument reference;
    // The text goes in before the highlighter is attached, the reverse of highlight(), so that it
    // meets the whole text at once.
    reference.setPlainText(vDocument.toPlainText());
    new SyntaxHighlighter(&reference);
    QCoreApplication::processEvents();
    QTextBlock expected = reference.begin();
    for (QTextBlock block = vDocument.begin(); block.isValid(); block = block.next()) {
        // Equal colours are not enough: a wrong state would miscolour later lines as soon as the
        // next one is recoloured.
        if (block.userState() != expected.userState()
            || block.layout()->formats() != expected.layout()->formats())
            return block.blockNumber();
        expected = expected.next();
    }
    // Lines left over in the reference mean that the document is too short, which is reported as a
    // difference just past its last line.
    return expected.isValid() ? vDocument.blockCount() : -1;
}

void TestSyntaxHighlighter::longFileColouredInSlices()
{
    const int lines = 50000;
    QTextDocument document;
    highlight(&document);
    auto* highlighter = document.findChild<SyntaxHighlighter*>();

    // Opening colours the top at once and leaves the rest to the event loop.
    document.setPlainText(longCommandFile(lines));
    QVERIFY(highlighter->isColouring());
    // The pattern repeats every five lines and starts with "NIMPS: 20;", so this holds only while
    // editLines() is a multiple of five. The line looked at lies just inside the part coloured at
    // once.
    QCOMPARE(
        colouring(document.findBlockByNumber(highlighter->editLines() - 5)), QString("KKKKKKNNNS"));
    // A block that no highlighter has reached yet has Qt's default state of -1, which shows that
    // the end of the file is still waiting.
    QCOMPARE(document.lastBlock().userState(), -1);
    QCOMPARE(firstDifference(document), -1);

    // An opener at the top turns every line into a comment, in slices between other events;
    // the key returns with its own line coloured.
    QTextCursor cursor(&document);
    cursor.insertText("/*");
    // Counted after the typing and before the slices run, so a slice that recorded an undo step
    // would change the number compared below.
    const int undoSteps = document.availableUndoSteps();
    QVERIFY(highlighter->isColouring());
    QCOMPARE(colouring(document.firstBlock()), QString("CCCCCCCCCCCC"));
    // The last line still has the state from the earlier full pass. It becomes 1 once the open
    // comment has travelled down through all the slices.
    QCOMPARE(document.lastBlock().userState(), 0);
    int turns = 0;
    QCOMPARE(firstDifference(document, &turns), -1);
    QVERIFY2(turns > 10, qPrintable(QString::number(turns)));
    QCOMPARE(document.lastBlock().userState(), 1);
    // Colouring is no edit: nothing to undo, nothing modified beyond the typing.
    QCOMPARE(document.availableUndoSteps(), undoSteps);

    // Backspace in the middle of the slices, an opener further down, then undo and redo.
    cursor.deletePreviousChar();
    cursor.deletePreviousChar();
    QCOMPARE(firstDifference(document), -1);
    cursor.setPosition(document.findBlockByNumber(lines / 2).position());
    cursor.insertText("x /* y\nNIMPS: 5;\n");
    // One round of events lets colouring begin from the opener before the closing mark is inserted
    // far below it.
    QCoreApplication::processEvents();
    cursor.setPosition(document.findBlockByNumber(lines - 10).position());
    cursor.insertText("*/");
    QCOMPARE(firstDifference(document), -1);
    for (bool undo : {true, true, false}) {
        undo ? document.undo() : document.redo();
        QCOMPARE(firstDifference(document), -1);
    }
}

QTEST_MAIN(TestSyntaxHighlighter)
#include "tst_syntaxhighlighter.moc"
