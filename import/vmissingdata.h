#pragma once

#include <QStringList>
#include <QWidget>

#include <memory>

#include "missingsummary.h"

class QLabel;
class QPushButton;
class WMissingPicture;

// The "Missing data" view: the summary line, the picture, and its export as PNG or SVG.
class VMissingData : public QWidget
{
    Q_OBJECT

public:
    explicit VMissingData(QWidget* parent = nullptr);

    void setSummary(std::shared_ptr<const MissingSummary> vSummary, const QStringList& vNames);
    void clear();
    WMissingPicture* picture() const { return pictureWidget; }
    // The data file pictured: its exports start beside it and are named after it.
    void setSourceFile(const QString& vPath) { sourceFile = vPath; }

private slots:
    void on_pbExportPng_clicked();
    void on_pbExportSvg_clicked();

private:
    void exportAs(const QString& vFormat, const QString& vSuffix, bool vSvg);

    QLabel* summaryLabel;
    WMissingPicture* pictureWidget;
    QPushButton* exportPng;
    QPushButton* exportSvg;
    QString sourceFile;
};
