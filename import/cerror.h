#pragma once

#include <QObject>
#include <QString>

// The one way the screens show a warning the user only has to acknowledge.
class CError : public QObject
{
    Q_OBJECT

public:
    // Blocks until the user has closed the box.
    static void warning(const QString& vMessage);
};
