#pragma once

#include <QObject>
#include <QString>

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

private:
    QString typedPrefix() const;
    bool atCommandStart() const;
    bool showPopup(const QString& vPrefix);

    QTextEdit* editor;
    QStringListModel* keywords;
    QCompleter* popupCompleter;
    // Only what the user types opens the popup, never loading, undoing or replacing text.
    bool typing = false;
    enum class Pending { Nothing, Close, Narrow, Open };
    Pending pending = Pending::Nothing;
};
