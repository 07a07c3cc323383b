#pragma once

#include <QByteArray>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>

// What every harness needs: a headless application whose modal boxes answer themselves (a file
// dialog chooses the path set here, anything else is dismissed), and the input cut into parts.
void fuzzInit(int* vArgc, char*** vArgv);
void fuzzSetDialogAnswer(const QString& vPath);
QByteArray fuzzBytes(const uint8_t* vData, size_t vSize);
// The input as text cut at NUL bytes into at most vParts parts; missing parts are empty.
QStringList fuzzParts(const uint8_t* vData, size_t vSize, int vParts);
// A scratch file of this process, rewritten with each input.
QString fuzzScratchFile(const QString& vSuffix);
bool fuzzWrite(const QString& vPath, const QByteArray& vBytes);
// Runs each seed input in vFolder through vRun, which answers why its target did no real work
// on it (empty when it did), and aborts naming every seed that failed: a harness that never
// reaches its target finds nothing however long it runs. Returns the number of seeds.
int fuzzCheckSeeds(const char* vFolder, const std::function<QString(const QByteArray&)>& vRun);
