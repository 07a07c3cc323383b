#pragma once

#include <QString>

// The open and save dialogs for one kind of file: where they start, what they offer, and the
// name they hand back.
class FileDialogs
{
public:
    struct Request
    {
        QString caption;
        // Space-separated name patterns, put into the filter text for its "%1".
        QString patterns;
        QString filterFormat {defaultFilterFormat()};
        // Added to a name typed without an extension in the save dialog; empty adds nothing.
        QString defaultSuffix;
        // The file at hand, if any: the dialogs start beside it.
        QString atHand;
        // Where this kind of file was last chosen; the caller keeps it.
        QString lastFolder;
        // Offered in the save dialog, in the folder it starts in; empty offers the file at hand.
        QString suggestedName;
    };

    static QString defaultOpenCaption() { return QStringLiteral("Select file to open"); }
    static QString defaultSaveCaption() { return QStringLiteral("Enter file name to save"); }
    static QString defaultFilterFormat() { return QStringLiteral("Files (%1)"); }

    // The path chosen; empty when the dialog was cancelled.
    static QString chooseOpen(const Request& vRequest);
    static QString chooseSave(const Request& vRequest);

private:
    static QString filter(const Request& vRequest);
    static QString startFolder(const Request& vRequest, bool vSave);
};
