// Renders a Markdown file to a paginated PDF, so the user manual is built from text at build time.
// Usage: quarn-manual-pdf <input.md> <output.pdf> [title]

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <QUrl>

#include <cstdio>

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
    // Pictures in the manual are named relative to the Markdown file.
    document.setBaseUrl(QUrl::fromLocalFile(QFileInfo(source).absolutePath() + "/"));
    QFont font("DejaVu Sans");
    font.setPointSizeF(10.5);
    document.setDefaultFont(font);
    document.setDefaultStyleSheet("h1 { color: #1d4e89; } h2 { color: #1d4e89; } "
                                  "code { font-family: 'DejaVu Sans Mono'; }");
    document.setMarkdown(QString::fromUtf8(source.readAll()));

    QPdfWriter writer(args.at(2));
    writer.setTitle(args.size() > 3 ? args.at(3) : QFileInfo(source).baseName());
    writer.setCreator("Quarn GUI");
    writer.setResolution(300);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
        QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter));
    document.print(&writer);
    return 0;
}
