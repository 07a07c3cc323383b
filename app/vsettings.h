/*
 * Declares the settings page and the helpers that move values between its widgets and the stored
 * settings. Slots such as on_pb_Apply_clicked follow the on_<object>_<signal> pattern that Qt's
 * connectSlotsByName matches at run time, so renaming a widget without its slot breaks the link
 * with no compile error.
 */
#pragma once

#include <QMap>
#include <QStringList>
#include <QWidget>

namespace Ui {
class USetting;
}

class ClusterCheck;
class QComboBox;
class QFontComboBox;
class QLineEdit;
class QSpinBox;
class QTreeWidgetItem;

// The screen on which the user edits every setting and applies them to the whole program.
class VSettings : public QWidget
{
    Q_OBJECT

public:
    explicit VSettings(QWidget* parent = nullptr);
    ~VSettings() override;

public slots:
    void on_notifyQuarnCheckFailed();

private slots:
    void setSyntaxEditorExampleFont();
    void setSyntaxEditorExampleOutLogFont();
    void on_tw_Category_currentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void on_tb_Open_clicked();
    void on_pb_Apply_clicked();
    void on_pb_Close_clicked();
    void on_tb_Reset_clicked();
    void on_btnClusterTestConnection_clicked();

private:
    void setUpNumberFields();
    void fillPages();
    bool numbersReadable();
    void showField(QWidget* vField, int vPage);
    void fillCommandChoices(QComboBox* vBox, const QString& vCommand);
    static void showFont(const QFont& vFont, QFontComboBox* vName, QSpinBox* vSize);
    static QFont exampleFont(const QFontComboBox* vName, const QSpinBox* vSize, bool* vOk);
    void updateToolIndicators();
    static QString defaultCommandSetText();
    static QString outputExampleText();
    static QString resourceText(const QString& vPath);

    QMap<QString, int> pages;
    // Has no initialiser, so the constructor must set it before any member reads it. The type is
    // incomplete here: code that deletes it needs the full definition.
    Ui::USetting* ui;
    QStringList keywords;
    ClusterCheck* clusterCheck = nullptr;
};
