/*
 * Draws a table's missing data as one picture: a bar per column above a matrix of up to 40 missing
 * patterns, with counts around them. Setting a summary or new names runs layOut, which works out
 * every position into g and drops the cached image. The paint methods take their positions from g,
 * so a change to the data, names or font has to be followed by layOut. paintPicture is the one
 * drawing routine behind the widget, the PNG and the SVG, which keeps them alike. On screen the
 * picture is scaled to the widget, from the cached image unless it is enlarged.
 */
#include "wmissingpicture.h"

#include <QFontMetrics>
#include <QImageWriter>
#include <QPaintEvent>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>

#include <algorithm>
#include <utility>

namespace {

constexpr int margin = 10;
constexpr int rowHeight = 14;
constexpr int barsHeight = 100;
constexpr int gutter = 48; // room for the numbers at either side of the matrix
constexpr int pictureWidth = 720; // what the columns share, within bounds per column

// Takes a share from 0 to 1 and keeps one decimal: 0.1234 gives "12.3 %".
QString percent(double vShare)
{
    return QStringLiteral("%1 %").arg(100.0 * vShare, 0, 'f', 1);
}

} // namespace

const QColor WMissingPicture::observedColour {QColor(0x44, 0x77, 0xaa)};
const QColor WMissingPicture::missingColour {QColor(0xcc, 0x33, 0x11)};

// The data starts as an empty summary rather than null, because the layout and paint methods
// dereference it without a check.
WMissingPicture::WMissingPicture(QWidget* parent)
    : QWidget(parent), data(std::make_shared<const MissingSummary>())
{
    // A fixed pixel size keeps the picture and its exports the same on every screen.
    font.setFamily(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    // Comes after the font is set, since the layout is measured with it.
    layOut();
}

void WMissingPicture::setSummary(
    std::shared_ptr<const MissingSummary> vSummary, const QStringList& vNames)
{
    data = vSummary ? std::move(vSummary) : std::make_shared<const MissingSummary>();
    // The only pass over every pattern the picture makes.
    moreRows = data->rowsFrom(maxPatternsShown);
    names = vNames;
    // Needs moreRows and the names already in place: the text about further patterns and the
    // longest name both decide heights.
    layOut();
    updateGeometry();
    update();
}

void WMissingPicture::setNames(const QStringList& vNames)
{
    // Equal names leave the layout and the cached image as they are, so nothing is drawn again.
    if (vNames == names)
        return;
    names = vNames;
    layOut();
    updateGeometry();
    update();
}

bool WMissingPicture::namesFit() const
{
    // Reads the cell width, so layOut has to set g.cell before its first call here. Upright text
    // takes one font height across a column.
    return g.cell >= QFontMetrics(font).height();
}

int WMissingPicture::patternsShown() const
{
    return qMin(int(data->patterns.size()), maxPatternsShown);
}

QString WMissingPicture::morePatternsText() const
{
    // With 45 patterns, 40 are shown and this is 5; with 40 or fewer it is zero and the text stays
    // empty.
    const int more = int(data->patterns.size()) - patternsShown();
    if (more <= 0)
        return QString();
    const qint64 rows = moreRows;
    const QString patterns = more == 1 ? tr("1 more pattern") : tr("%1 more patterns").arg(more);
    return rows == 1 ? tr("%1 (1 row)").arg(patterns) : tr("%1 (%2 rows)").arg(patterns).arg(rows);
}

// Recomputes the whole geometry from the data, names and font. The heights reserved here are the
// ones the paint methods step through, so a spacing changed in one place must change in the other.
void WMissingPicture::layOut()
{
    const QFontMetrics metrics(font);
    // At least one, because an empty table would otherwise divide by zero on the next line.
    const int columns = qMax(1, data->columns);
    // 10 columns would get 72 pixels each and are held to 40; 100 get 7; 1000 would get 0 and are
    // raised to 1, which makes the matrix wider than pictureWidth.
    g.cell = qBound(1, pictureWidth / columns, 40);
    g.left = margin + gutter;
    // Leaves room above the bars for the summary line, the legend and the upper half of the 100 %
    // label.
    g.top = margin + 3 * metrics.height();
    g.barsHeight = barsHeight;
    int namesHeight = 0;
    if (namesFit()) {
        // Names and totals stand upright; the longest decides the room they need.
        for (const QString& name : qAsConst(names))
            namesHeight = qMax(namesHeight, metrics.horizontalAdvance(name));
        // A name gets at most 120 pixels; the 6 are spacing, which paintNames takes off again when
        // it shortens longer names.
        namesHeight = qMin(namesHeight, 120) + 6;
    }
    g.namesHeight = namesHeight;
    g.matrixTop = g.top + g.barsHeight + 4 + namesHeight;
    // Upright totals need the width of the longest number. The row count stands in for it, as a
    // column's missing count is drawn as a share of the rows.
    const int totalsHeight = namesFit() ? metrics.horizontalAdvance(QString::number(data->rows)) + 6
                                        : metrics.height() + 4;
    const int moreHeight = morePatternsText().isEmpty() ? 0 : metrics.height() + 4;
    g.width = g.left + columns * g.cell + gutter + margin;
    // A long summary text may be wider than the matrix of a table with few columns.
    g.width = qMax(g.width, metrics.horizontalAdvance(data->text()) + 2 * margin);
    g.height = g.matrixTop + patternsShown() * rowHeight + moreHeight + totalsHeight + margin;
    // A null image makes the next paintEvent that needs it draw the picture again.
    cache = QImage();
}

QSize WMissingPicture::pictureSize() const
{
    return QSize(g.width, g.height);
}

// Modest, so the table above keeps most of the screen until the user drags the splitter.
QSize WMissingPicture::sizeHint() const
{
    return pictureSize().boundedTo(QSize(320, 160));
}

QRect WMissingPicture::matrixCell(int vPattern, int vColumn) const
{
    // Patterns past the shown limit count as outside too, so their cells get the empty rect.
    if (vPattern < 0 || vPattern >= patternsShown() || vColumn < 0 || vColumn >= data->columns)
        return QRect();
    return QRect(g.left + vColumn * g.cell, g.matrixTop + vPattern * rowHeight, g.cell, rowHeight);
}

// Draws at the picture's own size from the origin; callers scale the painter if they want another
// size. It sets its own font, so the text matches what layOut measured.
void WMissingPicture::paintPicture(QPainter& vPainter) const
{
    vPainter.fillRect(QRect(QPoint(0, 0), pictureSize()), Qt::white);
    vPainter.setFont(font);
    vPainter.setPen(Qt::black);
    const QFontMetrics metrics(font);
    vPainter.drawText(margin, margin + metrics.ascent(), data->text());
    // Without columns only the summary text is drawn. paintTotals relies on this, since it may
    // look for the largest entry of perColumn.
    if (data->columns == 0)
        return;
    // The legend, on the line below the summary.
    int x = margin;
    const int y = margin + metrics.height() + 2;
    const int box = metrics.ascent();
    for (const auto& [colour, text] :
        {std::pair(observedColour, tr("observed")), std::pair(missingColour, tr("missing"))}) {
        vPainter.fillRect(x, y, box, box, colour);
        x += box + 4;
        vPainter.drawText(x, y + metrics.ascent() - 1, text);
        x += metrics.horizontalAdvance(text) + 12;
    }
    paintBars(vPainter);
    paintNames(vPainter);
    paintMatrix(vPainter);
    paintTotals(vPainter);
}

void WMissingPicture::paintBars(QPainter& vPainter) const
{
    const QFontMetrics metrics(font);
    const int bottom = g.top + g.barsHeight;
    vPainter.setPen(Qt::gray);
    vPainter.drawLine(g.left, bottom, g.left + data->columns * g.cell, bottom);
    vPainter.drawLine(g.left, g.top, g.left + data->columns * g.cell, g.top);
    vPainter.setPen(Qt::black);
    vPainter.drawText(QRect(margin, g.top - metrics.height() / 2, gutter - 4, metrics.height()),
        Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("100 %"));
    vPainter.drawText(QRect(margin, bottom - metrics.height() / 2, gutter - 4, metrics.height()),
        Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("0 %"));
    // Narrow bars touch: a pixel off either side of a 2-pixel column would leave nothing to fill.
    const int gap = g.cell >= 4 ? 1 : 0;
    for (int c = 0; c < data->columns; ++c) {
        // A table without rows counts as a share of 0. With 25 of 200 values missing the share is
        // 0.125, and the bar is 12.5 pixels rounded to 13.
        const double share = data->rows > 0 ? double(data->perColumn.at(c)) / data->rows : 0.0;
        const int height = qRound(share * g.barsHeight);
        if (height > 0)
            vPainter.fillRect(g.left + c * g.cell + gap, bottom - height, g.cell - 2 * gap, height,
                missingColour);
    }
}

void WMissingPicture::paintNames(QPainter& vPainter) const
{
    if (!namesFit())
        return;
    const QFontMetrics metrics(font);
    vPainter.save();
    vPainter.setPen(Qt::black);
    const int bottom = g.matrixTop - 3;
    for (int c = 0; c < data->columns; ++c) {
        vPainter.save();
        // After the turn the text runs upwards with its ascent to the left of the baseline, so the
        // baseline goes half an ascent right of the column's middle. A cell of 40 and an ascent of
        // 10 put it at 24.
        vPainter.translate(g.left + c * g.cell + (g.cell + metrics.ascent()) / 2 - 1, bottom);
        vPainter.rotate(-90);
        // value() gives an empty string when there are fewer names than columns.
        vPainter.drawText(
            0, 0, metrics.elidedText(names.value(c), Qt::ElideRight, g.namesHeight - 6));
        vPainter.restore();
    }
    vPainter.restore();
}

void WMissingPicture::paintMatrix(QPainter& vPainter) const
{
    const int right = g.left + data->columns * g.cell;
    const int shown = patternsShown();
    for (int p = 0; p < shown; ++p) {
        const MissingSummary::Pattern& pattern = data->patterns[size_t(p)];
        const int y = g.matrixTop + p * rowHeight;
        // The whole row is filled as observed first, so only the missing cells need a rectangle of
        // their own.
        vPainter.fillRect(g.left, y, data->columns * g.cell, rowHeight, observedColour);
        for (int c = 0; c < data->columns; ++c)
            if (pattern.missing(c))
                vPainter.fillRect(g.left + c * g.cell, y, g.cell, rowHeight, missingColour);
        vPainter.setPen(Qt::black);
        vPainter.drawText(QRect(margin, y, gutter - 4, rowHeight),
            Qt::AlignRight | Qt::AlignVCenter, QString::number(pattern.missingColumns));
        vPainter.drawText(QRect(right + 4, y, gutter - 4, rowHeight),
            Qt::AlignLeft | Qt::AlignVCenter, QString::number(pattern.rows));
    }
    // Lines between the rows and columns, where the cells are wide enough to take them.
    vPainter.setPen(Qt::white);
    for (int p = 1; p < shown; ++p)
        vPainter.drawLine(
            g.left, g.matrixTop + p * rowHeight, right - 1, g.matrixTop + p * rowHeight);
    // 120 columns have cells of 6 pixels and get lines; 121 have 5 and do not, as the lines would
    // cover too much of each cell.
    if (g.cell >= 6)
        for (int c = 1; c < data->columns; ++c)
            vPainter.drawLine(g.left + c * g.cell, g.matrixTop, g.left + c * g.cell,
                g.matrixTop + shown * rowHeight - 1);
}

void WMissingPicture::paintTotals(QPainter& vPainter) const
{
    const QFontMetrics metrics(font);
    const int right = g.left + data->columns * g.cell;
    vPainter.setPen(Qt::black);
    int y = g.matrixTop + patternsShown() * rowHeight + 2;
    const QString more = morePatternsText();
    if (!more.isEmpty()) {
        // Widened to the text where the matrix is narrower, since drawText clips to its rectangle.
        vPainter.drawText(QRect(g.left, y, qMax(right - g.left, metrics.horizontalAdvance(more)),
                              metrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter, more);
        // The same step as moreHeight in layOut, which reserved the room.
        y += metrics.height() + 4;
    }
    // The totals: each column's missing count, and all of them at the right.
    vPainter.drawText(QRect(right + 4, y, gutter - 4, metrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter, QString::number(data->missingValues));
    // Columns too narrow for upright numbers get one line with the largest share instead of a
    // total each.
    if (!namesFit()) {
        vPainter.drawText(QRect(g.left, y, right - g.left, metrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            tr("Most missing in one column: %1")
                .arg(percent(data->rows > 0 ? double(*std::max_element(
                                                  data->perColumn.cbegin(), data->perColumn.cend()))
                            / data->rows
                                            : 0.0)));
        return;
    }
    // Upright like the names, read from below, ending just under the matrix.
    const int width = metrics.horizontalAdvance(QString::number(data->rows));
    for (int c = 0; c < data->columns; ++c) {
        vPainter.save();
        // The origin lies one number's width below y because the turned text runs upwards from it.
        // Right alignment then puts the last digits next to the matrix, whatever the length of the
        // number.
        vPainter.translate(g.left + c * g.cell + (g.cell + metrics.ascent()) / 2 - 1, y + width);
        vPainter.rotate(-90);
        vPainter.drawText(QRect(0, -metrics.ascent(), width, metrics.height()),
            Qt::AlignRight | Qt::AlignTop, QString::number(data->perColumn.at(c)));
        vPainter.restore();
    }
}

QImage WMissingPicture::image() const
{
    // The pixels start uninitialised; paintPicture covers them all with white first.
    QImage picture(pictureSize(), QImage::Format_RGB32);
    QPainter painter(&picture);
    paintPicture(painter);
    return picture;
}

bool WMissingPicture::exportPng(const QString& vPath, QString* vReason) const
{
    QSaveFile file(vPath);
    QImageWriter writer(&file, "png");
    // The order matters: the image is written only to an opened file, and commit puts it in place
    // only after a full write. Without the commit QSaveFile leaves an existing file at that path
    // untouched.
    const bool ok = file.open(QIODevice::WriteOnly) && writer.write(image()) && file.commit();
    // UnknownError is the writer's state when it has met no error, so the reason then comes from
    // the file.
    if (!ok && vReason)
        *vReason = writer.error() != QImageWriter::UnknownError ? writer.errorString()
                                                                : file.errorString();
    return ok;
}

bool WMissingPicture::exportSvg(const QString& vPath, QString* vReason) const
{
    QSaveFile file(vPath);
    if (!file.open(QIODevice::WriteOnly)) {
        if (vReason)
            *vReason = file.errorString();
        return false;
    }
    QSvgGenerator generator;
    generator.setOutputDevice(&file);
    generator.setSize(pictureSize());
    generator.setViewBox(QRect(QPoint(0, 0), pictureSize()));
    generator.setTitle(tr("Missing data"));
    {
        // The painter has to end before the commit, because the generator writes its document to
        // the file when painting ends.
        QPainter painter(&generator);
        paintPicture(painter);
    }
    if (!file.commit()) {
        if (vReason)
            *vReason = file.errorString();
        return false;
    }
    return true;
}

void WMissingPicture::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const QSize picture = pictureSize();
    // The smaller ratio fits both sides: an 800 by 400 picture in a 400 by 300 widget gets 0.5 and
    // is drawn 400 by 200.
    const double scale
        = qMin(double(width()) / picture.width(), double(height()) / picture.height());
    if (scale > 1.0) {
        // Enlarged, it is drawn afresh, sharp; a picture that large has few columns.
        painter.setRenderHint(QPainter::TextAntialiasing);
        // Enlarging stops at three times the picture's size; the rest of the widget stays white.
        painter.scale(qMin(scale, 3.0), qMin(scale, 3.0));
        paintPicture(painter);
        return;
    }
    // Shrunk, it is drawn once and scaled, so a table of thousands of columns stays quick.
    if (cache.isNull())
        cache = image();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(0, 0), picture * scale), cache);
}
