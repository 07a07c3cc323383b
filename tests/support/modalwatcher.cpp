/*
 * A repeating timer looks for the active modal widget and answers it from the queue, recording
 * what it showed. This works while the code under test is blocked in a dialog, because the
 * dialog's own event loop keeps the timer firing. Tests therefore queue their answers before
 * triggering the dialog and read the records afterwards. A modal that finds the queue empty is
 * given a grace period before it is dismissed.
 */
#include "modalwatcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>

ModalWatcher::ModalWatcher()
{
    timer.setInterval(10);
    connect(&timer, &QTimer::timeout, this, &ModalWatcher::poll);
    timer.start();
}

ModalWatcher::~ModalWatcher() = default;

void ModalWatcher::answerMessageBox(QMessageBox::StandardButton vButton)
{
    answers.enqueue({false, vButton, QString()});
}

void ModalWatcher::answerFileDialog(const QString& vPath)
{
    answers.enqueue({true, QMessageBox::NoButton, vPath});
}

static QStringList buttonTexts(const QMessageBox* vBox)
{
    QStringList texts;
    for (const QAbstractButton* button : vBox->buttons())
        texts << button->text();
    return texts;
}

// Handles at most one modal per tick. An answer queued while a modal is still waiting is used on
// the next tick.
void ModalWatcher::poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal->property("quarnAnswered").toBool())
        return;
    // Progress comes and goes with the work it stands for; a test that cares answers it itself.
    if (qobject_cast<QProgressDialog*>(modal))
        return;
    if (answers.isEmpty()) {
        // The first poll only notes the modal. The next fifty count up to 50 and the one after
        // rejects it, so at 10 ms a tick it has about half a second. The QPointer turns null when
        // its widget dies, so a new modal at the same address starts a fresh count.
        if (modal != waiting) {
            waiting = modal;
            waitingPolls = 0;
        } else if (++waitingPolls > 50) {
            rejectUnexpected(modal);
        }
        return;
    }
    // Marked before it is answered, because the modal can still be active on a later tick and
    // would then use up the answer meant for the next one.
    modal->setProperty("quarnAnswered", true);
    const Answer answer = answers.dequeue();

    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        QAbstractButton* defaultButton = box->defaultButton();
        // Recorded before the click, while the box is sure to exist; the code under test may
        // destroy it once it closes.
        seenModals.append({"QMessageBox", box->windowTitle(), box->text(), box->standardButtons(),
            box->icon(), QString(),
            defaultButton ? box->standardButton(defaultButton) : QMessageBox::NoButton, QString(),
            QStringList(), buttonTexts(box)});
        // A box without the requested button is rejected, so the test goes on and can see the
        // offered buttons in the record.
        QAbstractButton* button = box->button(answer.button);
        if (button)
            button->click();
        else
            box->reject();
        return;
    }
    if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
        auto* nameEdit = dialog->findChild<QLineEdit*>("fileNameEdit");
        seenModals.append({"QFileDialog", dialog->windowTitle(), QString(), QMessageBox::NoButton,
            QMessageBox::NoIcon, dialog->directory().absolutePath(), QMessageBox::NoButton,
            nameEdit ? nameEdit->text() : QString(), dialog->nameFilters(), QStringList()});
        if (answer.path.isEmpty()) {
            dialog->reject();
        } else {
            // Typing the full path is what a user would do; it also works for a file to be made.
            dialog->selectFile(answer.path);
            if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit"))
                edit->setText(answer.path);
            static_cast<QDialog*>(dialog)->accept(); // QFileDialog hides its override
        }
        return;
    }
    // Any other modal also uses up a queued answer, but it is only closed and recorded under its
    // class name.
    seenModals.append({modal->metaObject()->className(), modal->windowTitle(), QString(),
        QMessageBox::NoButton, QMessageBox::NoIcon, QString(), QMessageBox::NoButton, QString(),
        QStringList(), QStringList()});
    modal->close();
}

void ModalWatcher::rejectUnexpected(QWidget* vModal)
{
    vModal->setProperty("quarnAnswered", true);
    const auto* box = qobject_cast<QMessageBox*>(vModal);
    // This kind keeps the text out of boxTexts, which collects only "QMessageBox" records.
    seenModals.append({"unexpected", vModal->windowTitle(), box ? box->text() : QString(),
        box ? box->standardButtons() : QMessageBox::NoButton,
        box ? box->icon() : QMessageBox::NoIcon, QString(), QMessageBox::NoButton, QString(),
        QStringList(), box ? buttonTexts(box) : QStringList()});
    if (auto* dialog = qobject_cast<QDialog*>(vModal))
        dialog->reject();
    else
        vModal->close();
}

QWidgetList visibleTopLevels()
{
    QWidgetList visible;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible())
            visible << widget;
    return visible;
}

QStringList ModalWatcher::boxTexts(int vFrom) const
{
    QStringList texts;
    // vFrom counts modals of every kind: after a file dialog and boxes A and B, 1 gives both texts
    // and 2 gives only B. Past the end the list is empty.
    for (const Seen& seen : seenModals.mid(vFrom))
        if (seen.kind == "QMessageBox")
            texts << seen.text;
    return texts;
}
