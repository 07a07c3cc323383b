// Times the command-file checker: keystrokes in a 1,000-line command file whose data file has
// 100,000 rows, with the checker on and off, one whole check, and the look at the data file.

#include "csettings.h"
#include "datafileglance.h"
#include "livechecker.h"
#include "msettings.h"
#include "settingsobjects.h"
#include "workspace.h"
#include "wsyntaxeditor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const int rows = 100000;
// Also the number main expects DataFileGlance to report, so the generated row and that check stay
// in step.
const int columns = 18;
const int commandLines = 1000;
const int keystrokes = 200;

// Builds one row and writes it over and over. Column indexes 3, 10 and 17 hold -99, the code
// commandFile declares as missing; the others hold 1.5 times their index, so index 2 holds 3. An
// empty path means the file could not be opened.
QString writeData(const QTemporaryDir& vDir)
{
    const QString path = vDir.filePath("wave1.dat");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    QByteArray row;
    for (int column = 0; column < columns; ++column)
        row += (column ? " " : "") + QByteArray::number(column % 7 == 3 ? -99 : column * 1.5);
    row += '\n';
    for (int i = 0; i < rows; ++i)
        file.write(row);
    return path;
}

// A long command file as users keep them: the commands once, a model over many lines, and
// notes. vMistakes repeats commands and misspells names every few lines.
QByteArray commandFile(const QString& vData, bool vMistakes)
{
    // Fourteen lines to start with. VARIABLES must stay at index 2, because typeInto and
    // typeIntoBare find it by block number.
    QStringList lines {"# wave 1, all schools;", "DATA: " + vData + ";",
        "VARIABLES: id school x1-x10 y1 y2 y3 gender age ses;", "ORDINAL: x1 x2;",
        "NOMINAL: gender;", "MISSING: -99;", "CLUSTERID: school;", "SEED: 90291;", "BURN: 1000;",
        "THIN: 100;", "NIMPS: 20;", "OPTIONS: save_seed hov;", "SAVE: imp_*.dat;", "MODEL:"};
    // Stops at 999 lines so that the closing semicolon makes 1,000. With mistakes, ten passes add
    // eleven lines: 14 + 89 * 11 = 993, the next pair gives 995, and single lines fill up to 999,
    // so a pair never overshoots the limit.
    for (int i = 0; lines.size() < commandLines - 1; ++i) {
        if (vMistakes && i % 10 == 0)
            lines << "ORDINAL: x1 x" + QString::number(i) + ";"
                  << "NIMPZ: 5;";
        else
            lines << (i % 3 ? "  y1 ~ x1 x2 x3 (1 | school)" : "# the model goes on");
    }
    lines << ";";
    return lines.join('\n').toUtf8();
}

// Sends the key synchronously, so its handling is over when this returns. The key code stays Key_A
// whatever the character, which travels in the event's text. A viewport that leaves the event
// unaccepted has it passed on to its parent, the editor.
void press(QWidget* vTarget, QChar vKey)
{
    QKeyEvent down(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(vKey));
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QString(vKey));
    QApplication::sendEvent(vTarget, &down);
    QApplication::sendEvent(vTarget, &up);
}

struct Figures
{
    double longest = 0;
    double mean = 0;
    double median = 0;
    double p95 = 0;
};

// Takes a copy because it sorts. With 200 times the median is element 100 and the 95th percentile
// element 190; no times at all leave every figure at zero.
Figures figuresOf(std::vector<double> vTimes)
{
    Figures figures;
    if (vTimes.empty())
        return figures;
    std::sort(vTimes.begin(), vTimes.end());
    double total = 0;
    for (double ms : vTimes)
        total += ms;
    figures.longest = vTimes.back();
    figures.mean = total / vTimes.size();
    figures.median = vTimes[vTimes.size() / 2];
    figures.p95 = vTimes[vTimes.size() * 95 / 100];
    return figures;
}

// Times one keystroke at a time into vTarget; vBetween runs every 20 keys, untimed.
Figures typeKeys(QWidget* vTarget, const std::function<void()>& vBetween)
{
    std::vector<double> times;
    for (int i = 0; i < keystrokes; ++i) {
        QElapsedTimer timer;
        timer.start();
        // Each fifth key is a space, so the typing starts "abcd fghi" and makes new short names
        // instead of one endless word.
        press(vTarget, i % 5 == 4 ? QChar(' ') : QChar('a' + i % 26));
        // Inside the timed span, so work the key leaves queued for the event loop counts towards
        // its cost.
        QCoreApplication::processEvents();
        times.push_back(timer.nsecsElapsed() / 1e6);
        if (i % 20 == 19)
            vBetween();
    }
    return figuresOf(times);
}

// The same keys into a bare QTextEdit holding the same text: the floor of what a keystroke costs.
Figures typeIntoBare(const QByteArray& vText)
{
    QTextEdit editor;
    editor.setPlainText(QString::fromUtf8(vText));
    editor.resize(1000, 800);
    editor.show();
    QCoreApplication::processEvents();
    QTextCursor cursor(editor.document()->findBlockByNumber(2));
    cursor.movePosition(QTextCursor::EndOfBlock);
    // One step back from the end puts the cursor before the semicolon, so the keys extend the
    // variable list and stay inside the command.
    cursor.movePosition(QTextCursor::Left);
    editor.setTextCursor(cursor);
    return typeKeys(editor.viewport(), [] { QCoreApplication::processEvents(); });
}

// Types into the VARIABLES line, letting the pause pass every 20 keys so checks run between them.
Figures typeInto(Workspace* vWindow)
{
    auto* editor = vWindow->findChild<WSyntaxEditor*>("te_SyntaxEditor");
    QTextCursor cursor(editor->document()->findBlockByNumber(2));
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.movePosition(QTextCursor::Left);
    editor->setTextCursor(cursor);
    return typeKeys(editor->viewport(), [] {
        QElapsedTimer pause;
        pause.start();
        // Waits 100 ms beyond the checker's own pause, turning the event loop meanwhile so that
        // its timer can fire. With the checker off the wait is the same, which keeps both series
        // alike.
        while (pause.elapsed() < LiveChecker::pauseMs + 100)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    });
}

// Gives back a window that the caller must close; run does so with closeWithoutPrompt.
Workspace* openWindow(const QString& vPath)
{
    auto* window = new Workspace;
    window->on_open(vPath);
    window->resize(1000, 800);
    window->show();
    auto* checker = window->findChild<LiveChecker*>();
    // The first check and the first look at the data file, before any timing.
    checker->checkNow();
    QElapsedTimer wait;
    wait.start();
    // A fixed three seconds, not a test for completion: work still going on after that would fall
    // into the timed keystrokes.
    while (wait.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return window;
}

void run(const QTemporaryDir& vDir, const QString& vData, bool vMistakes)
{
    const QString path = vDir.filePath(vMistakes ? "mistakes.imp" : "model.imp");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(commandFile(vData, vMistakes)) < 0)
        return;
    // Closing flushes the buffered text to disk before a window opens the same path.
    file.close();
    const char* kind = vMistakes ? "with mistakes" : "sound";
    Figures on;
    Figures off;
    for (bool check : {true, false}) {
        // The setting is stored and applied before the window opens, so openWindow already works
        // under the state being measured.
        MSettings().setCheckCommands(check);
        emit cSettings.do_apply();
        Workspace* window = openWindow(path);
        (check ? on : off) = typeInto(window);
        if (check) {
            auto* checker = window->findChild<LiveChecker*>();
            auto* editor = window->findChild<WSyntaxEditor*>("te_SyntaxEditor");
            // Unchanged problems are not redrawn; the second figure clears the marks first, so
            // it includes drawing them and filling the pane.
            for (bool redraw : {false, true}) {
                // Higher than any real time, so the first pass replaces it. The fastest of five is
                // kept as the one least disturbed by other work.
                double fastest = 1e12;
                for (int i = 0; i < 5; ++i) {
                    if (redraw)
                        editor->setProblemSelections({});
                    QElapsedTimer timer;
                    timer.start();
                    checker->checkNow();
                    fastest = std::min(fastest, timer.nsecsElapsed() / 1e6);
                }
                std::printf("%-40s %-14s %10.2f ms   (%d problems)\n",
                    redraw ? "one check, marks and pane redrawn" : "one check, 1,000 lines", kind,
                    fastest, checker->problemCount());
            }
        }
        window->closeWithoutPrompt();
        // Carries out pending deferred deletions between the two rounds, since main never enters
        // exec(), which would otherwise do it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Measured once for both rounds: the bare editor has no checker, and commandFile gives the
    // same text for the same arguments.
    const Figures bare = typeIntoBare(commandFile(vData, vMistakes));
    const auto line = [kind](const char* vWhat, double vOn, double vOff, double vBare) {
        std::printf("%-40s %-14s %10.2f ms   | checker off %8.2f ms | bare QTextEdit %8.2f ms\n",
            vWhat, kind, vOn, vOff, vBare);
    };
    line("keystroke, median", on.median, off.median, bare.median);
    line("keystroke, 95th percentile", on.p95, off.p95, bare.p95);
    line("keystroke, longest", on.longest, off.longest, bare.longest);
    line("keystroke, mean", on.mean, off.mean, bare.mean);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // Applied before the missing-value tokens are read below and before any window is built.
    emit cSettings.do_apply();
    QTemporaryDir dir;
    const QString data = writeData(dir);
    double fastest = 1e12;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        const DataFileGlance::Look look
            = DataFileGlance::read(data, cSettings.importMissingTokens());
        fastest = std::min(fastest, timer.nsecsElapsed() / 1e6);
        // A different column count means the look did not read the rows as written, so its time
        // would not be comparable.
        if (look.columns != columns)
            std::printf("the data file was read as %d columns\n", look.columns);
    }
    std::printf("%-40s %-14s %10.2f ms   (off the GUI thread)\n", "data file look, 100,000 rows",
        "", fastest);
    // Both rounds share the data file but write command files of different names.
    run(dir, data, false);
    run(dir, data, true);
    return 0;
}
