/*
 * Cuts bytes at the first NUL before decoding, so readResourceText() hands back only what precedes
 * it.
 */
#include "text.h"

#include <QFile>

QByteArray bytesUpToNul(const QByteArray& vBytes)
{
    const int nul = vBytes.indexOf('\0');
    return nul < 0 ? vBytes : vBytes.left(nul);
}

QString textUpToNul(const QByteArray& vBytes)
{
    return QString::fromUtf8(bytesUpToNul(vBytes));
}

bool readResourceText(const QString& vPath, QString* vText)
{
    QFile file(vPath);
    // On failure *vText is left untouched.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *vText = textUpToNul(file.readAll());
    return true;
}
