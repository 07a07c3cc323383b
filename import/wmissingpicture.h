#pragma once

#include <QFont>
#include <QImage>
#include <QRect>
#include <QStringList>
#include <QWidget>

#include <memory>

#include "missingsummary.h"

class QPainter;

// The missing-data picture: a bar per column of the share missing, and the matrix of missing
// patterns, one row per pattern by frequency, with its row count at the right, its number of
// missing columns at the left, and each column's total at the bottom.
class WMissingPicture : public QWidget
{
    Q_OBJECT

public:
    explicit WMissingPicture(QWidget* parent = nullptr);

    // Shared, not copied: a summary may hold a million patterns. Null shows an empty table.
    void setSummary(std::shared_ptr<const MissingSummary> vSummary, const QStringList& vNames);
    void setNames(const QStringList& vNames);
    const MissingSummary& summary() const { return *data; }

    // The picture's own size, the size of its exports.
    QSize pictureSize() const;
    void paintPicture(QPainter& vPainter) const;
    QImage image() const;
    bool exportPng(const QString& vPath, QString* vReason) const;
    bool exportSvg(const QString& vPath, QString* vReason) const;

    // Where a pattern row's cell of a column is drawn; an empty rect when it is not shown.
    QRect matrixCell(int vPattern, int vColumn) const;
    int patternsShown() const;
    // "N more patterns (M rows)" below the matrix; empty when every pattern is shown.
    QString morePatternsText() const;

    static constexpr int maxPatternsShown = 40;
    static const QColor observedColour;
    static const QColor missingColour;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Geometry
    {
        int cell = 0; // width of a column
        int left = 0; // where the first column begins
        int top = 0; // top of the bar chart
        int barsHeight = 0;
        int namesHeight = 0; // below the bars
        int matrixTop = 0;
        int width = 0;
        int height = 0;
    };

    void layOut();
    void paintBars(QPainter& vPainter) const;
    void paintNames(QPainter& vPainter) const;
    void paintMatrix(QPainter& vPainter) const;
    // Below the matrix: the patterns left out, and the missing counts.
    void paintTotals(QPainter& vPainter) const;
    bool namesFit() const;

    std::shared_ptr<const MissingSummary> data;
    qint64 moreRows = 0; // in the patterns not shown
    QStringList names;
    QFont font;
    Geometry g;
    QImage cache;
};
