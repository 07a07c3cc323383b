/*
 * Starts an offscreen application for the fuzz harnesses and turns raw input into byte arrays,
 * text parts or a scratch file. An event filter on the application catches each modal dialog as it
 * is shown and queues an answer for it, using the path held in dialogAnswer. fuzzInit must run
 * before anything shows a dialog. fuzzCheckSeeds then runs the harness's own function over a
 * folder of inputs and stops the process if one fails.
 */
#include "fuzzsupport.h"

#include "application.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

// Read when a dialog is answered, not when it is shown, and kept until set again, so later file
// dialogs get the same path.
QString dialogAnswer;

// Modal boxes run their own event loop; answering them from a queued call ends that loop.
class ModalAnswerer : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject* vWatched, QEvent* vEvent) override
    {
        // Each branch returns false, so the dialog still handles its own Show event.
        if (vEvent->type() != QEvent::Show)
            return false;
        auto* dialog = qobject_cast<QDialog*>(vWatched);
        if (!dialog || !dialog->isModal())
            return false;
        // With the dialog as context, the call is dropped if the dialog is destroyed first.
        QTimer::singleShot(0, dialog, [dialog] {
            if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
                files->selectFile(dialogAnswer);
                dialog->accept(); // protected in QFileDialog, public in QDialog
            } else {
                dialog->reject();
            }
        });
        return false;
    }
};

} // namespace

void fuzzInit(int* vArgc, char*** vArgv)
{
    // Qt reads these variables while the application is constructed, so they must be set before
    // that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.warning=false");
    // Settings and the second-start socket of this run only.
    static QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    static QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    // Never destroyed: at exit it would outlive the thread storage its windows still need.
    auto* app = new Application(*vArgc, *vArgv);
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    app->installEventFilter(new ModalAnswerer(app));
}

void fuzzSetDialogAnswer(const QString& vPath)
{
    dialogAnswer = vPath;
}

QByteArray fuzzBytes(const uint8_t* vData, size_t vSize)
{
    return QByteArray(reinterpret_cast<const char*>(vData), int(vSize));
}

QStringList fuzzParts(const uint8_t* vData, size_t vSize, int vParts)
{
    QStringList parts;
    // Pieces past vParts are dropped: with vParts 2, "a\0b\0c" gives "a" and "b", while "a" alone
    // gives "a" and "".
    const QList<QByteArray> pieces = fuzzBytes(vData, vSize).split('\0');
    for (int i = 0; i < vParts; ++i)
        parts << (i < pieces.size() ? QString::fromUtf8(pieces.at(i)) : QString());
    return parts;
}

QString fuzzScratchFile(const QString& vSuffix)
{
    static QTemporaryDir dir;
    return dir.filePath("input" + vSuffix);
}

bool fuzzWrite(const QString& vPath, const QByteArray& vBytes)
{
    QFile file(vPath);
    // A short write counts as failure; empty input succeeds and leaves an empty file.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(vBytes) == vBytes.size();
}

int fuzzCheckSeeds(const char* vFolder, const std::function<QString(const QByteArray&)>& vRun)
{
    const QDir folder(QFile::decodeName(vFolder));
    const QStringList seeds = folder.entryList(QDir::Files, QDir::Name);
    QStringList failures;
    for (const QString& seed : seeds) {
        QFile file(folder.filePath(seed));
        if (!file.open(QIODevice::ReadOnly)) {
            failures << seed + ": cannot be read";
            continue;
        }
        const QString why = vRun(file.readAll());
        if (!why.isEmpty())
            failures << seed + ": " + why;
    }
    // A missing or empty folder skips the loop above, so without this it would pass as a success.
    if (seeds.isEmpty())
        failures << "no seed inputs in " + folder.path();
    if (!failures.isEmpty()) {
        std::fprintf(stderr, "The harness did no real work on its seed inputs:\n  %s\n",
            qPrintable(failures.join("\n  ")));
        std::abort();
    }
    return seeds.size();
}
