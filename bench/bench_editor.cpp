// Times the command-file editor on large files: highlighting, re-applying the settings, typing
// and replacing, each beside the same work on a plain, unhighlighted document.

#include "csettings.h"
#include "settingsobjects.h"
#include "syntaxhighlighter.h"
#include "wsyntaxeditor.h"
#include "wtextfinder.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

const int repeats = 5;
const int keystrokes = 20;

// A command file as users write them: commands with values, comments, marked comments, quoted
// paths, long variable lists and the odd block comment.
QString commandFile(int vLines)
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
    for (int i = 0; i < vLines; ++i)
        lines << pattern.at(i % pattern.size());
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

    std::printf("Editor benchmarks, best of %d runs\n", repeats);
    for (int lines : {5000, 50000}) {
        benchLoad(lines);
        benchApply(lines);
        benchTyping(lines);
        benchEditor(lines);
    }
    benchReplace(5000);
    return 0;
}
