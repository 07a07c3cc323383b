/*
 * Tests that toggling comment markers changes the right lines, leaves a sensible selection and can
 * be undone in one step. Each row gives the text before and after with the selection written into
 * it as marks. MarkedText::load turns the first into a document and a cursor,
 * CommentToggler::toggle edits the document through that cursor, and MarkedText::show writes the
 * returned cursor back as marks for comparison. The marks are stripped again when plain text is
 * compared, so a row can't use "[", "]" or "|" as content.
 */
#include <QRegularExpression>
#include <QTest>
#include <QTextDocument>

#include "commenttoggler.h"

// The text with the selection written into it: "[" is the anchor, "]" the cursor's position; a
// lone "|" is a cursor without selection.
struct MarkedText
{
    // Takes the marks out of the text and sets the cursor where they stood. For a forward
    // selection such as "a[bc]d", "[" is found at 1 and removed, then "]" is found at 3, which is
    // already its place in the clean text "abcd".
    static QTextCursor load(QTextDocument& vDocument, QString vMarked)
    {
        const int bar = vMarked.indexOf('|');
        int anchor = bar >= 0 ? bar : vMarked.indexOf('[');
        vMarked.remove(anchor, 1);
        int position = bar >= 0 ? anchor : vMarked.indexOf(']');
        if (bar < 0)
            vMarked.remove(position, 1);
        // setPlainText also clears the undo history, so a later undo can take back nothing but
        // toggles.
        vDocument.setPlainText(vMarked);
        QTextCursor cursor(&vDocument);
        cursor.setPosition(anchor);
        // KeepAnchor leaves the anchor where the call before put it; without it the selection
        // would collapse.
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        return cursor;
    }

    static QString show(const QTextCursor& vCursor)
    {
        QString text = vCursor.document()->toPlainText();
        if (!vCursor.hasSelection())
            return text.insert(vCursor.position(), '|');
        // The later mark goes in first, because inserting the earlier one would shift the later
        // position by one.
        text.insert(qMax(vCursor.anchor(), vCursor.position()),
            vCursor.anchor() > vCursor.position() ? '[' : ']');
        text.insert(qMin(vCursor.anchor(), vCursor.position()),
            vCursor.anchor() > vCursor.position() ? ']' : '[');
        return text;
    }
};

class TestCommentToggler : public QObject
{
    Q_OBJECT

private slots:
    void toggle_data();
    void toggle();
    void noMarkerChangesNothing();
};

void TestCommentToggler::toggle_data()
{
    QTest::addColumn<QString>("marker");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("roundTrip"); // toggling again gives the text back

    // The cursor keeps its place in the text, before the 5, although two characters were inserted
    // ahead of it.
    QTest::newRow("cursor line only") << "#"
                                      << "DATA: a.dat;\nNIMPS: |5;"
                                      << "DATA: a.dat;\n# NIMPS: |5;" << true;
    QTest::newRow("selected lines, selection grows to whole lines")
        << "#"
        << "DATA: a.dat;\nNI[MPS: 5;\nSE]ED: 1;\nBURN: 2;"
        << "DATA: a.dat;\n[# NIMPS: 5;\n# SEED: 1;]\nBURN: 2;" << true;
    QTest::newRow("selection ending at a line start leaves that line")
        << "#"
        << "[DATA: a.dat;\n]NIMPS: 5;"
        << "[# DATA: a.dat;]\nNIMPS: 5;" << true;
    // The selection comes back forward, with the anchor at the start and the cursor at the end.
    QTest::newRow("backward selection") << "#"
                                        << "DATA: a.dat;\nNIMPS]: 5;\nSEED: [1;"
                                        << "DATA: a.dat;\n[# NIMPS: 5;\n# SEED: 1;]" << true;
    // No round trip: "#NIMPS" had no blank after its marker, and commenting again would add one.
    QTest::newRow("all commented: uncommented, with or without the blank")
        << "#"
        << "[# DATA: a.dat;\n#NIMPS: 5;]"
        << "[DATA: a.dat;\nNIMPS: 5;]" << false;
    QTest::newRow("indented comment keeps its indent") << "#"
                                                       << "  # DATA: a.dat;|"
                                                       << "  DATA: a.dat;|" << false;
    // One line without a marker is enough to comment them all. The line already commented gets a
    // second marker, so toggling back removes one from each and restores the mix.
    QTest::newRow("mixed lines are all commented") << "#"
                                                   << "[# DATA: a.dat;\nNIMPS: 5;]"
                                                   << "[# # DATA: a.dat;\n# NIMPS: 5;]" << true;
    QTest::newRow("blank lines between stay blank")
        << "#"
        << "[DATA: a.dat;\n\n  \nNIMPS: 5;]"
        << "[# DATA: a.dat;\n\n  \n# NIMPS: 5;]" << true;
    // Blank lines are skipped between others, but a lone empty line does get the marker, with the
    // cursor placed after it.
    QTest::newRow("empty line starts a comment") << "#"
                                                 << "DATA: a.dat;\n|"
                                                 << "DATA: a.dat;\n# |" << true;
    QTest::newRow("marker of two characters") << "//"
                                              << "[DATA: a.dat;\nNIMPS: 5;]"
                                              << "[// DATA: a.dat;\n// NIMPS: 5;]" << true;
    // "+" and "**" have a meaning in regular expressions, so these rows fail if the marker is not
    // matched literally.
    QTest::newRow("marker that is a pattern character") << "+"
                                                        << "[DATA: a.dat;\nNIMPS: 5;]"
                                                        << "[+ DATA: a.dat;\n+ NIMPS: 5;]" << true;
    QTest::newRow("pattern characters uncommented") << "**"
                                                    << "[** DATA: a.dat;\n**NIMPS: 5;]"
                                                    << "[DATA: a.dat;\nNIMPS: 5;]" << false;
    QTest::newRow("a line holding only the marker") << "#"
                                                    << "#|"
                                                    << "|" << false;
}

void TestCommentToggler::toggle()
{
    QFETCH(QString, marker);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(bool, roundTrip);

    QTextDocument document;
    const QTextCursor start = MarkedText::load(document, before);
    const QString original = document.toPlainText();

    const QTextCursor toggled = CommentToggler::toggle(start, marker);
    QCOMPARE(MarkedText::show(toggled), after);
    if (roundTrip) {
        CommentToggler::toggle(toggled, marker);
        QCOMPARE(document.toPlainText(), original);
        // Takes back the second toggle alone, so the text should again be the commented one. Had
        // both toggles merged into one undo step, the next comparison would fail.
        document.undo();
    }
    QCOMPARE(document.toPlainText(), after.remove(QRegularExpression("[\\[\\]|]")));
    // However many lines it touched, one Undo takes the toggle back.
    document.undo();
    QCOMPARE(document.toPlainText(), original);
}

void TestCommentToggler::noMarkerChangesNothing()
{
    QTextDocument document;
    const QTextCursor cursor = MarkedText::load(document, "[DATA: a.dat;]");
    // A marker made of blanks counts as no marker. The undo check also catches an edit that puts
    // the same text back.
    CommentToggler::toggle(cursor, "  ");
    QCOMPARE(document.toPlainText(), QString("DATA: a.dat;"));
    QVERIFY(!document.isUndoAvailable());
}

QTEST_MAIN(TestCommentToggler)
#include "tst_commenttoggler.moc"
