/*
 * Builds the download link around the single page address, so both always agree.
 */
#include "tooldownload.h"

namespace ToolDownload {

QString pageUrl()
{
    return QStringLiteral("https://www.quarn-gui-project.org/multilevel-imputation");
}

QString link()
{
    return QStringLiteral("<a href=\"%1\">multilevel-imputation</a>").arg(pageUrl());
}

} // namespace ToolDownload
