#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <algorithm>

// A column of words the tool reads as numbers: the words, sorted, coded 1, 2, ... in that
// order. One rule for every reader, so a text file and a spreadsheet with the same words give
// the same codes.
struct CategoryCodes
{
    QStringList words; // word i has the code i + 1

    static CategoryCodes fromWords(QStringList vWords)
    {
        std::sort(vWords.begin(), vWords.end());
        vWords.erase(std::unique(vWords.begin(), vWords.end()), vWords.end());
        return CategoryCodes {vWords};
    }

    // 0 for a word that is not in the list.
    int code(const QString& vWord) const
    {
        const auto at = std::lower_bound(words.begin(), words.end(), vWord);
        return at != words.end() && *at == vWord ? int(at - words.begin()) + 1 : 0;
    }

    // "sex: 1 = female, 2 = male": the comment line a new command file lists them in.
    QString describe(const QString& vName) const
    {
        QStringList pairs;
        pairs.reserve(words.size());
        for (int i = 0; i < words.size(); ++i)
            pairs.append(QStringLiteral("%1 = %2").arg(i + 1).arg(words.at(i)));
        return vName + QStringLiteral(": ") + pairs.join(QStringLiteral(", "));
    }
};
