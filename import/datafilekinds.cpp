/*
 * Sorts files by their ending to choose a reader and to decide whether Import Data opens them. The
 * pattern lists feed both the dialogs' list and the matching, so an ending added to a list takes
 * effect in both. Only a ".txt" file may also have its contents examined.
 */
#include "datafilekinds.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "spreadsheetreader.h"
#include "statsreader.h"

QStringList DataFileKinds::textPatterns()
{
    return {QStringLiteral("*.dat"), QStringLiteral("*.csv"), QStringLiteral("*.data"),
        QStringLiteral("*.txt")};
}

QStringList DataFileKinds::statsPatterns()
{
    return StatsReader::patterns();
}

QStringList DataFileKinds::spreadsheetPatterns()
{
    return SpreadsheetReader::patterns();
}

QStringList DataFileKinds::patterns()
{
    return textPatterns() + statsPatterns() + spreadsheetPatterns();
}

bool DataFileKinds::matches(const QString& vPath, const QStringList& vPatterns)
{
    const QString suffix = QFileInfo(vPath).suffix();
    if (suffix.isEmpty())
        return false;
    // Skips the leading "*." and compares the rest with the last ending, so each pattern must have
    // the form "*.dat".
    for (const QString& pattern : vPatterns)
        if (QStringRef(&pattern).mid(2).compare(suffix, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

DataFileKinds::Kind DataFileKinds::kindOf(const QString& vPath)
{
    if (matches(vPath, spreadsheetPatterns()))
        return Spreadsheet;
    // Text is the fallback, so an unknown or absent ending lands here too.
    return matches(vPath, statsPatterns()) ? Statistics : Text;
}

bool DataFileKinds::isDataFile(const QString& vPath)
{
    return matches(vPath, patterns());
}

bool DataFileKinds::opensInImport(const QString& vPath, bool vKnownCommandFile)
{
    if (!isDataFile(vPath))
        return false;
    if (QFileInfo(vPath).suffix().compare(QLatin1String("txt"), Qt::CaseInsensitive) != 0)
        return true;
    // The file is read only if the caller does not already know it as a command file.
    return !vKnownCommandFile && !holdsCommand(vPath);
}

bool DataFileKinds::holdsCommand(const QString& vPath)
{
    // The start is enough: a command file begins with its commands or comments about them.
    QFile file(vPath);
    // A file that cannot be opened counts as holding no command.
    if (!QFileInfo(vPath).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    const QString start = QString::fromUtf8(file.read(64 * 1024));
    // The multiline option lets ^ match at each line start. "12:30" does not match, as a name
    // cannot begin with a digit.
    static const QRegularExpression command(
        QStringLiteral("^[ \\t]*[A-Za-z_][A-Za-z0-9_]*[ \\t]*:"),
        QRegularExpression::MultilineOption);
    return command.match(start).hasMatch();
}
