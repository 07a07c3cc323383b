#pragma once

#include <QObject>
#include <QString>

// Shows the file helper's warnings to the user.
class CError : public QObject
{
    Q_OBJECT

public:
    // Blocks until the user has closed the box.
    static void warning(const QString& vMessage);
};
