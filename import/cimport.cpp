#include "cimport.h"

CImport::CImport(QObject* parent) : QObject(parent)
{
}
