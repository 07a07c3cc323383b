#pragma once

#include <QDockWidget>
#include <QTimer>

#include <functional>

class ColumnStats;
class CommandScript;
class DataFileGlance;
class MVariables;
class QLabel;
class QTableView;
class QTextEdit;

// A project window's Variables pane: the names of VARIABLES with their columns' figures and
// their roles, which the user sets here instead of typing names into ORDINAL, NOMINAL and
// CLUSTERID. It also gives the editor's completion the names that fit a command's value.
class WVariablesPane : public QDockWidget
{
    Q_OBJECT

public:
    // vFileName: the command file's path, empty while untitled, to find a relative DATA file.
    WVariablesPane(QTextEdit* vEditor, std::function<QString()> vFileName, QWidget* parent);
    ~WVariablesPane() override;

    MVariables* model() const { return variables; }
    // The names completion offers at vPosition of the editor's text.
    QStringList namesAt(int vPosition);

public slots:
    // Reads the command file (and what is known of its data file) into the table now.
    void refresh();
    // Rewrites ORDINAL, NOMINAL and CLUSTERID as one step the user can undo.
    void setRole(const QString& vName, int vRole);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void followEdits();
    void buildContents();
    QString dataPath(const CommandScript& vScript) const;
    QString statusText(const QString& vPath, int vState, qint64 vRows, int vColumns) const;

    QTextEdit* editor;
    std::function<QString()> fileName;
    MVariables* variables;
    ColumnStats* stats;
    DataFileGlance* glance;
    QTableView* table = nullptr;
    QLabel* status = nullptr;
    QTimer pause;
};
