/*
 * Shows the application's version and two texts read from resources; a text that cannot be read
 * leaves its widget as the form set it up, and the dialog still opens.
 */
#include "vabout.h"
#include "ui_vabout.h"

#include "text.h"
#include "tooldownload.h"

#include <QCoreApplication>
#include <QDialogButtonBox>

VAbout::VAbout(QWidget* parent) : QDialog(parent), ui(new Ui::UAbout)
{
    ui->setupUi(this);
    connect(ui->bb_Close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    ui->lbl_Version->setText(QCoreApplication::applicationVersion());
    QString text;
    if (readResourceText(":/strings/sAbout", &text))
        ui->lbl_About->setText(text.replace("%1", ToolDownload::link()));
    if (readResourceText(":/strings/sChangeLog", &text))
        ui->pt_ChangeLog->setPlainText(text);
}

VAbout::~VAbout()
{
    delete ui;
}
