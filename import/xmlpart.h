#pragma once

#include <QString>

#include <functional>

#include "statsreader.h"

class QuaZip;
class QXmlStreamReader;

// One XML part of a spreadsheet archive, read as a stream: each start element goes to a handler,
// which may read on into its children. Damage, a part past the size limit and XML that is not
// well-formed all come back as the reason the file cannot be read.
class XmlPart
{
public:
    enum Result { Ok, Missing, Failed, Cancelled };
    // Answers false to stop the read; it then says why in vReason, or leaves that to the part.
    using Handler = std::function<bool(QXmlStreamReader& vXml, QString* vReason)>;

    // The most a part may unpack to: a small file that unpacks to more is refused unread.
    static constexpr qint64 maxBytes = qint64(3) << 30;

    // A missing part is Missing, with no reason; the caller knows whether it may be.
    static Result read(QuaZip* vZip, const QString& vName, const Handler& vHandler,
        QString* vReason, const StatsReader::Progress& vProgress = StatsReader::Progress());
    // Whether the element is the one of that local name, in whatever namespace.
    static bool is(const QXmlStreamReader& vXml, const char* vName);
};
