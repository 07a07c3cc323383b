// Renders a Markdown file to a paginated PDF, so the user manual is built from text at build time.
// Usage: quarn-manual-pdf <input.md> <output.pdf> [title]

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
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

    QTextDocument document;
    QFont font("DejaVu Sans");
    font.setPointSizeF(10.5);
    document.setDefaultFont(font);
    document.setDefaultStyleSheet("h1 { color: #1d4e89; } h2 { color: #1d4e89; } "
                                  "code { font-family: 'DejaVu Sans Mono'; }");
    const QString markdown = QString::fromUtf8(source.readAll());
    document.setMarkdown(markdown);
    // Pictures are named relative to the Markdown file. Setting the text clears the document's
    // resources, so they are handed over afterwards.
    const QDir folder = QFileInfo(source).absoluteDir();
    const QRegularExpression picture("!\\[[^\\]]*\\]\\(([^)]+)\\)");
    for (auto it = picture.globalMatch(markdown); it.hasNext();) {
        const QString name = it.next().captured(1);
        const QImage image(folder.filePath(name));
        if (image.isNull()) {
            std::fprintf(stderr, "cannot read picture %s\n", qPrintable(name));
            return 1;
        }
        document.addResource(QTextDocument::ImageResource, QUrl(name), image);
    }
    QPdfWriter writer(args.at(2));
    writer.setTitle(args.size() > 3 ? args.at(3) : QFileInfo(source).baseName());
    writer.setCreator("Quarn GUI");
    writer.setResolution(300);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
        QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter));
    // Printing lays the document out at 96 units per inch, whatever the writer's resolution.
    polish(&document, writer.pageLayout().paintRect(QPageLayout::Inch).width() * 96 * 0.95);
    document.print(&writer);
    return 0;
}
