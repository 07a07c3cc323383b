#pragma once

#include <QDialog>

namespace Ui {
class UAbout;
}

// The About dialog: logo, version, a short description with the download link, the change log.
class VAbout : public QDialog
{
    Q_OBJECT

public:
    explicit VAbout(QWidget* parent = nullptr);
    ~VAbout() override;

private:
    Ui::UAbout* ui;
};
