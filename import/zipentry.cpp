/*
 * Unpacks one archive entry as a sequential read-only device, with openPart() choosing the entry
 * and readData() feeding the reader. Both record why they failed in one shared fault, and once it
 * is set readData() delivers nothing more until another openPart() succeeds.
 */
#include "zipentry.h"

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>

ZipEntry::ZipEntry(QuaZip* vZip, qint64 vLimit) : zip(vZip), limit(vLimit)
{
}

ZipEntry::~ZipEntry()
{
    close();
}

bool ZipEntry::openPart(const QString& vName)
{
    close();
    partName = vName;
    taken = 0;
    if (!zip->setCurrentFile(vName, QuaZip::csInsensitive)) {
        current = zip->getZipError() == UNZ_OK ? Missing : Damaged;
        return false;
    }
    QuaZipFileInfo64 info;
    if (!zip->getCurrentFileInfo(&info)) {
        current = Damaged;
        return false;
    }
    // Capped at 2^62 before the cast, so a huge unsigned size cannot turn negative and pass the
    // limit test.
    stated = qint64(qMin<quint64>(info.uncompressedSize, quint64(1) << 62));
    if (stated > limit) {
        current = TooLarge;
        return false;
    }
    file = std::make_unique<QuaZipFile>(zip);
    if (!file->open(QIODevice::ReadOnly)) {
        file.reset();
        current = Damaged;
        return false;
    }
    current = None;
    return QIODevice::open(QIODevice::ReadOnly);
}

void ZipEntry::close()
{
    if (file) {
        file->close();
        file.reset();
    }
    if (isOpen())
        QIODevice::close();
}

// A fault ends the part as the XML reader sees it; the fault says why.
qint64 ZipEntry::readData(char* vData, qint64 vMaxSize)
{
    if (!file || current != None)
        return -1;
    const qint64 read = file->read(vData, vMaxSize);
    if (read < 0 || (read == 0 && !file->atEnd())) {
        current = Damaged;
        return -1;
    }
    if (read == 0 && file->getZipError() != UNZ_OK) {
        current = Damaged;
        return -1;
    }
    taken += read;
    // With a limit of 100 and 90 taken, a read of 20 makes 110 and the whole block is refused.
    if (taken > limit) {
        current = TooLarge;
        return -1;
    }
    return read;
}
