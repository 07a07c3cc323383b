// The highlighter over any text, with the keywords and comment marker the settings hold.
#include "csettings.h"
#include "fuzzsupport.h"
#include "processobjects.h"
#include "syntaxhighlighter.h"

#include <QTextDocument>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzInit(argc, argv);
    return 0;
}

// Input: the text, then (after NULs) the comment marker, keywords split at spaces, and whether
// case matters (a non-empty fourth part).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QStringList parts = fuzzParts(data, size, 4);
    if (!parts.at(1).isEmpty())
        cSettings.setSyntaxComment(parts.at(1));
    if (!parts.at(2).isEmpty())
        cSettings.setSyntaxKeywords(parts.at(2).split(' ', Qt::SkipEmptyParts));
    cSettings.setSyntaxCaseSensitive(!parts.at(3).isEmpty());
    QTextDocument document;
    SyntaxHighlighter highlighter(&document);
    document.setPlainText(parts.at(0));
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        block.layout()->formats();
    return 0;
}
