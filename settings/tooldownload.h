#pragma once

#include <QString>

// Where users get the command-line tool: the download page, as an address and as the link the
// tool-check warning, the Settings screen and the About box show.
namespace ToolDownload {

QString pageUrl();
QString link();

} // namespace ToolDownload
