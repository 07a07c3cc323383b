#include "textsource.h"

#include <QDir>
#include <QFileInfo>

#include "cimport.h"
#include "documentfill.h"
#include "importobjects.h"

QString TextSource::fileName() const
{
    return cImport.file().fileName;
}

TextLines TextSource::textLines() const
{
    return cImport.file().contentLines;
}

// A cancelled or refused load puts the file back as it was, and the table stays.
DataSource::Status TextSource::load(const QString& vCode, qsizetype vTextLimit)
{
    const CImport::Snapshot before = cImport.snapshot();
    document.reset();
    if (!cImport.readText(nullptr, &document, vTextLimit))
        return failed();
    const Status status = refill(vCode);
    if (status != Loaded) {
        cImport.restore(before);
        document.reset();
    }
    return status;
}

// The code is CImport's own, as typed.
DataSource::Status TextSource::refill(const QString&)
{
    const bool imported = cImport.importData();
    if (cImport.cancelled() || !cImport.failure().isEmpty())
        return failed();
    consistent = imported;
    return Loaded;
}

QStringList TextSource::notices() const
{
    QStringList changes = cImport.nameChanges();
    if (changes.isEmpty())
        return {};
    constexpr int shown = 40;
    if (changes.size() > shown) {
        const int more = changes.size() - shown;
        changes = changes.mid(0, shown);
        changes.append(tr("and %1 more").arg(more));
    }
    return {tr("Some variable names of %1 cannot be column names and were changed:\n%2")
                .arg(QFileInfo(fileName()).fileName(), changes.join(QLatin1Char('\n')))};
}

DataSource::Status TextSource::failed()
{
    reason.clear();
    if (cImport.cancelled())
        return Cancelled;
    if (!cImport.file().isValid(false)) // told already that no file is open
        return Failed;
    reason = tr("Data file could not be read:\n%1").arg(cImport.file().fileName);
    if (cImport.failure().isEmpty())
        return Unreadable;
    reason += QLatin1Char('\n') + cImport.failure();
    return Failed;
}

ProjectCheck TextSource::checkProject(const QString&) const
{
    ProjectCheck check;
    switch (cImport.checkHeader()) {
    case CImport::NotValid:
        check.error = tr("Data file is not valid");
        break;
    case CImport::HasHeader:
        check.question
            = tr("Data file contains header information.\nThe data without the header line will "
                 "be written to\n%1\nand the new project will use that file.\nDo you want to "
                 "Continue?")
                  .arg(QDir::toNativeSeparators(CImport::noHeaderCopyPath(fileName())));
        check.yesByDefault = true;
        break;
    case CImport::NoHeader:
        break;
    }
    return check;
}

// The file shown stays as it is; the project may name a copy of it without the header.
bool TextSource::writeProject(const QString&, QString* vDataFile)
{
    reason.clear();
    // Why a copy could not be written is told where it is written.
    return cImport.checkHeader() != CImport::HasHeader || cImport.writeNoHeaderCopy(vDataFile);
}
