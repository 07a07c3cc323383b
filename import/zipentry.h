#pragma once

#include <QIODevice>
#include <QString>

#include <memory>

class QuaZip;
class QuaZipFile;

// One part of a zip archive, read as a device that stops at a size limit: a part that unpacks to
// more than it may is refused, whatever its header claims, so a small file cannot hold the
// reader for hours.
class ZipEntry : public QIODevice
{
public:
    enum Fault { None, Missing, TooLarge, Damaged };

    ZipEntry(QuaZip* vZip, qint64 vLimit);
    ~ZipEntry() override;

    // Opens the part of that name (in any case); false with fault() set when it cannot be read.
    bool openPart(const QString& vName);
    Fault fault() const { return current; }
    QString name() const { return partName; }
    // What the archive says the part unpacks to, and what was unpacked so far.
    qint64 statedSize() const { return stated; }
    qint64 unpacked() const { return taken; }

    bool isSequential() const override { return true; }
    void close() override;

protected:
    qint64 readData(char* vData, qint64 vMaxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QuaZip* zip;
    qint64 limit;
    std::unique_ptr<QuaZipFile> file;
    Fault current = None;
    QString partName;
    qint64 stated = 0;
    qint64 taken = 0;
};
