#include "wtextfinder.h"
#include "ui_wtextfinder.h"

#include <QPalette>
#include <QShowEvent>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

WTextFinder::WTextFinder(QWidget* parent) : QWidget(parent), ui(new Ui::WTextFinder)
{
    ui->setupUi(this);
    connect(ui->leFind, &QLineEdit::textChanged, this, &WTextFinder::updateStatus);
}

WTextFinder::~WTextFinder()
{
    delete ui;
}

void WTextFinder::showEvent(QShowEvent* event)
{
    event->accept();
    ui->leFind->setFocus(Qt::OtherFocusReason);
    updateStatus();
}

void WTextFinder::on_leFind_textEdited(QString vSearch)
{
    if (!textEdit)
        return;
    // Every keystroke searches again from the top, so the first match is always the one selected.
    textEdit->moveCursor(QTextCursor::Start, QTextCursor::MoveAnchor);
    if (textEdit->find(vSearch))
        emit did_find(vSearch);
}

bool WTextFinder::findPrev()
{
    if (!textEdit->find(ui->leFind->text(), QTextDocument::FindBackward))
        return false;
    emit did_findPrev();
    return true;
}

bool WTextFinder::findNext()
{
    if (!textEdit->find(ui->leFind->text()))
        return false;
    emit did_findNext();
    return true;
}

void WTextFinder::on_tbFindPrev_clicked()
{
    if (textEdit)
        findPrev();
}

void WTextFinder::on_tbFindNext_clicked()
{
    if (textEdit)
        findNext();
}

void WTextFinder::replaceSelection(ReplacedCursor vCursor)
{
    QTextCursor cursor = textEdit->textCursor();
    if (!cursor.hasSelection())
        return;
    const int start = cursor.selectionStart();
    cursor.insertText(ui->leReplace->text());
    // The next search leaves the inserted text behind it in either direction; otherwise a
    // replacement that contains the search text would be found, and replaced, again and again.
    if (vCursor == ReplacedCursor::AtStart)
        cursor.setPosition(start);
    textEdit->setTextCursor(cursor);
}

void WTextFinder::on_tbReplacePrev_clicked()
{
    if (!textEdit)
        return;
    replaceSelection(ReplacedCursor::AtStart);
    findPrev();
}

void WTextFinder::on_tbReplaceNext_clicked()
{
    if (!textEdit)
        return;
    replaceSelection(ReplacedCursor::AtEnd);
    findNext();
}

void WTextFinder::on_toolButton_clicked()
{
    emit do_close(false);
}

void WTextFinder::on_tb_ReplaceAll_clicked()
{
    const QString search = ui->leFind->text();
    if (!textEdit || search.isEmpty())
        return;
    QTextDocument* document = textEdit->document();
    QTextCursor edit(document);
    int replaced = 0;
    // One edit block, so one Undo takes every replacement back.
    edit.beginEditBlock();
    for (QTextCursor found = document->find(search, 0); !found.isNull();
         found = document->find(search, found)) {
        // The next search starts behind the inserted text, so a replacement holding the
        // search text is not replaced again.
        found.insertText(ui->leReplace->text());
        ++replaced;
    }
    edit.endEditBlock();
    if (replaced > 0)
        showStatus(tr("%1 replaced").arg(replaced), false);
}

void WTextFinder::watchEditor()
{
    if (watchedEdit == textEdit)
        return;
    if (watchedEdit)
        disconnect(watchedEdit, nullptr, this, nullptr);
    watchedEdit = textEdit;
    countStale = true;
    if (!textEdit)
        return;
    connect(textEdit, &QTextEdit::textChanged, this, &WTextFinder::editorTextChanged);
    connect(textEdit, &QTextEdit::cursorPositionChanged, this, &WTextFinder::updateStatus);
}

void WTextFinder::editorTextChanged()
{
    countStale = true;
    updateStatus();
}

void WTextFinder::countMatches(const QString& vSearch)
{
    // The same plain, case-blind search as the editor's find, stepping past each match as
    // Find Next does, so the count is the number of times Find Next can stop.
    const QString text = textEdit->document()->toPlainText();
    matchStarts.clear();
    for (int at = text.indexOf(vSearch, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(vSearch, at + vSearch.size(), Qt::CaseInsensitive))
        matchStarts.append(at);
    countedSearch = vSearch;
    countStale = false;
}

void WTextFinder::updateStatus()
{
    // A hidden bar counts nothing; showing it brings the count up to date.
    if (!isVisible())
        return;
    watchEditor();
    const QString search = ui->leFind->text();
    if (!textEdit || search.isEmpty()) {
        showStatus(QString(), false);
        return;
    }
    if (countStale || search != countedSearch)
        countMatches(search);
    if (matchStarts.isEmpty()) {
        showStatus(tr("Not found"), true);
        return;
    }
    const QTextCursor cursor = textEdit->textCursor();
    const auto selected
        = std::lower_bound(matchStarts.cbegin(), matchStarts.cend(), cursor.selectionStart());
    const bool onMatch = selected != matchStarts.cend() && *selected == cursor.selectionStart()
        && cursor.selectionEnd() - cursor.selectionStart() == search.size();
    const int total = matchStarts.size();
    if (onMatch)
        showStatus(tr("%1 of %2").arg(selected - matchStarts.cbegin() + 1).arg(total), false);
    else
        showStatus(total == 1 ? tr("1 match") : tr("%1 matches").arg(total), false);
}

void WTextFinder::showStatus(const QString& vText, bool vNotFound)
{
    ui->lblFindStatus->setText(vText);
    QPalette colours;
    if (vNotFound) {
        colours = ui->leFind->palette();
        colours.setColor(QPalette::Base, QColor(255, 160, 160));
    }
    // An unset palette is the inherited one again.
    ui->leFind->setPalette(colours);
}
