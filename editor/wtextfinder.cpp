#include "wtextfinder.h"
#include "ui_wtextfinder.h"

#include <QShowEvent>
#include <QTextCursor>
#include <QTextDocument>

WTextFinder::WTextFinder(QWidget* parent) : QWidget(parent), ui(new Ui::WTextFinder)
{
    ui->setupUi(this);
}

WTextFinder::~WTextFinder()
{
    delete ui;
}

void WTextFinder::showEvent(QShowEvent* event)
{
    event->accept();
    ui->leFind->setFocus(Qt::OtherFocusReason);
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
