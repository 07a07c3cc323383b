/*
 * Shows a summary of missing data as a line of text and a picture, and lets the picture be
 * exported. The view is either filled or cleared, and the export buttons are enabled only while a
 * summary is set. Both buttons lead to one export routine, which suggests a name from the source
 * file, asks for the target and has the picture write itself there. The source file is set apart
 * from the summary, and clearing the view keeps it.
 */
#include "vmissingdata.h"

#include <QBoxLayout>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "filehandling.h"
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
    // Connects on_pbExportPng_clicked to the child named pbExportPng, and the SVG slot likewise,
    // so the children must exist and carry their names by now. Renaming a button or a slot alone
    // breaks the connection without a compile error.
    QMetaObject::connectSlotsByName(this);
    // Starts in the empty state, with both export buttons disabled.
    clear();
}

void VMissingData::setSummary(
    std::shared_ptr<const MissingSummary> vSummary, const QStringList& vNames)
{
    if (!vSummary) {
        clear();
        return;
    }
    // The text has to be read first: the next call moves the pointer away.
    summaryLabel->setText(vSummary->text());
    pictureWidget->setSummary(std::move(vSummary), vNames);
    exportPng->setEnabled(true);
    exportSvg->setEnabled(true);
}

void VMissingData::clear()
{
    summaryLabel->clear();
    pictureWidget->setSummary(nullptr, QStringList());
    exportPng->setEnabled(false);
    exportSvg->setEnabled(false);
}

void VMissingData::on_pbExportPng_clicked()
{
    exportAs(tr("PNG image"), QStringLiteral("png"), false);
}

void VMissingData::on_pbExportSvg_clicked()
{
    exportAs(tr("SVG image"), QStringLiteral("svg"), true);
}

// The save dialogs' rule: beside the data file, else where pictures went last, else the
// desktop when there is one, else home.
void VMissingData::exportAs(const QString& vFormat, const QString& vSuffix, bool vSvg)
{
    FileHandling target;
    target.saveCaption = tr("Export the missing-data picture");
    target.folderKind = QStringLiteral("Pictures");
    target.filePatterns = QStringLiteral("*.") + vSuffix;
    target.filterFormat = vFormat + QStringLiteral(" (%1)");
    target.defaultSuffix = vSuffix;
    // Goes in as the data file and is read back below as the path chosen for the picture.
    target.fileName = sourceFile;
    // Only the last suffix is dropped: "survey.v2.csv" suggests "survey.v2-missing.png". Without a
    // source file it is "data-missing.png".
    const QString base = QFileInfo(sourceFile).completeBaseName();
    target.suggestedName
        = (base.isEmpty() ? QStringLiteral("data") : base) + QStringLiteral("-missing.") + vSuffix;
    // Without a chosen name the export ends quietly, with no message.
    if (!target.chooseSaveName())
        return;
    const QString path = target.fileName;
    QString reason;
    // The flag alone picks the format written, not the path's suffix, so each slot must pass a
    // suffix and a flag that agree.
    const bool ok
        = vSvg ? pictureWidget->exportSvg(path, &reason) : pictureWidget->exportPng(path, &reason);
    if (!ok)
        QMessageBox::critical(nullptr, tr("Import Data"),
            tr("The picture could not be written to %1:\n%2").arg(path, reason), QMessageBox::Ok);
}
