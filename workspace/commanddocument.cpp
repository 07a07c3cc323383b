#include "commanddocument.h"

#include "csettings.h"
#include "settingsobjects.h"
#include "text.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Far beyond any command file written by hand or by this program, small enough to edit.
constexpr qint64 commandFileLimit = qint64(64) * 1024 * 1024;

} // namespace

CommandDocument::CommandDocument(QObject* parent) : QObject(parent)
{
    file.openCaption = tr("Select Syntax File to Open");
    file.filePatterns = "*.imp";
    file.defaultSuffix = "imp";
    file.folderKind = "Commands";
    file.sizeLimit = commandFileLimit;
    file.textOnly = true;
    connect(&file, &FileHandling::did_open, this, &CommandDocument::did_open);
    connect(&file, &FileHandling::did_read, this, &CommandDocument::did_read);
    connect(&file, &FileHandling::did_save, this, &CommandDocument::did_save);
}

QString CommandDocument::savePromptText()
{
    return tr("The document has been modified.") + "\n" + tr("Do you want to save your changes?");
}

void CommandDocument::setEdited(bool vEdited)
{
    modified = vEdited || unsavedOrigin;
    emit did_changeModified(modified);
}

void CommandDocument::startNew(bool vUnsaved)
{
    file.clear();
    readChanges.clear();
    unsavedOrigin = vUnsaved;
}

void CommandDocument::restore(const QString& vFileName)
{
    file.clear();
    file.fileName = vFileName;
    // Saving writes to the original path even when the file has gone since.
    file.valid = !vFileName.isEmpty();
    readChanges.clear();
    unsavedOrigin = true;
}

bool CommandDocument::read(const QString& vPath, QString* vError)
{
    // A failed open must not leave the window naming a file it does not show.
    const QString previousName = file.fileName;
    const bool previousValid = file.valid;
    if (!file.setFile(vPath))
        *vError = tr("Cannot open '%1': there is no such file.").arg(vPath);
    else if (!file.read())
        *vError = tr("Cannot open '%1':\n%2").arg(file.fileName, file.errorString());
    else {
        unsavedOrigin = false;
        return true;
    }
    file.fileName = previousName;
    file.valid = previousValid;
    return false;
}

void CommandDocument::setShownText(const QString& vText)
{
    // Compared with the bytes on disk.
    readChanges = file.bytesRead().changesBy(vText);
    readFrom = QFileInfo(file.fileName).canonicalFilePath();
}

bool CommandDocument::save(
    const QString& vText, bool vSaveAs, std::function<bool(const QString&)> vAccept)
{
    lastWarning.clear();
    const QString previousName = file.fileName;
    const bool previousValid = file.valid;
    if (!chooseSaveTarget(vSaveAs) || !overwriteAccepted(vAccept)) {
        file.fileName = previousName;
        file.valid = previousValid;
        return false;
    }
    if (!file.save(vText)) {
        lastWarning = file.warning();
        return false;
    }
    unsavedOrigin = false;
    readChanges.clear();
    return true;
}

bool CommandDocument::chooseSaveTarget(bool vSaveAs)
{
    return (!vSaveAs && !isUntitled()) || file.chooseSaveName();
}

// A file that did not read back exactly is not written over without the user's word.
bool CommandDocument::overwriteAccepted(const std::function<bool(const QString&)>& vAccept) const
{
    if (readChanges.isEmpty() || readFrom.isEmpty()
        || QFileInfo(file.fileName).canonicalFilePath() != readFrom)
        return true;
    return vAccept(tr("Saving over '%1' changes more than your edits:").arg(file.fileName) + "\n\n"
        + readChanges.join(QLatin1Char('\n')) + "\n\n" + tr("Save anyway?"));
}

QString CommandDocument::newProjectText(const QString& vDataFileName, const QString& vDataHeaders,
    const QString& vMissingValue, const QStringList& vNominal, const QStringList& vComments)
{
    QString text = defaultCommandSet();
    fillCommand(text, cSettings.missingCommand(), vMissingValue);
    fillCommand(text, cSettings.dataCommand(), vDataFileName);
    fillCommand(text, cSettings.variablesCommand(), vDataHeaders);
    fillCommand(text, QStringLiteral("NOMINAL"), vNominal.join(cSettings.variablesSeparator()));
    if (vComments.isEmpty())
        return text;
    // The comment lines end as the command set's own lines do.
    const QString lineEnd
        = text.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QString comments;
    for (const QString& line : vComments)
        comments += cSettings.syntaxComment() + QLatin1Char(' ') + line + lineEnd;
    return comments + text;
}

QString CommandDocument::defaultCommandSet()
{
    // Read as it is, so its CR LF line ends stay in the text.
    QString text;
    readResourceText(":/strings/sDefaultCommandSet", &text);
    return text;
}

void CommandDocument::fillCommand(QString& vText, const QString& vCommand, const QString& vValue)
{
    if (vCommand.trimmed().isEmpty() || vValue.trimmed().isEmpty())
        return;
    const QString replacement = vCommand + QStringLiteral(": %1;").arg(vValue);
    // The command is a name from the settings, matched as written.
    QRegularExpression pattern(QRegularExpression::escape(vCommand) + "\\s*:\\s*;");
    if (!cSettings.syntaxCaseSensitive())
        pattern.setPatternOptions(QRegularExpression::CaseInsensitiveOption);
    if (!pattern.isValid())
        return;
    // The value is literal text: backslashes in a path must not act as back-references.
    QString result;
    int last = 0;
    auto matches = pattern.globalMatch(vText);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        result += vText.midRef(last, match.capturedStart() - last) + replacement;
        last = match.capturedEnd();
    }
    result += vText.midRef(last);
    vText = result;
}
