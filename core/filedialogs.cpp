#include "filedialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

QString FileDialogs::chooseOpen(const Request& vRequest)
{
    return QFileDialog::getOpenFileName(
        nullptr, vRequest.caption, startFolder(vRequest, false), filter(vRequest));
}

QString FileDialogs::chooseSave(const Request& vRequest)
{
    const QString start = vRequest.suggestedName.isEmpty()
        ? startFolder(vRequest, true)
        : QDir(startFolder(vRequest, false)).filePath(vRequest.suggestedName);
    QFileDialog dialog(nullptr, vRequest.caption, start, filter(vRequest));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The dialog adds the extension before it asks about replacing a file of that name.
    dialog.setDefaultSuffix(vRequest.defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    QString answer = dialog.selectedFiles().first();
    // Some desktop dialogs return the name as typed.
    if (!answer.isEmpty() && !vRequest.defaultSuffix.isEmpty()
        && QFileInfo(answer).suffix().isEmpty())
        answer += "." + vRequest.defaultSuffix;
    return answer;
}

QString FileDialogs::filter(const Request& vRequest)
{
    return QString(vRequest.filterFormat).replace(QLatin1String("%1"), vRequest.patterns);
}

// The folder of the file at hand, else where this kind of file was last chosen, else the
// desktop, else home. Only a folder that exists is handed over: the dialog would take any other
// path for a file name to fill in.
QString FileDialogs::startFolder(const Request& vRequest, bool vSave)
{
    const QString current = vRequest.atHand.trimmed();
    if (!current.isEmpty()) {
        const QFileInfo info(current);
        if (info.absoluteDir().exists())
            return vSave && info.isFile() ? info.absoluteFilePath() : info.absolutePath();
    }
    for (const QString& folder :
        {vRequest.lastFolder, QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)}) {
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return folder;
    }
    return QDir::homePath();
}
