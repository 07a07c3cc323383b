#pragma once

#include "commandscript.h"

#include <QCoreApplication>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

// What the tool is told about each variable through the ORDINAL, NOMINAL and CLUSTERID commands,
// and the edits of a command file that give a variable another role. A variable stands in at
// most one of these commands, and CLUSTERID names one variable only.
class VariableRoles
{
    Q_DECLARE_TR_FUNCTIONS(VariableRoles)

public:
    enum Role { Continuous, Ordinal, Nominal, ClusterId };

    // A replacement of the text between two positions of the text read.
    struct Edit
    {
        int position = 0;
        int length = 0;
        QString text;
    };

    static QString roleText(Role vRole);
    static QStringList roleTexts();
    // The command that holds variables of vRole; none for a continuous one.
    static QString command(Role vRole);

    // Each variable named in one of the three commands, ranges expanded; the others are
    // continuous.
    static QHash<QString, Role> read(const CommandScript& vScript);
    // The edits that give vName the role vRole in vText, last first, so each applies to the
    // text as the ones before it left it. A commented-out command ("# CLUSTERID: ; # note") is
    // taken back in; a command the file lacks is added after VARIABLES.
    static QVector<Edit> edits(const QString& vText, const QString& vName, Role vRole);
    // vText with vEdits made.
    static QString applied(QString vText, const QVector<Edit>& vEdits);

private:
    static QStringList rewritten(const CommandScript& vScript,
        const CommandScript::Command& vCommand, const QString& vName, bool vAdd, bool vOnly);
    static void replaceValue(const CommandScript& vScript, const CommandScript::Command& vCommand,
        const QStringList& vWords, QVector<Edit>& vEdits);
    static bool uncomment(const QString& vText, const QString& vCommand, const QString& vValue,
        QVector<Edit>& vEdits);
    static Edit addedLine(const QString& vText, const CommandScript& vScript,
        const QString& vCommand, const QString& vValue);
};
