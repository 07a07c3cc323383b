#pragma once

#include <QString>
#include <QTextCursor>

// Comments or uncomments the lines a cursor touches with the comment marker, as one undo step.
class CommentToggler
{
public:
    // Every touched line that holds text already starts with the marker: the markers go.
    // Otherwise each line gets the marker and a blank at its very start. Returns the cursor the
    // editor should show: the touched lines selected when there was a selection.
    static QTextCursor toggle(const QTextCursor& vCursor, const QString& vMarker);
};
