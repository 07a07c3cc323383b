// Renders a Markdown file to a paginated PDF, so the user manual is built from text at build time.
// Usage: quarn-manual-pdf <input.md> <output.pdf> [title]

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>

#include <cstdio>

namespace {

// Markdown code takes the platform's fixed font, which a display-less build does not have; the
// manual's code is set in a real monospace font instead, and its pictures fit the page.
void polish(QTextDocument* vDocument, qreal vPageWidth)
{
    const QString fixedFamily = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    for (QTextBlock block = vDocument->begin(); block.isValid(); block = block.next()) {
        const bool codeBlock = block.blockFormat().hasProperty(QTextFormat::BlockCodeLanguage);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            QTextCharFormat change;
            if (format.isImageFormat()) {
                const QImage image = vDocument
                                         ->resource(QTextDocument::ImageResource,
                                             QUrl(format.toImageFormat().name()))
                                         .value<QImage>();
                const qreal width = qMin<qreal>(image.width(), vPageWidth);
                QTextImageFormat fitted;
                fitted.setWidth(width);
                fitted.setHeight(image.height() * width / qMax(1, image.width()));
                change = fitted;
            } else if (codeBlock || format.fontFamily() == fixedFamily) {
                change.setFontFamily("DejaVu Sans Mono");
            } else {
                continue;
            }
            QTextCursor cursor(vDocument);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.mergeCharFormat(change);
        }
    }
}

// The document is laid out in pages of this size (96 units per inch) and printed page by page,
// so what is measured here is exactly what is printed.
struct Pages
{
    QSizeF size; // of the text area of one page
    int of(qreal vY) const { return int(vY / size.height()); }
};

QRectF rowRect(QTextDocument* vDocument, QTextTable* vTable, int vRow)
{
    QRectF rect;
    for (int column = 0; column < vTable->columns(); ++column) {
        const QTextTableCell cell = vTable->cellAt(vRow, column);
        for (QTextBlock block = vDocument->findBlock(cell.firstPosition());
             block.isValid() && block.position() <= cell.lastPosition(); block = block.next())
            rect |= vDocument->documentLayout()->blockBoundingRect(block);
    }
    return rect;
}

// Marks where a table was split; the paragraph becomes an invisible page break.
const QString pageBreakMarker = QStringLiteral("quarn-manual-page-break");

QList<QTextTable*> tables(QTextDocument* vDocument)
{
    QList<QTextTable*> found;
    for (QTextBlock block = vDocument->begin(); block.isValid(); block = block.next()) {
        auto* table = qobject_cast<QTextTable*>(QTextCursor(block).currentFrame());
        if (table && block.position() == table->firstPosition())
            found << table;
    }
    return found;
}

// The first table row that runs over a page break, as the index of its table and its row.
bool crossingRow(QTextDocument* vDocument, const Pages& vPages, int* vTable, int* vRow)
{
    const QList<QTextTable*> all = tables(vDocument);
    for (int t = 0; t < all.size(); ++t) {
        for (int row = 0; row < all.at(t)->rows(); ++row) {
            const QRectF rect = rowRect(vDocument, all.at(t), row);
            if (vPages.of(rect.top()) != vPages.of(rect.bottom() - 1)
                && rect.height() < vPages.size.height()) {
                *vTable = t;
                *vRow = row;
                return true;
            }
        }
    }
    return false;
}

// Splits the Markdown's table number vTable before its row vRow: the rest of it starts a new page,
// under a copy of the header row.
QString splitTable(const QString& vMarkdown, int vTable, int vRow)
{
    QStringList lines = vMarkdown.split('\n');
    int table = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (!lines.at(i).startsWith('|') || (i > 0 && lines.at(i - 1).startsWith('|')))
            continue;
        if (++table != vTable)
            continue;
        // Row 0 is the header; the line after it is the separator, not a row.
        if (vRow == 0) {
            lines.insert(i, "");
            lines.insert(i, pageBreakMarker);
            lines.insert(i, "");
        } else {
            const int at = i + vRow + 1;
            lines.insert(at, lines.at(i + 1));
            lines.insert(at, lines.at(i));
            lines.insert(at, "");
            lines.insert(at, pageBreakMarker);
            lines.insert(at, "");
        }
        break;
    }
    return lines.join('\n');
}

void applyPageBreaks(QTextDocument* vDocument)
{
    for (QTextBlock block = vDocument->begin(); block.isValid(); block = block.next()) {
        if (block.text() != pageBreakMarker)
            continue;
        QTextCursor cursor(block);
        cursor.select(QTextCursor::BlockUnderCursor);
        cursor.movePosition(QTextCursor::StartOfBlock);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        QTextBlockFormat format;
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        format.setTopMargin(0);
        format.setBottomMargin(0);
        format.setLineHeight(0, QTextBlockFormat::FixedHeight);
        cursor.setBlockFormat(format);
    }
}

struct Heading
{
    int level;
    QString text;
    QTextBlock block;
};

QList<Heading> headings(QTextDocument* vDocument)
{
    QList<Heading> found;
    for (QTextBlock block = vDocument->begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        if (level == 2 || level == 3)
            found << Heading {level, block.text(), block};
    }
    return found;
}

struct Contents
{
    QList<Heading> entries;
    QList<QTextBlock> lines; // one per entry, ending in its page number
};

// A table of contents after the title: every chapter and section, the chapters starting on a
// page of their own after it. The page numbers are placeholders until numberContents().
Contents addContents(QTextDocument* vDocument, const Pages& vPages)
{
    Contents contents;
    const QList<Heading> entries = headings(vDocument);
    contents.entries = entries;
    if (entries.isEmpty())
        return contents;
    QTextCursor cursor(entries.first().block);
    QTextBlockFormat title = entries.first().block.blockFormat();
    title.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
    QTextCharFormat titleText = entries.first().block.charFormat();
    cursor.movePosition(QTextCursor::PreviousBlock);
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.insertBlock(title, titleText);
    cursor.insertText("Contents", titleText);

    for (const Heading& entry : entries) {
        QTextBlockFormat line;
        line.setIndent(entry.level - 2);
        // Tab positions count from the indented start of the line.
        const qreal right = vPages.size.width() * 0.95 - line.indent() * vDocument->indentWidth();
        line.setTabPositions({QTextOption::Tab(right, QTextOption::RightTab)});
        QTextCharFormat text;
        text.setFontWeight(entry.level == 2 ? QFont::Bold : QFont::Normal);
        cursor.movePosition(QTextCursor::EndOfBlock);
        cursor.insertBlock(line, text);
        cursor.insertText(entry.text + "\t000");
        contents.lines << cursor.block();
    }
    QTextBlockFormat breakBefore;
    breakBefore.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    QTextCursor(entries.first().block).mergeBlockFormat(breakBefore);
    return contents;
}

// The numbers take the same room as the placeholders, so the pages stay where they are.
void numberContents(QTextDocument* vDocument, const Pages& vPages, const Contents& vContents)
{
    for (int i = 0; i < vContents.entries.size(); ++i) {
        const QRectF where
            = vDocument->documentLayout()->blockBoundingRect(vContents.entries.at(i).block);
        QTextCursor number(vContents.lines.at(i));
        number.movePosition(QTextCursor::EndOfBlock);
        number.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor, 3);
        number.insertText(QString::number(vPages.of(where.top()) + 1));
    }
}

void print(QTextDocument* vDocument, const Pages& vPages, QPdfWriter* vWriter)
{
    QPainter painter(vWriter);
    const qreal scale = vWriter->logicalDpiY() / 96.0;
    const int pageCount = vDocument->pageCount();
    for (int page = 0; page < pageCount; ++page) {
        if (page > 0)
            vWriter->newPage();
        painter.save();
        painter.scale(scale, scale);
        const QRectF area(
            0, page * vPages.size.height(), vPages.size.width(), vPages.size.height());
        painter.translate(0, -area.top());
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = area;
        painter.setClipRect(area);
        vDocument->documentLayout()->draw(&painter, context);
        painter.restore();
        // The page number sits in the bottom margin.
        painter.save();
        painter.scale(scale, scale);
        // In the scaled painter's units, 96 to the inch, like the text above it.
        QFont font = vDocument->defaultFont();
        font.setPixelSize(qRound(font.pointSizeF() * 0.85 * 96 / 72));
        painter.setFont(font);
        painter.drawText(QRectF(0, vPages.size.height() + 10, vPages.size.width(), 30),
            Qt::AlignRight | Qt::AlignTop, QString::number(page + 1));
        painter.restore();
    }
}

bool layOut(QTextDocument* vDocument, const QString& vMarkdown, const QDir& vFolder,
    const Pages& vPages, Contents* vContents)
{
    QFont font("DejaVu Sans");
    font.setPointSizeF(10.5);
    vDocument->setDefaultFont(font);
    vDocument->setDefaultStyleSheet("h1 { color: #1d4e89; } h2 { color: #1d4e89; } "
                                    "code { font-family: 'DejaVu Sans Mono'; }");
    vDocument->setMarkdown(vMarkdown);
    // Pictures are named relative to the Markdown file. Setting the text clears the document's
    // resources, so they are handed over afterwards.
    const QRegularExpression picture("!\\[[^\\]]*\\]\\(([^)]+)\\)");
    for (auto it = picture.globalMatch(vMarkdown); it.hasNext();) {
        const QString name = it.next().captured(1);
        const QImage image(vFolder.filePath(name));
        if (image.isNull()) {
            std::fprintf(stderr, "cannot read picture %s\n", qPrintable(name));
            return false;
        }
        vDocument->addResource(QTextDocument::ImageResource, QUrl(name), image);
    }
    polish(vDocument, vPages.size.width() * 0.95);
    applyPageBreaks(vDocument);
    // A table that goes on over a page break shows its header again.
    for (QTextTable* table : tables(vDocument)) {
        QTextTableFormat format = table->format();
        format.setHeaderRowCount(1);
        table->setFormat(format);
    }
    QTextFrameFormat root = vDocument->rootFrame()->frameFormat();
    root.setMargin(0);
    vDocument->rootFrame()->setFrameFormat(root);
    vDocument->setPageSize(vPages.size);
    *vContents = addContents(vDocument, vPages);
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    // Building needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: quarn-manual-pdf <input.md> <output.pdf> [title]\n");
        return 2;
    }
    QFile source(args.at(1));
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args.at(1)));
        return 1;
    }

    QPdfWriter writer(args.at(2));
    writer.setTitle(args.size() > 3 ? args.at(3) : QFileInfo(source).baseName());
    writer.setCreator("Quarn GUI");
    writer.setResolution(300);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
        QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter));
    // Laid out at 96 units per inch, whatever the writer's resolution; the page number takes
    // the bottom half inch of the text area.
    const QRectF paint = writer.pageLayout().paintRect(QPageLayout::Inch);
    Pages pages;
    pages.size = QSizeF(paint.width() * 96, (paint.height() - 0.5) * 96);

    const QDir folder = QFileInfo(source).absoluteDir();
    QString markdown = QString::fromUtf8(source.readAll());
    // A table row is never cut by a page break: its table is split there and goes on on the next
    // page, and the whole document is laid out again, until no row runs over a break.
    for (int attempt = 0;; ++attempt) {
        QTextDocument document;
        Contents contents;
        if (!layOut(&document, markdown, folder, pages, &contents))
            return 1;
        int table = 0;
        int row = 0;
        if (attempt < 500 && crossingRow(&document, pages, &table, &row)) {
            markdown = splitTable(markdown, table, row);
            continue;
        }
        numberContents(&document, pages, contents);
        print(&document, pages, &writer);
        break;
    }
    return 0;
}
