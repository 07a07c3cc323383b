#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QStringList>
#include <QTimer>

// Answers the modal message boxes and file dialogs that the code under test is about to show,
// and records what each box said, so a test can check the caption, text and buttons. A modal
// that nobody queued an answer for is recorded as "unexpected" and rejected after a moment,
// so a test fails instead of hanging.
class ModalWatcher : public QObject
{
    Q_OBJECT

public:
    struct Seen
    {
        QString kind; // "QMessageBox" or "QFileDialog"; "unexpected" for one nobody answered
        QString caption;
        QString text;
        QMessageBox::StandardButtons buttons;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString directory; // where a file dialog started
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        QString fileName; // the name a file dialog offered at its start
        QStringList filters; // what a file dialog offered to show
        QStringList buttonTexts; // a message box's buttons as the user reads them, in its order
    };

    ModalWatcher();
    ~ModalWatcher() override;

    // Queue the answer to the next message box: the button to press.
    void answerMessageBox(QMessageBox::StandardButton vButton);
    // Queue the answer to the next file dialog: the path to choose, or "" to cancel.
    void answerFileDialog(const QString& vPath);

    const QList<Seen>& seen() const { return seenModals; }
    // The texts of the message boxes seen from the vFrom-th modal on.
    QStringList boxTexts(int vFrom = 0) const;
    int pending() const { return answers.size(); }

private:
    struct Answer
    {
        bool fileDialog;
        QMessageBox::StandardButton button;
        QString path;
    };

    void poll();

    void rejectUnexpected(QWidget* vModal);

    QQueue<Answer> answers;
    QPointer<QWidget> waiting; // a modal with no answer queued
    int waitingPolls = 0;
    QList<Seen> seenModals;
    QTimer timer;
};

// The visible top-level widgets: a test leaves none behind.
QWidgetList visibleTopLevels();
