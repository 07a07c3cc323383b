/*
 * Streams one part of a zip archive through Qt's pull parser and hands start elements to a
 * callback that may read on with the same parser. The zip entry is the parser's input device, so
 * an unpacking fault ends the XML early, and the entry's own fault then picks the reason given to
 * the user.
 */
#include "xmlpart.h"

#include <QCoreApplication>
#include <QXmlStreamReader>

#include "zipentry.h"

namespace {

QString tr(const char* vText)
{
    return QCoreApplication::translate("XmlPart", vText);
}

QString faultReason(const ZipEntry& vEntry, const QXmlStreamReader& vXml)
{
    switch (vEntry.fault()) {
    case ZipEntry::TooLarge:
        return tr("its part %1 unpacks to more than %2 GB, more than a sheet may take")
            .arg(vEntry.name())
            .arg(XmlPart::maxBytes >> 30);
    case ZipEntry::Damaged:
        return tr("its archive is damaged or cut short");
    default:
        return tr("its part %1 is not well-formed XML (line %2: %3)")
            .arg(vEntry.name())
            .arg(vXml.lineNumber())
            .arg(vXml.errorString());
    }
}

} // namespace

bool XmlPart::is(const QXmlStreamReader& vXml, const char* vName)
{
    return vXml.name() == QLatin1String(vName);
}

XmlPart::Result XmlPart::read(QuaZip* vZip, const QString& vName, const Handler& vHandler,
    QString* vReason, const StatsReader::Progress& vProgress)
{
    ZipEntry entry(vZip, maxBytes);
    if (!entry.openPart(vName)) {
        if (entry.fault() == ZipEntry::Missing)
            return Missing;
        *vReason = faultReason(entry, QXmlStreamReader());
        return Failed;
    }
    QXmlStreamReader xml(&entry);
    int counted = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (vProgress && ++counted % 4096 == 0) {
            // The stated size may be 0 or too small, so the divisor is at least 1 and the result
            // at most 99: 300 bytes unpacked of 200 stated would be 150, reported as 99.
            const qint64 size = qMax<qint64>(1, entry.statedSize());
            if (!vProgress(int(qMin<qint64>(99, entry.unpacked() * 100 / size))))
                return Cancelled;
        }
        // If the handler stops because the XML broke, the part's reason replaces its own;
        // otherwise its own stands.
        if (!vHandler(xml, vReason))
            return xml.hasError() ? (*vReason = faultReason(entry, xml), Failed) : Failed;
    }
    if (xml.hasError()) {
        *vReason = faultReason(entry, xml);
        return Failed;
    }
    return Ok;
}
