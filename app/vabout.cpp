#include "vabout.h"
#include "ui_vabout.h"

#include "csettings.h"

#include <QCoreApplication>
#include <QFile>

VAbout::VAbout(QWidget* parent) : QDialog(parent), ui(new Ui::UAbout)
{
    ui->setupUi(this);
    ui->lbl_Version->setText(QCoreApplication::applicationVersion());
    QString text;
    if (readResource(":/strings/sAbout", &text))
        ui->lbl_About->setText(text.replace("%1", CSettings::downloadLink()));
    if (readResource(":/strings/sChangeLog", &text))
        ui->pt_ChangeLog->setPlainText(text);
}

VAbout::~VAbout()
{
    delete ui;
}

bool VAbout::readResource(const QString& vPath, QString* vText)
{
    QFile file(vPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = file.readAll();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    *vText = QString::fromUtf8(bytes);
    return true;
}
