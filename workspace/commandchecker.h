#pragma once

#include "commandscript.h"
#include "datafileglance.h"

#include <QCoreApplication>
#include <QString>
#include <QVector>

// Finds the mistakes in a command file that would stop the tool or have it read the wrong data,
// before a long run: each a warning with its line, the text to underline and what to tell the
// user. MODEL, FCS, OPTIONS and SAVE are left alone: their grammar is the tool's.
class CommandChecker
{
    Q_DECLARE_TR_FUNCTIONS(CommandChecker)

public:
    struct Problem
    {
        int line = 0; // counted from 1
        int position = 0;
        int length = 0;
        QString message;

        bool operator==(const Problem& vOther) const
        {
            return position == vOther.position && length == vOther.length && line == vOther.line
                && message == vOther.message;
        }
    };

    // vData: the look at the DATA file; null or pending when it is not known yet.
    static QVector<Problem> check(
        const CommandScript& vScript, const DataFileGlance::Look* vData = nullptr);

private:
    static void checkCommands(const CommandScript& vScript, QVector<Problem>& vProblems);
    static void checkData(const CommandScript& vScript, const DataFileGlance::Look* vData,
        QVector<Problem>& vProblems);
    static void checkVariables(const CommandScript& vScript, const DataFileGlance::Look* vData,
        QVector<Problem>& vProblems);
    static void checkSubsets(const CommandScript& vScript, QVector<Problem>& vProblems);
    static void checkNumbers(const CommandScript& vScript, QVector<Problem>& vProblems);
};
