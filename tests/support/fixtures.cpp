#include "fixtures.h"

#include "csettings.h"

#include <QFile>
#include <QTemporaryDir>

QString writeFixture(const QTemporaryDir& vDir, const QString& vName, const QByteArray& vBytes)
{
    const QString path = vDir.filePath(vName);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(vBytes) != vBytes.size())
        return QString();
    return path;
}

QByteArray readBytes(const QString& vPath)
{
    QFile file(vPath);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QString standInToolPath()
{
    return QStringLiteral(QUARN_STANDIN_PATH);
}

DefaultTool::DefaultTool(bool vPresent)
{
    QFile::remove(CSettings::defaultCommandLineToolName());
    if (vPresent) {
        QFile file(CSettings::defaultCommandLineToolName());
        created = file.open(QIODevice::WriteOnly);
    }
}

DefaultTool::~DefaultTool()
{
    QFile::remove(CSettings::defaultCommandLineToolName());
}
