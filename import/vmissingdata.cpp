#include "vmissingdata.h"

#include <QBoxLayout>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

#include "wmissingpicture.h"

VMissingData::VMissingData(QWidget* parent)
    : QWidget(parent), summaryLabel(new QLabel(this)), pictureWidget(new WMissingPicture(this)),
      exportPng(new QPushButton(tr("Export PNG"), this)),
      exportSvg(new QPushButton(tr("Export SVG"), this))
{
    setObjectName(QStringLiteral("VMissingData"));
    setWindowTitle(tr("Missing data"));
    summaryLabel->setObjectName(QStringLiteral("lblMissingSummary"));
    summaryLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    summaryLabel->setWordWrap(true);
    pictureWidget->setObjectName(QStringLiteral("wMissingPicture"));
    pictureWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    exportPng->setObjectName(QStringLiteral("pbExportPng"));
    exportSvg->setObjectName(QStringLiteral("pbExportSvg"));

    auto* title = new QLabel(tr("Missing data"), this);
    title->setObjectName(QStringLiteral("lbl_MissingData"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(title);
    buttons->addStretch();
    buttons->addWidget(exportPng);
    buttons->addWidget(exportSvg);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(QMargins());
    layout->addLayout(buttons);
    layout->addWidget(summaryLabel);
    layout->addWidget(pictureWidget, 1);
    QMetaObject::connectSlotsByName(this);
    clear();
}

void VMissingData::setSummary(const MissingSummary& vSummary, const QStringList& vNames)
{
    summaryLabel->setText(vSummary.text());
    pictureWidget->setSummary(vSummary, vNames);
    exportPng->setEnabled(true);
    exportSvg->setEnabled(true);
}

void VMissingData::clear()
{
    summaryLabel->clear();
    pictureWidget->setSummary(MissingSummary(), QStringList());
    exportPng->setEnabled(false);
    exportSvg->setEnabled(false);
}

void VMissingData::on_pbExportPng_clicked()
{
    exportAs(tr("PNG image (*.png)"), false);
}

void VMissingData::on_pbExportSvg_clicked()
{
    exportAs(tr("SVG image (*.svg)"), true);
}

void VMissingData::exportAs(const QString& vFilter, bool vSvg)
{
    const QString path
        = QFileDialog::getSaveFileName(nullptr, tr("Export the missing-data picture"),
            QStandardPaths::writableLocation(QStandardPaths::DesktopLocation), vFilter);
    if (path.isEmpty())
        return;
    QString reason;
    const bool ok
        = vSvg ? pictureWidget->exportSvg(path, &reason) : pictureWidget->exportPng(path, &reason);
    if (!ok)
        QMessageBox::critical(nullptr, tr("Import Data"),
            tr("The picture could not be written to %1:\n%2").arg(path, reason), QMessageBox::Ok);
}
