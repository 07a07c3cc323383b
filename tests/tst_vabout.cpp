/*
 * Opens the VAbout dialog and checks its texts, that it is modal, and the ways to close it. Child
 * widgets are looked up by object name, so renaming one in the dialog breaks these tests. Where
 * exec() is used, the action is queued on a timer beforehand, because exec() returns only after
 * the dialog has closed.
 */
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "fixtures.h"
#include "modalwatcher.h"
#include "tooldownload.h"
#include "toplevels.h"
#include "vabout.h"

class TestVAbout : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void contents();
    void modalOverTheMainWindow();
    void closes_data();
    void closes();
};

void TestVAbout::cleanup()
{
    // Runs after each test function, so a window left open is reported with the test that left it.
    verifyNoTopLevels();
}

void TestVAbout::contents()
{
    VAbout about;
    QCOMPARE(about.objectName(), QString("UAbout"));
    QCOMPARE(about.windowTitle(), QString("About"));
    QVERIFY(about.isModal());

    auto* logo = about.findChild<QLabel*>("lblLogo");
    QVERIFY(!logo->pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(logo->minimumSize(), QSize(125, 125));
    QCOMPARE(logo->maximumSize(), QSize(125, 125));

    // The program's own version line, not the tool's.
    QCOMPARE(about.findChild<QLabel*>("lbl_Version")->text(), QString("Quarn GUI Version 0.7.1"));

    auto* text = about.findChild<QLabel*>("lbl_About");
    QVERIFY(text->openExternalLinks());
    QVERIFY(text->wordWrap());
    // A remaining "%1" would mean that the placeholder for the link was never filled in.
    QVERIFY(!text->text().contains("%1"));
    QVERIFY(text->text().startsWith("This application is a Graphical User Interface"));
    QVERIFY(text->text().contains("Available at " + ToolDownload::link() + ".<br>"));

    auto* log = about.findChild<QPlainTextEdit*>("pt_ChangeLog");
    QVERIFY(log->isReadOnly());
    QCOMPARE(log->lineWrapMode(), QPlainTextEdit::NoWrap);
    const QString expected
        = QString::fromLatin1(readBytes(":/strings/sChangeLog")).replace("\r\n", "\n");
    QCOMPARE(log->toPlainText(), expected);
    QVERIFY(log->toPlainText().startsWith("Version 0.7.1\n"));
}

void TestVAbout::modalOverTheMainWindow()
{
    QWidget main;
    main.show();
    ModalWatcher watcher;
    watcher.answerMessageBox(QMessageBox::Ok); // closes whatever modal comes up
    VAbout about;
    QTimer::singleShot(0, &about, [&about] {
        // While it runs, it is the window that takes input.
        QCOMPARE(QApplication::activeModalWidget(), &about);
    });
    about.exec();
    // Exactly one modal window was seen, so opening the dialog brings up no message box besides
    // it.
    QCOMPARE(watcher.seen().size(), 1);
    QCOMPARE(watcher.seen().first().caption, QString("About"));
    main.close();
}

void TestVAbout::closes_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Close button") << false;
    QTest::newRow("Escape") << true;
}

void TestVAbout::closes()
{
    QFETCH(bool, escape);
    VAbout about;
    QPushButton* close
        = about.findChild<QDialogButtonBox*>("bb_Close")->button(QDialogButtonBox::Close);
    QVERIFY(close);
    QTimer::singleShot(0, &about, [&] {
        if (escape)
            QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape);
        else
            close->click();
    });
    // The button and the Escape key must give the same result, so a caller cannot tell them apart.
    QCOMPARE(about.exec(), int(QDialog::Rejected));
    QVERIFY(!about.isVisible());
}

QTEST_MAIN(TestVAbout)
#include "tst_vabout.moc"
