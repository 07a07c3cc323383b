#include "csettings.h"

CSettings::CSettings(QObject* parent) : QObject(parent)
{
}
