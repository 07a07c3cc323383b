#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QCompleter;
class QModelIndex;
class QStringListModel;
class QTextEdit;

// Offers the command names of the keyword list in a popup while a command's name is typed
// (from its second letter on) and on Ctrl+Space; the chosen one goes in as a whole command,
// "NAME: ;", ready for its value.
class KeywordCompleter : public QObject
{
    Q_OBJECT

public:
    explicit KeywordCompleter(QTextEdit* vEditor);
    ~KeywordCompleter() override;

    QCompleter* completer() const { return popupCompleter; }

    // Words offered inside a command's value, such as the user's variable names: asked with
    // the position where the typed word starts, it answers the words that fit there, and none
    // outside a value. Without one, values get no popup.
    using ValueWords = std::function<QStringList(int vPosition)>;
    void setValueWords(ValueWords vProvider) { valueWords = std::move(vProvider); }

public slots:
    // Ctrl+Space: the names that begin with what stands before the cursor.
    void showCompletions();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void loadKeywords();
    void contentsChanged(int vPosition, int vRemoved, int vAdded);
    void followTyping();
    void insertCommand(const QString& vName);
    void insertWord(const QString& vWord);
    void takeChoice(const QString& vText);

private:
    QString typedPrefix() const;
    bool atCommandStart() const;
    bool showPopup(const QString& vPrefix);
    // Puts the value words for the cursor's place in the popup's list; false when there are none.
    bool offerValues(const QString& vPrefix);
    void offerCommands();
    void filterPopupFirst();

    QTextEdit* editor;
    QStringListModel* keywords;
    QCompleter* popupCompleter;
    QStringListModel* values;
    ValueWords valueWords;
    bool offeringValues = false;
    // Only what the user types opens the popup, never loading, undoing or replacing text.
    bool typing = false;
    enum class Pending { Nothing, Close, Narrow, Open };
    Pending pending = Pending::Nothing;
};
