// Times the command-file editor on large files: opening and typing side by side with a bare
// QTextEdit (interleaved runs, medians, with the longest stall of the event loop), then
// highlighting, re-applying the settings and replacing, each beside the same work on a plain,
// unhighlighted document. Arguments, when given, are the line counts of the side-by-side part,
// which then runs alone.

#include "csettings.h"
#include "settingsobjects.h"
#include "syntaxhighlighter.h"
#include "wsyntaxeditor.h"
#include "wtextfinder.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

const int repeats = 5;
const int keystrokes = 20;

// A command file as users write them: commands with values, comments, marked comments, quoted
// paths, long variable lists and the odd block comment (left out, a "/*" runs to the end).
QString commandFile(int vLines, bool vBlockComments = true)
{
    const QStringList pattern {
        "# hashtag creates a comment line;",
        "DATA: \"C:/projects/study/wave1_imputed.dat\";",
        "VARIABLES: id school x1 x2 x3 x4 x5 x6 x7 x8 x9 x10 y1 y2 y3 gender age ses;",
        "ORDINAL: x1 x2;",
        "MISSING: -99;",
        "#! check the cluster id before running;",
        "CLUSTERID: school;",
        "MODEL: y1 ~ x1 x2 x3 (1 | school);",
        "/* an older model kept for reference",
        "   MODEL: y1 ~ x1; */",
        "SEED: 90291;",
        "BURN: 1000;",
        "THIN: 100;",
        "NIMPS: 20;",
        "OPTIONS: save_seed hov;",
        "SAVE: imp_*.dat;",
    };
    QStringList lines;
    lines.reserve(vLines);
    for (int i = 0; i < vLines; ++i) {
        const QString& line = pattern.at(i % pattern.size());
        lines << (vBlockComments || !line.contains('*') ? line : QString("# no block comment;"));
    }
    return lines.join('\n');
}

// The best of several runs, in milliseconds: the figure least disturbed by the rest of the machine.
double best(const std::function<void()>& vSetUp, const std::function<void()>& vWork)
{
    double fastest = 1e12;
    for (int i = 0; i < repeats; ++i) {
        vSetUp();
        QElapsedTimer timer;
        timer.start();
        vWork();
        fastest = std::min(fastest, timer.nsecsElapsed() / 1e6);
    }
    return fastest;
}

void report(const char* vWhat, int vLines, double vMeasured, const char* vBaseline, double vBase)
{
    std::printf("%-34s %7d lines %10.2f ms   | %-30s %10.2f ms   x%.1f\n", vWhat, vLines, vMeasured,
        vBaseline, vBase, vBase > 0 ? vMeasured / vBase : 0.0);
}

// A document laid out as an editor holds it, with or without the highlighter.
struct Document
{
    explicit Document(bool vHighlighted)
    {
        document.documentLayout();
        if (vHighlighted)
            new SyntaxHighlighter(&document);
    }
    QTextDocument document;
};

void benchLoad(int vLines)
{
    const QString text = commandFile(vLines);
    std::unique_ptr<Document> doc;
    const double plain
        = best([&] { doc.reset(new Document(false)); }, [&] { doc->document.setPlainText(text); });
    const double highlighted = best([&] { doc.reset(new Document(true)); },
        [&] {
            doc->document.setPlainText(text);
            QCoreApplication::processEvents();
        });
    report("load and highlight", vLines, highlighted, "load, no highlighter", plain);
}

void benchApply(int vLines)
{
    const QString text = commandFile(vLines);
    Document plainDoc(false);
    const double plain = best([] {}, [&] { plainDoc.document.setPlainText(text); });
    Document doc(true);
    doc.document.setPlainText(text);
    const double apply = best([] {}, [] { emit cSettings.do_apply(); });
    report("apply settings (rehighlight all)", vLines, apply, "load, no highlighter", plain);
}

void benchTyping(int vLines)
{
    const QString text = commandFile(vLines);
    auto typeAt = [&](bool vHighlighted, bool vOpenComment) {
        Document doc(vHighlighted);
        doc.document.setPlainText(text);
        QCoreApplication::processEvents();
        QTextCursor cursor(&doc.document);
        if (!vOpenComment)
            cursor.setPosition(doc.document.characterCount() / 2);
        // Opening a block comment at the top recolours every line below it: the worst keystroke.
        const QString typed = vOpenComment ? QString("/*") : QString("x");
        const double total = best([] {},
            [&] {
                for (int i = 0; i < keystrokes; ++i) {
                    cursor.insertText(typed);
                    for (int j = 0; j < typed.size(); ++j)
                        cursor.deletePreviousChar();
                }
            });
        return total / keystrokes;
    };
    report("keystroke mid-file (per key)", vLines, typeAt(true, false), "same, no highlighter",
        typeAt(false, false));
    report("\"/*\" at the top (per key)", vLines, typeAt(true, true), "same, no highlighter",
        typeAt(false, true));
}

double applyInEditor(const QString& vText)
{
    WSyntaxEditor editor(nullptr);
    editor.setLineWrapMode(QTextEdit::NoWrap);
    editor.show();
    editor.setPlainText(vText);
    QCoreApplication::processEvents();
    int size = 10;
    // A changed font on every apply, as when the user picks another size on the Settings screen.
    return best(
        [&size] {
            size = size == 10 ? 11 : 10;
            cSettings.setSyntaxEditorFont("DejaVu Sans Mono", size);
        },
        [] {
            emit cSettings.do_apply();
            QCoreApplication::processEvents();
        });
}

void benchEditor(int vLines)
{
    const QString text = commandFile(vLines);
    auto load = [&](bool vSyntaxEditor) {
        std::unique_ptr<QTextEdit> editor;
        return best(
            [&] {
                editor.reset(vSyntaxEditor ? new WSyntaxEditor(nullptr) : new QTextEdit);
                editor->show();
                QCoreApplication::processEvents();
            },
            [&] {
                editor->setPlainText(text);
                QCoreApplication::processEvents();
            });
    };
    const double plain = load(false);
    // The fastest text widget Qt has: how far the editor is from the floor.
    std::unique_ptr<QPlainTextEdit> fastest;
    const double floor = best(
        [&] {
            fastest.reset(new QPlainTextEdit);
            fastest->show();
            QCoreApplication::processEvents();
        },
        [&] {
            fastest->setPlainText(text);
            QCoreApplication::processEvents();
        });
    fastest.reset();
    const double editor = load(true);
    report("open in the syntax editor", vLines, editor, "open in a plain QTextEdit", plain);
    report("open in the syntax editor", vLines, editor, "open in a QPlainTextEdit", floor);
    report("apply settings in an open editor", vLines, applyInEditor(text),
        "open in a plain QTextEdit", plain);
}

double median(std::vector<double> vValues)
{
    if (vValues.empty())
        return 0;
    std::sort(vValues.begin(), vValues.end());
    const size_t n = vValues.size();
    return n % 2 ? vValues[n / 2] : (vValues[n / 2 - 1] + vValues[n / 2]) / 2;
}

// The longest time the event loop went without a turn, from start() until the work is done.
class StallMeter
{
public:
    StallMeter()
    {
        ticker.setInterval(0);
        QObject::connect(&ticker, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        longest = 0;
        clock.start();
        last = 0;
        ticker.start();
    }
    // Turns the event loop until vDone() holds and one more turn found nothing left to do.
    double until(const std::function<bool()>& vDone)
    {
        do
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        while (!vDone());
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        tick();
        ticker.stop();
        return longest;
    }
    double elapsed() const { return clock.nsecsElapsed() / 1e6; }

private:
    void tick()
    {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, (now - last) / 1e6);
        last = now;
    }
    QTimer ticker;
    QElapsedTimer clock;
    qint64 last = 0;
    double longest = 0;
};

// One editor, bare or the syntax editor, shown as in a project window.
struct Side
{
    explicit Side(bool vSyntax)
        : editor(vSyntax ? new WSyntaxEditor(nullptr) : new QTextEdit),
          highlighter(editor->document()->findChild<SyntaxHighlighter*>())
    {
        editor->setLineWrapMode(QTextEdit::NoWrap);
        editor->resize(800, 600);
        editor->show();
        QCoreApplication::processEvents();
    }
    // Qt lays a long text out from a timer, a step at a time, after setPlainText returns: until
    // it reaches the end, a keystroke moves only the lines laid out so far. Both sides are timed
    // once their whole text is laid out and coloured, as a user meets them after a pause.
    bool settled() const
    {
        const QTextBlock last = editor->document()->lastBlock();
        const bool laidOut = last.layout() && last.layout()->lineCount() > 0;
        return laidOut && !(highlighter && highlighter->isColouring());
    }
    std::unique_ptr<QTextEdit> editor;
    SyntaxHighlighter* highlighter;
};

struct Figures
{
    std::vector<double> returned, stall, done;
};

// Sends one key as the keyboard would and measures it until the text is laid out and coloured
// again.
void key(Side& vSide, int vKey, const QString& vText, Figures& vFigures, StallMeter& vMeter)
{
    QKeyEvent press(QEvent::KeyPress, vKey, Qt::NoModifier, vText);
    QKeyEvent release(QEvent::KeyRelease, vKey, Qt::NoModifier, vText);
    vMeter.start();
    QCoreApplication::sendEvent(vSide.editor.get(), &press);
    QCoreApplication::sendEvent(vSide.editor.get(), &release);
    vFigures.returned.push_back(vMeter.elapsed());
    vFigures.stall.push_back(vMeter.until([&vSide] { return vSide.settled(); }));
    vFigures.done.push_back(vMeter.elapsed());
}

void reportSide(const char* vWhat, int vLines, const Figures& vSyntax, const Figures& vBare)
{
    const double ret = median(vSyntax.returned);
    const double bare = median(vBare.returned);
    std::printf("%-26s %7d lines | returns %9.2f ms, bare %9.2f ms  x%.2f | longest stall %8.2f "
                "ms, bare %8.2f ms | settled %9.2f ms, bare %9.2f ms\n",
        vWhat, vLines, ret, bare, bare > 0 ? ret / bare : 0.0, median(vSyntax.stall),
        median(vBare.stall), median(vSyntax.done), median(vBare.done));
}

// Opening, a plain keystroke mid-file, "/*" typed mid-file (the rest of the file becomes a
// comment) and the Backspace that takes the "*" away again, in the syntax editor and in a bare
// QTextEdit, alternating which goes first.
void benchSideBySide(int vLines, int vRuns)
{
    const QString text = commandFile(vLines, false);
    Figures open[2], visible[2], plain[2], opener[2], backspace[2];
    StallMeter meter;
    for (int run = 0; run < vRuns; ++run) {
        for (int turn = 0; turn < 2; ++turn) {
            const int syntax = (run + turn) % 2;
            Side side(syntax);
            meter.start();
            side.editor->setPlainText(text);
            // The top of the file is on screen: coloured by the time setPlainText returns.
            visible[syntax].returned.push_back(meter.elapsed());
            QCoreApplication::processEvents();
            open[syntax].returned.push_back(meter.elapsed());
            open[syntax].stall.push_back(meter.until([&side] { return side.settled(); }));
            open[syntax].done.push_back(meter.elapsed());

            QTextCursor cursor(side.editor->document()->findBlockByNumber(vLines / 2));
            side.editor->setTextCursor(cursor);
            side.editor->ensureCursorVisible();
            meter.start();
            meter.until([&side] { return side.settled(); });
            key(side, Qt::Key_X, "x", plain[syntax], meter);
            Figures ignored;
            key(side, Qt::Key_Backspace, QString(), ignored, meter);
            key(side, Qt::Key_Slash, "/", ignored, meter);
            key(side, Qt::Key_Asterisk, "*", opener[syntax], meter);
            key(side, Qt::Key_Backspace, QString(), backspace[syntax], meter);
            key(side, Qt::Key_Backspace, QString(), ignored, meter);
            if (side.editor->toPlainText().size() != text.size())
                std::fprintf(stderr, "the keys did not leave the text as it was\n");
        }
    }
    reportSide("open (setPlainText + turn)", vLines, open[1], open[0]);
    reportSide("open, top coloured", vLines, visible[1], visible[0]);
    reportSide("keystroke mid-file", vLines, plain[1], plain[0]);
    reportSide("\"/*\" mid-file (the *)", vLines, opener[1], opener[0]);
    reportSide("Backspace on that *", vLines, backspace[1], backspace[0]);
}

void benchReplace(int vLines)
{
    const QString text = commandFile(vLines);
    auto replaceAll = [&](bool vBar) {
        std::unique_ptr<QTextEdit> editor;
        std::unique_ptr<WTextFinder> bar;
        return best(
            [&] {
                editor.reset(new WSyntaxEditor(nullptr));
                editor->setPlainText(text);
                QCoreApplication::processEvents();
                bar.reset(new WTextFinder(nullptr));
                bar->textEdit = editor.get();
                bar->findChild<QLineEdit*>("leFind")->setText("NIMPS");
                bar->findChild<QLineEdit*>("leReplace")->setText("NIMPS_TOTAL");
            },
            [&] {
                if (vBar) {
                    QToolButton* next = bar->findChild<QToolButton*>("tbReplaceNext");
                    const int count = vLines / 16 + 1;
                    for (int i = 0; i <= count; ++i)
                        next->click();
                    return;
                }
                // The same steps straight on the editor, without the bar.
                while (true) {
                    QTextCursor cursor = editor->textCursor();
                    if (cursor.hasSelection()) {
                        cursor.insertText("NIMPS_TOTAL");
                        editor->setTextCursor(cursor);
                    }
                    if (!editor->find("NIMPS"))
                        break;
                }
            });
    };
    report("replace every NIMPS with the bar", vLines, replaceAll(true), "same steps, no bar",
        replaceAll(false));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    emit cSettings.do_apply();

    const int runs = 5;
    std::printf("Syntax editor beside a bare QTextEdit, medians of %d interleaved runs\n", runs);
    QStringList sizes = app.arguments().mid(1);
    for (const QString& lines : sizes.isEmpty() ? QStringList {"20000", "200000"} : sizes)
        benchSideBySide(lines.toInt(), runs);
    if (!sizes.isEmpty())
        return 0;

    std::printf("\nEditor benchmarks, best of %d runs\n", repeats);
    for (int lines : {5000, 50000}) {
        benchLoad(lines);
        benchApply(lines);
        benchTyping(lines);
        benchEditor(lines);
    }
    benchReplace(5000);
    return 0;
}
