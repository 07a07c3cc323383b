#pragma once

#include "filehandling.h"

#include <QObject>
#include <QStringList>

#include <functional>

// A project window's command file: where it lives, whether the text holds unsaved work, and
// what the save prompts ask about; the window shows the text and the boxes.
class CommandDocument : public QObject
{
    Q_OBJECT

public:
    explicit CommandDocument(QObject* parent = nullptr);

    QString fileName() const { return file.fileName; }
    bool isUntitled() const { return file.fileName.trimmed().isEmpty(); }
    // Whether closing, New or Open must ask to save first.
    bool isModified() const { return modified; }
    static QString savePromptText();

    // Every change of the modified state, also one to the same value, goes out.
    void setEdited(bool vEdited);
    // Closing without a prompt: what is unsaved is given up.
    void giveUpChanges() { modified = false; }

    // A new project's text: the default command set, with the data file, the variables, the
    // missing value and the nominal variables filled in where given, and vComments (the codes
    // of the nominal ones) as comment lines at the top.
    static QString newProjectText(const QString& vDataFileName, const QString& vDataHeaders,
        const QString& vMissingValue, const QStringList& vNominal = QStringList(),
        const QStringList& vComments = QStringList());
    // Untitled from now on; vUnsaved: the text is the user's work until first saved.
    void startNew(bool vUnsaved);
    // Work restored from a crash backup: unsaved until saved, whatever the edits say.
    void restore(const QString& vFileName);

    QString chooseOpenName() { return file.chooseOpenName(); }
    // Reads vPath; on failure the file stays as it was and vError says why.
    bool read(const QString& vPath, QString* vError);
    QString content() const { return file.content(); }
    // What the editor shows after a read: what a save would write in place of the bytes read.
    void setShownText(const QString& vText);

    // Writes vText, asking for a name first when there is none or vSaveAs. vAccept is asked
    // when the write would change more than the user's edits (the question's text). False:
    // cancelled or failed; the file stays as it was.
    bool save(const QString& vText, bool vSaveAs, std::function<bool(const QString&)> vAccept);
    // Why the last save failed, for the window to show; empty when it did not fail that way.
    QString warning() const { return lastWarning; }

signals:
    void did_open();
    void did_read();
    void did_save();
    void did_changeModified(bool vModified);

private:
    static QString defaultCommandSet();
    static void fillCommand(QString& vText, const QString& vCommand, const QString& vValue);
    bool chooseSaveTarget(bool vSaveAs);
    bool overwriteAccepted(const std::function<bool(const QString&)>& vAccept) const;

    FileHandling file;
    QString lastWarning;
    bool modified = false;
    // The text is the user's work until first saved, whatever the undo history says: it
    // came from imported data or from a crash backup, not from the file.
    bool unsavedOrigin = false;
    // What writing the text back over the file it was read from would change besides the
    // user's edits (a byte order mark, CR LF line ends), and that file.
    QStringList readChanges;
    QString readFrom;
};
