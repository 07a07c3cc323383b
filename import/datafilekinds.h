#pragma once

#include <QString>
#include <QStringList>

// The kinds of data file the Import Data screen reads, listed once, and which files handed to
// the program go there rather than into a project window.
class DataFileKinds
{
public:
    // Which reader a data file needs. A file of no statistics or spreadsheet ending is read as
    // delimited text, whatever its name: the data dialog offers every file.
    enum Kind { Text, Statistics, Spreadsheet };
    static Kind kindOf(const QString& vPath);

    // Delimited text: "*.dat", "*.csv", "*.data", "*.txt".
    static QStringList textPatterns();
    // Every statistics file the statistics reader knows.
    static QStringList statsPatterns();
    // "*.xlsx", "*.ods".
    static QStringList spreadsheetPatterns();
    // All of them, text first: what the data dialogs offer.
    static QStringList patterns();

    // By the file's ending, in any case.
    static bool isDataFile(const QString& vPath);

    // Whether a file handed to the program opens in Import Data. A command file (".imp") never
    // does; data, statistics and spreadsheet files always do. A ".txt" may be either: it is a
    // command file when it holds a command (a line that starts with a name and a colon) or when the
    // caller knows it as one (it was opened or saved as a command file before).
    static bool opensInImport(const QString& vPath, bool vKnownCommandFile = false);
    // Whether the text at the start of the file holds a line such as "NIMPS: 5;".
    static bool holdsCommand(const QString& vPath);

private:
    static bool matches(const QString& vPath, const QStringList& vPatterns);
};
