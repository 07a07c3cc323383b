#pragma once

#include <QDialog>
#include <QString>

#include <functional>

namespace Ui {
class DTitleEditor;
}

// The small dialog in which the user names one column, or all columns as one text.
class DTitleEditor : public QDialog
{
    Q_OBJECT

public:
    // Answers a message for an unacceptable text, an empty text for an acceptable one.
    using Validator = std::function<QString(const QString&)>;

    explicit DTitleEditor(QWidget* parent = nullptr);
    ~DTitleEditor() override;

    void setTitle(const QString& vTitle);
    QString title() const;

    // For one column's name: no empty name, no name another column already has.
    static Validator singleNameValidator(int vColumn);
    // For all names as one text: no empty text, no name twice.
    static Validator namesTextValidator();

    Validator validator;

signals:
    void ok(const QString& vTitle);
    void cancel();

private slots:
    void on_tb_OK_clicked();
    void on_tb_Cancel_clicked();
    void setMessageHidden();

private:
    Ui::DTitleEditor* ui;
};
