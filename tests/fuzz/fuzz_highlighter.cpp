// The highlighter over any text, with the keywords and comment marker the settings hold.
// Target: editor/syntaxhighlighter.cpp
#include "csettings.h"
#include "fuzzsupport.h"
#include "settingsobjects.h"
#include "syntaxhighlighter.h"

#include <QAbstractTextDocumentLayout>
#include <QBrush>
#include <QFont>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

// Input: the text, then (after NULs) the comment marker, keywords split at spaces, and whether
// case matters (a non-empty fourth part). Answers why the text was not coloured as the settings
// ask, or nothing when it was.
static QString highlight(const QByteArray& vInput)
{
    const QStringList parts
        = fuzzParts(reinterpret_cast<const uint8_t*>(vInput.constData()), size_t(vInput.size()), 4);
    const QStringList keywords = parts.at(2).split(' ', Qt::SkipEmptyParts);
    if (!parts.at(1).isEmpty())
        cSettings.setSyntaxComment(parts.at(1));
    if (!keywords.isEmpty())
        cSettings.setSyntaxKeywords(keywords);
    const bool caseSensitive = !parts.at(3).isEmpty();
    cSettings.setSyntaxCaseSensitive(caseSensitive);
    // The setters write the store; the highlighter reads what an apply brought over.
    emit cSettings.do_apply();
    if ((!parts.at(1).isEmpty() && cSettings.syntaxComment() != parts.at(1))
        || (!keywords.isEmpty() && cSettings.syntaxKeywords() != keywords)
        || cSettings.syntaxCaseSensitive() != caseSensitive)
        return "the comment marker and keywords did not reach the settings the highlighter reads";

    QTextDocument document;
    // Only a laid-out document reports its edits to a highlighter, as an editor's does.
    document.documentLayout();
    SyntaxHighlighter highlighter(&document);
    document.setPlainText(parts.at(0));
    bool coloured = false;
    bool keywordColoured = false;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
            coloured = true;
            keywordColoured = keywordColoured
                || (range.format.foreground() == QBrush(Qt::blue)
                    && range.format.fontWeight() == QFont::Bold);
        }
    if (parts.at(0).trimmed().isEmpty())
        return {};
    if (!coloured)
        return "no colours";
    const Qt::CaseSensitivity sensitivity = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (const QString& keyword : cSettings.syntaxKeywords())
        if (parts.at(0).contains(keyword + ':', sensitivity) && !keywordColoured)
            return "the keyword " + keyword + " was not coloured";
    return {};
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzInit(argc, argv);
    fuzzCheckSeeds(QUARN_FUZZ_SEEDS, highlight);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    highlight(fuzzBytes(data, size));
    return 0;
}
