#include "wsyntaxeditor.h"

#include "csettings.h"
#include "processobjects.h"
#include "syntaxhighlighter.h"

WSyntaxEditor::WSyntaxEditor(QWidget* parent) : QTextEdit(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("WSyntaxEditor"));
    resize(400, 300);
    // Fixed colours keep a selection readable on the highlighter's colours in any desktop theme.
    setStyleSheet(QStringLiteral("selection-background-color: darkblue;\n"
                                 "selection-color: white;\n"));
    setWindowTitle(tr("Syntax Editor"));
    setFont(cSettings.syntaxEditorFont());

    // The highlighter connects first, so on an apply the text is recoloured before the font
    // changes.
    highlighter = new SyntaxHighlighter(document());
    connect(&cSettings, &CSettings::did_apply, this, &WSyntaxEditor::applySettings);
}

WSyntaxEditor::~WSyntaxEditor() = default;

void WSyntaxEditor::applySettings()
{
    // Also undoes any zooming: the configured size comes back.
    setFont(cSettings.syntaxEditorFont());
}
