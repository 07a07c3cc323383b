#include "keywordcompleter.h"

#include "csettings.h"
#include "settingsobjects.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStringListModel>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

namespace {

const int typedLettersBeforePopup = 2;

bool isNameChar(QChar vChar)
{
    return vChar.isLetterOrNumber() || vChar == QLatin1Char('_');
}

// A line's text without the comment that ends it, which is all of it on a comment line.
QString withoutComment(const QString& vText, const QString& vMarker)
{
    const int at = vMarker.trimmed().isEmpty() ? -1 : vText.indexOf(vMarker);
    return (at < 0 ? vText : vText.left(at)).trimmed();
}

} // namespace

KeywordCompleter::KeywordCompleter(QTextEdit* vEditor)
    : QObject(vEditor), editor(vEditor), keywords(new QStringListModel(this)),
      popupCompleter(new QCompleter(keywords, this)), values(new QStringListModel(this))
{
    popupCompleter->setWidget(editor);
    popupCompleter->setCompletionMode(QCompleter::PopupCompletion);
    popupCompleter->setCaseSensitivity(Qt::CaseInsensitive);
    popupCompleter->setModelSorting(QCompleter::CaseInsensitivelySortedModel);
    popupCompleter->setWrapAround(false);
    loadKeywords();

    // Installed after the completer's own filter, so this one sees the popup's keys first.
    popupCompleter->popup()->installEventFilter(this);
    editor->installEventFilter(this);
    connect(popupCompleter, QOverload<const QString&>::of(&QCompleter::activated), this,
        &KeywordCompleter::takeChoice);
    connect(editor->document(), &QTextDocument::contentsChange, this,
        &KeywordCompleter::contentsChanged);
    connect(&cSettings, &CSettings::did_apply, this, &KeywordCompleter::loadKeywords);

    auto* complete = new QAction(tr("Complete Command"), editor);
    complete->setShortcut(QKeySequence(tr("Ctrl+Space")));
    complete->setShortcutContext(Qt::WidgetShortcut);
    connect(complete, &QAction::triggered, this, &KeywordCompleter::showCompletions);
    editor->addAction(complete);
}

KeywordCompleter::~KeywordCompleter() = default;

void KeywordCompleter::loadKeywords()
{
    QStringList names = cSettings.syntaxKeywords();
    names.removeDuplicates();
    names.sort(Qt::CaseInsensitive);
    keywords->setStringList(names);
}

bool KeywordCompleter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyRelease) {
        typing = false;
    } else if (event->type() == QEvent::KeyPress) {
        typing = true;
        QAbstractItemView* popup = popupCompleter->popup();
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool choose = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab;
        // Left alone, the editor would take these keys first and break the line.
        if (watched == popup && choose && popup->currentIndex().isValid()) {
            popup->hide();
            takeChoice(popup->currentIndex().data().toString());
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

QString KeywordCompleter::typedPrefix() const
{
    const QTextCursor cursor = editor->textCursor();
    const QString text = cursor.block().text();
    const int end = cursor.positionInBlock();
    int start = end;
    while (start > 0 && isNameChar(text.at(start - 1)))
        --start;
    return text.mid(start, end - start);
}

bool KeywordCompleter::atCommandStart() const
{
    const QTextCursor cursor = editor->textCursor();
    const QString marker = cSettings.syntaxComment();
    const QString text = cursor.block().text();
    const int position = cursor.positionInBlock();
    if (position < text.size() && isNameChar(text.at(position)))
        return false; // inside a word rather than at its end
    const int wordStart = position - typedPrefix().size();
    const QString before = text.left(wordStart);
    if (!before.trimmed().isEmpty()) {
        if (withoutComment(before, marker) != before.trimmed())
            return false;
        return before.trimmed().endsWith(QLatin1Char(';'));
    }
    // A command begins where the one before it ended, whatever blank and comment lines lie
    // between; a value may run on over several lines.
    for (QTextBlock block = cursor.block().previous(); block.isValid(); block = block.previous()) {
        const QString code = withoutComment(block.text(), marker);
        if (!code.isEmpty())
            return code.endsWith(QLatin1Char(';'));
    }
    return true;
}

void KeywordCompleter::contentsChanged(int vPosition, int vRemoved, int vAdded)
{
    Q_UNUSED(vPosition)
    // Recolouring changes formats only and reports as many characters added as removed.
    if (vAdded == vRemoved)
        return;
    // The document is still in the middle of its change here: showing a window now could make
    // the editor paint a half-made layout, so the popup follows once the change is done.
    const bool scheduled = pending != Pending::Nothing;
    pending = !typing ? Pending::Close : vAdded > 0 ? Pending::Open : Pending::Narrow;
    if (!scheduled)
        QMetaObject::invokeMethod(this, &KeywordCompleter::followTyping, Qt::QueuedConnection);
}

void KeywordCompleter::followTyping()
{
    const Pending what = pending;
    pending = Pending::Nothing;
    QAbstractItemView* popup = popupCompleter->popup();
    if (what == Pending::Close) {
        popup->hide();
        return;
    }
    const QString prefix = typedPrefix();
    if (popup->isVisible()) {
        if (prefix.isEmpty() || !showPopup(prefix))
            popup->hide();
        return;
    }
    if (what != Pending::Open || prefix.isEmpty())
        return;
    if (atCommandStart()) {
        if (prefix.size() >= typedLettersBeforePopup) {
            offerCommands();
            showPopup(prefix);
        }
    } else if (offerValues(prefix)) {
        // The user's own names are few and known: one letter is enough.
        showPopup(prefix);
    }
}

void KeywordCompleter::offerCommands()
{
    offeringValues = false;
    if (popupCompleter->model() == keywords)
        return;
    popupCompleter->setModel(keywords);
    popupCompleter->setModelSorting(QCompleter::CaseInsensitivelySortedModel);
    filterPopupFirst();
}

// A new model makes the completer install its filter on the popup again, in front of ours.
void KeywordCompleter::filterPopupFirst()
{
    popupCompleter->popup()->removeEventFilter(this);
    popupCompleter->popup()->installEventFilter(this);
}

bool KeywordCompleter::offerValues(const QString& vPrefix)
{
    if (!valueWords)
        return false;
    const QTextCursor cursor = editor->textCursor();
    const QString before = cursor.block().text().left(cursor.positionInBlock() - vPrefix.size());
    if (withoutComment(before, cSettings.syntaxComment()) != before.trimmed())
        return false;
    const QStringList words = valueWords(cursor.position() - vPrefix.size());
    if (words.isEmpty())
        return false;
    offeringValues = true;
    values->setStringList(words);
    if (popupCompleter->model() != values) {
        popupCompleter->setModel(values);
        // In the order the file lists them, which is the order the user knows.
        popupCompleter->setModelSorting(QCompleter::UnsortedModel);
        filterPopupFirst();
    }
    return true;
}

bool KeywordCompleter::showPopup(const QString& vPrefix)
{
    popupCompleter->setCompletionPrefix(vPrefix);
    if (popupCompleter->completionCount() == 0)
        return false;
    QAbstractItemView* popup = popupCompleter->popup();
    // The cursor's rectangle is in viewport coordinates; the completer places it on the editor.
    QRect place = editor->cursorRect().translated(editor->viewport()->pos());
    place.setWidth(popup->sizeHintForColumn(0) + popup->verticalScrollBar()->sizeHint().width());
    popupCompleter->complete(place);
    popup->setCurrentIndex(popupCompleter->completionModel()->index(0, 0));
    return true;
}

void KeywordCompleter::showCompletions()
{
    const QString prefix = typedPrefix();
    if (atCommandStart() || !offerValues(prefix))
        offerCommands();
    showPopup(prefix);
}

void KeywordCompleter::takeChoice(const QString& vText)
{
    if (offeringValues)
        insertWord(vText);
    else
        insertCommand(vText);
}

void KeywordCompleter::insertWord(const QString& vWord)
{
    typing = false;
    QTextCursor cursor = editor->textCursor();
    const QString text = cursor.block().text();
    int start = cursor.positionInBlock();
    while (start > 0 && isNameChar(text.at(start - 1)))
        --start;
    int end = cursor.positionInBlock();
    while (end < text.size() && isNameChar(text.at(end)))
        ++end;
    cursor.beginEditBlock();
    cursor.setPosition(cursor.block().position() + start);
    cursor.setPosition(cursor.block().position() + end, QTextCursor::KeepAnchor);
    cursor.insertText(vWord);
    cursor.endEditBlock();
    editor->setTextCursor(cursor);
}

void KeywordCompleter::insertCommand(const QString& vName)
{
    typing = false;
    QTextCursor cursor = editor->textCursor();
    const QString text = cursor.block().text();
    int start = cursor.positionInBlock();
    while (start > 0 && isNameChar(text.at(start - 1)))
        --start;
    int end = cursor.positionInBlock();
    while (end < text.size() && isNameChar(text.at(end)))
        ++end;
    // A name typed in front of a colon that is already there only needs the name.
    const bool hasColon = text.midRef(end).trimmed().startsWith(QLatin1Char(':'));

    cursor.beginEditBlock();
    cursor.setPosition(cursor.block().position() + start);
    cursor.setPosition(cursor.block().position() + end, QTextCursor::KeepAnchor);
    if (hasColon) {
        cursor.insertText(vName);
    } else {
        cursor.insertText(vName + QStringLiteral(": ;"));
        cursor.movePosition(QTextCursor::PreviousCharacter);
    }
    cursor.endEditBlock();
    editor->setTextCursor(cursor);
}
