#pragma once

#include <QByteArray>
#include <QString>

// Bytes from files, resources, sockets and the tool become text the same way everywhere: UTF-8,
// ending at the first NUL byte.
QByteArray bytesUpToNul(const QByteArray& vBytes);
QString textUpToNul(const QByteArray& vBytes);

// A text resource read whole; false when it cannot be opened.
bool readResourceText(const QString& vPath, QString* vText);
