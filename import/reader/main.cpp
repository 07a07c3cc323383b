// The statistics-file and spreadsheet reader: reads one file in a process of its own and writes
// the table to standard output for Quarn GUI (see statspipe.h), so that a file that breaks the
// parser takes down this process and never the window holding unsaved work.
//   quarn-statsreader --memory-mb N --seconds N [--sheet N] [--missing WORD]... FILE

#include <QByteArray>
#include <QString>

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "spreadsheetreader.h"
#include "statspipe.h"
#include "statsreader.h"

#if defined(__SANITIZE_ADDRESS__)
#define QUARN_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUARN_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

// A closed pipe means the window no longer waits for the answer.
void send(const QByteArray& vBytes)
{
    const char* data = vBytes.constData();
    size_t left = size_t(vBytes.size());
    while (left > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            std::_Exit(3);
        data += written;
        left -= size_t(written);
    }
}

void limit(int vResource, rlim_t vValue)
{
    const rlimit value {vValue, vValue};
    if (setrlimit(vResource, &value) != 0)
        std::perror("quarn-statsreader: setrlimit");
}

int usage()
{
    std::fputs("usage: quarn-statsreader --memory-mb N --seconds N [--sheet N] [--missing WORD]... "
               "FILE\n"
               "Reads a statistics file or a spreadsheet for Quarn GUI and writes its table to\n"
               "standard output. --sheet: the sheet of a workbook, from 1 (default 1).\n"
               "--missing: a word that means a missing value in a spreadsheet (repeatable).\n",
        stderr);
    return 2;
}

struct Arguments
{
    long memoryMb = 0;
    long seconds = 0;
    SpreadsheetReader::Options sheet;
    QString file;
};

bool parse(int argc, char** argv, Arguments& vArguments)
{
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--memory-mb") == 0 && hasValue)
            vArguments.memoryMb = std::strtol(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "--seconds") == 0 && hasValue)
            vArguments.seconds = std::strtol(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "--sheet") == 0 && hasValue)
            vArguments.sheet.sheet = int(std::strtol(argv[++i], nullptr, 10)) - 1;
        else if (std::strcmp(argv[i], "--missing") == 0 && hasValue)
            vArguments.sheet.missingTokens.append(QString::fromLocal8Bit(argv[++i]));
        else if (i == argc - 1 && argv[i][0] != '-')
            vArguments.file = QString::fromLocal8Bit(argv[i]);
        else
            return false;
    }
    return vArguments.memoryMb > 0 && vArguments.seconds > 0 && vArguments.sheet.sheet >= 0
        && !vArguments.file.isEmpty();
}

} // namespace

int main(int argc, char** argv)
{
    Arguments arguments;
    if (!parse(argc, argv, arguments))
        return usage();
    const long memoryMb = arguments.memoryMb;
    const long seconds = arguments.seconds;
    std::signal(SIGPIPE, SIG_IGN);
    // The address sanitizer reserves terabytes of address space for itself; its builds are
    // held to the table's own budget alone.
#ifndef QUARN_ADDRESS_SANITIZER
    limit(RLIMIT_AS, rlim_t(memoryMb) << 20);
#endif
    // The window kills a reader that takes too long; this stops one whose window has gone.
    limit(RLIMIT_CPU, rlim_t(seconds) + 5);
    limit(RLIMIT_CORE, 0);

    // The table may take a quarter of the memory: reading and sending it need the rest.
    const size_t maxCells = (size_t(memoryMb) << 20) / 4 / sizeof(double);
    send(StatsPipe::greeting());
    StatsTable table;
    QString reason;
    int sent = -1;
    StatsReader::Result result = StatsReader::Failed;
    try {
        const StatsReader::Progress progress = [&sent](int vPercent) {
            if (vPercent != sent)
                send(StatsPipe::progress(sent = vPercent));
            return true;
        };
        result = SpreadsheetReader::isSpreadsheet(arguments.file)
            ? SpreadsheetReader::read(
                arguments.file, table, &reason, arguments.sheet, progress, maxCells)
            : StatsReader::read(arguments.file, table, &reason, progress, maxCells);
        if (result == StatsReader::Ok) {
            send(StatsPipe::table(table));
            return 0;
        }
    } catch (const std::bad_alloc&) {
        table = StatsTable();
        reason = QStringLiteral("there is not enough memory to read it");
    }
    send(StatsPipe::failure(reason));
    return 1;
}
