#pragma once

#include <QPointer>
#include <QTextEdit>
#include <QVector>
#include <QWidget>

namespace Ui {
class WTextFinder;
}

// The one-line find-and-replace bar that searches and replaces in its owner's text edit, and
// tells how many matches there are and which one is selected.
class WTextFinder : public QWidget
{
    Q_OBJECT

public:
    explicit WTextFinder(QWidget* parent = nullptr);
    ~WTextFinder() override;

    // Set by the owner before the bar is first shown; not owned. Guarded, so an editor that goes
    // first leaves the bar inert instead of dangling.
    QPointer<QTextEdit> textEdit;

signals:
    void did_find(QString vSearch);
    void did_findPrev();
    void did_findNext();
    void do_close(bool vDo);

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void on_leFind_textEdited(QString vSearch);
    void on_tbFindPrev_clicked();
    void on_tbFindNext_clicked();
    void on_tbReplacePrev_clicked();
    void on_tbReplaceNext_clicked();
    void on_toolButton_clicked();
    void on_tb_ReplaceAll_clicked();
    void updateStatus();
    void editorTextChanged();

private:
    enum class ReplacedCursor { AtStart, AtEnd };

    bool findPrev();
    bool findNext();
    void replaceSelection(ReplacedCursor vCursor);
    void watchEditor();
    void countMatches(const QString& vSearch);
    void showStatus(const QString& vText, bool vNotFound);

    Ui::WTextFinder* ui;

    // Where each match of the counted search begins; counted again only when the search or
    // the text changes, not when the cursor moves.
    QPointer<QTextEdit> watchedEdit;
    QVector<int> matchStarts;
    QString countedSearch;
    bool countStale = true;
};
