#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

#include "categorycodes.h"
#include "missingcodeguess.h"
#include "textlines.h"

class DocumentFill;
class MissingMask;
class MissingSummary;

// What stands between a data file and a new project made from it.
struct ProjectCheck
{
    // Why no project can be made; empty when one can.
    QString error;
    // To be answered Yes before the project's data is written; empty when there is none.
    QString question;
    // About the data itself, asked before question: Yes goes on.
    QString dataQuestion;
    bool yesByDefault = false;
};

// A column of words that a new project gets as the codes 1, 2, ... (and lists in NOMINAL).
struct CodedColumn
{
    int column = 0;
    CategoryCodes codes;
};

// A data file on the Import Data screen, whatever reader it needs: reads the file, fills the
// imported table, and answers what the screen asks of it. What goes wrong comes back as text
// for the screen to show.
class DataSource
{
    Q_DECLARE_TR_FUNCTIONS(DataSource)

public:
    enum Status {
        Loaded,
        Cancelled,
        Failed, // failure() says why, unless there is nothing to say
        Unreadable // the file could not be opened at all; it takes the place of the one shown
    };

    virtual ~DataSource() = default;

    // The reader for the file's kind.
    static std::unique_ptr<DataSource> forFile(const QString& vPath);

    virtual QString fileName() const = 0;
    // Reads the file and fills the table, vCode standing for missing values. Anything but
    // Loaded leaves the table as it was. A text of more than vTextLimit characters is shown by
    // lines, not as a document.
    virtual Status load(const QString& vCode, qsizetype vTextLimit) = 0;
    // Fills the table again from what was read, with another code.
    virtual Status refill(const QString& vCode) = 0;
    // Why the last step failed, as the user reads it; empty when there is nothing to say.
    QString failure() const { return reason; }
    // Whether the table stands for the file (one of mixed separators does not).
    virtual bool tableValid() const { return true; }
    // Warnings about what a load left out or changed, one box each.
    virtual QStringList notices() const { return {}; }

    // A source of its own text, which the user may edit and save, hands it over once read: as
    // a document, or as lines when it is too long for one. Any other shows the table as the
    // tool will read it.
    virtual bool ownsText() const { return false; }
    virtual std::shared_ptr<DocumentFill> takeDocument();
    virtual TextLines textLines() const { return TextLines(); }
    virtual QString tableText(const QString& /*vCode*/) const { return QString(); }

    // The table's missing values, counted with vCode unless the file knows its own; null when
    // the count was cancelled or failed.
    virtual std::shared_ptr<const MissingSummary> summary(const QString& vCode) const;

    // Labels from the file: of a column, and of the value in a cell.
    virtual bool hasLabels() const { return false; }
    virtual QString columnLabel(int /*vColumn*/) const { return QString(); }
    virtual QString valueLabel(int /*vRow*/, int /*vColumn*/) const { return QString(); }

    // The columns of words the table holds as categories.
    virtual QVector<CodedColumn> codedColumns() const { return {}; }
    // The columns whose values the file names with labels: categories too, most likely.
    virtual QVector<int> labelledColumns() const { return {}; }
    // A value the file seems to use as its missing-value code, to offer when none was typed.
    virtual MissingCodeGuess::Found codeGuess() const { return {}; }

    // A workbook's sheets, and the one shown; reading another leaves the shown one when it
    // fails or is cancelled.
    virtual QStringList sheetNames() const { return {}; }
    virtual int sheet() const { return 0; }
    virtual Status readSheet(int /*vSheet*/, const QString& /*vCode*/) { return Failed; }

    // A new project: what must hold first, then writing the file its data command names
    // (vDataFile comes in as the file shown), then the MISSING value it gets.
    virtual ProjectCheck checkProject(const QString& vCode) const = 0;
    virtual bool writeProject(const QString& vCode, QString* vDataFile) = 0;
    virtual QString projectMissingValue(const QString& vCode) const { return vCode; }

protected:
    // "age: 3 values", one line per column whose count is above 0, named as the table names it.
    static QStringList valueCounts(const QVector<qint64>& vCounts);
    // Where the table's cells are missing with vCode, when a pass over the cells marked them
    // already (valid while this source is unchanged); null when it has to be worked out.
    virtual const MissingMask* markedMask(const QString& /*vCode*/) const { return nullptr; }

    QString reason;
};
