#include "commenttoggler.h"

#include <QTextBlock>
#include <QTextDocument>

namespace {

int indentOf(const QString& vText)
{
    int i = 0;
    while (i < vText.size() && vText.at(i).isSpace())
        ++i;
    return i;
}

bool isBlank(const QTextBlock& vBlock)
{
    return indentOf(vBlock.text()) == vBlock.text().size();
}

bool startsWithMarker(const QTextBlock& vBlock, const QString& vMarker)
{
    const QString text = vBlock.text();
    return text.midRef(indentOf(text)).startsWith(vMarker);
}

} // namespace

QTextCursor CommentToggler::toggle(const QTextCursor& vCursor, const QString& vMarker)
{
    QTextDocument* document = vCursor.document();
    if (!document || vMarker.trimmed().isEmpty())
        return vCursor;

    const QTextBlock first = document->findBlock(vCursor.selectionStart());
    QTextBlock last = document->findBlock(vCursor.selectionEnd());
    // A selection that ends at the very start of a line does not take that line along, as
    // selecting whole lines with the keyboard always ends there.
    if (vCursor.hasSelection() && last != first && vCursor.selectionEnd() == last.position())
        last = last.previous();
    const QTextBlock end = last.next();

    bool anyText = false;
    bool allCommented = true;
    for (QTextBlock block = first; block != end; block = block.next()) {
        if (isBlank(block))
            continue;
        anyText = true;
        allCommented = allCommented && startsWithMarker(block, vMarker);
    }
    const bool uncomment = anyText && allCommented;

    QTextCursor edit(document);
    edit.beginEditBlock();
    for (QTextBlock block = first; block != end; block = block.next()) {
        // Blank lines stay blank, unless nothing but blank lines was chosen: then the user is
        // starting a comment.
        if (anyText && isBlank(block))
            continue;
        if (uncomment) {
            const QString text = block.text();
            const int at = indentOf(text);
            int length = vMarker.size();
            if (text.midRef(at + length, 1) == QLatin1String(" "))
                ++length;
            edit.setPosition(block.position() + at);
            edit.setPosition(block.position() + at + length, QTextCursor::KeepAnchor);
            edit.removeSelectedText();
        } else {
            // The tool only takes a line as a comment when the marker opens it.
            edit.setPosition(block.position());
            edit.insertText(vMarker + QLatin1Char(' '));
        }
    }
    edit.endEditBlock();

    if (!vCursor.hasSelection())
        return vCursor;
    QTextCursor shown(document);
    shown.setPosition(first.position());
    shown.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
    return shown;
}
