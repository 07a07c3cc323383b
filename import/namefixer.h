#pragma once

#include <QString>
#include <QStringList>

// Makes a file's variable names acceptable as column names: only letters, digits and "_", no
// leading digit, no empty name, no name twice (by the comparison the name dialog uses).
class NameFixer
{
public:
    struct Result
    {
        QStringList names;
        QStringList changes; // "old → new", one per changed name
    };

    static Result fix(const QStringList& vNames, Qt::CaseSensitivity vCase);
};
