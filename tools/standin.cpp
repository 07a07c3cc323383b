// A stand-in for the command-line imputation tool, for tests, benchmarks and demonstrations.
// It imputes nothing: it reports what it was given and writes, waits and exits as told.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

namespace {

void usage()
{
    std::cout
        << "quarn-standin: a stand-in for the command-line tool, not an imputation engine.\n"
           "It prints the arguments it got and the command file among them, then does what\n"
           "its options ask, in order:\n"
           "  --out TEXT     write TEXT and a line end to standard output\n"
           "  --err TEXT     write TEXT and a line end to standard error\n"
           "  --out-hex HEX  write the bytes given in hexadecimal to standard output, as they\n"
           "                 are (to split a character between two writes, say)\n"
           "  --sleep MS     wait MS milliseconds\n"
           "  --wait-for PATH  wait until a file PATH exists\n"
           "  --spawn MS     start a background process of its own that lives MS milliseconds\n"
           "                 and write \"child: <process id>\" to standard output\n"
           "  --spawn-deaf MS  the same, with a process that ignores SIGTERM\n"
           "  --long-line N  write one line of N bytes to standard output\n"
           "  --flood N      write N numbered lines of about 60 bytes to standard output,\n"
           "                 as fast as possible\n"
           "  --exit CODE    end with exit code CODE (default 0)\n"
           "  --read-data PATH  read the data file that the command file PATH names in DATA\n"
           "                 as the tool reads data (numbers between blanks) and write\n"
           "                 \"data: R rows of C values, M missing\" (MISSING counted), or\n"
           "                 what it could not read; exit code 3 then\n"
           "  --quiet        do not print the arguments and the command file\n"
           "  --help         show this text\n"
           "Any other argument is only reported; an argument naming a readable file is\n"
           "reported as the command file and its content printed.\n";
}

// Each line goes out in one write, so a reader sees it whole unless the pipe itself splits it.
void writeAll(int vFd, const std::string& vBytes)
{
    std::size_t done = 0;
    while (done < vBytes.size()) {
        const ssize_t written = ::write(vFd, vBytes.data() + done, vBytes.size() - done);
        if (written <= 0)
            return;
        done += std::size_t(written);
    }
}

void spawn(long vMs, bool vDeaf)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (vDeaf)
            std::signal(SIGTERM, SIG_IGN);
        std::this_thread::sleep_for(std::chrono::milliseconds(vMs));
        ::_exit(0);
    }
    writeAll(1, "child: " + std::to_string(child) + "\n");
}

bool isFile(const std::string& vPath)
{
    std::error_code error;
    return std::filesystem::is_regular_file(vPath, error);
}

void printCommandFile(const std::string& vPath)
{
    std::ifstream in(vPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::cout << "command file: " << vPath << "\n" << text.str();
    if (!text.str().empty() && text.str().back() != '\n')
        std::cout << "\n";
    std::cout << "end of command file\n";
}

// A command's value in a command file: "DATA: /path/file.dat;" gives "/path/file.dat".
std::string commandValue(const std::string& vText, const std::string& vCommand)
{
    std::istringstream lines(vText);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.compare(0, vCommand.size() + 1, vCommand + ":") != 0)
            continue;
        std::string value = line.substr(vCommand.size() + 1);
        value = value.substr(0, value.find(';'));
        const auto first = value.find_first_not_of(" \t");
        const auto last = value.find_last_not_of(" \t\r");
        return first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
    }
    return {};
}

// Reads the data as the tool would: every field a number, every row as long as the first.
int readData(const std::string& vCommandFile)
{
    std::ifstream commands(vCommandFile, std::ios::binary);
    std::ostringstream text;
    text << commands.rdbuf();
    const std::string path = commandValue(text.str(), "DATA");
    const std::string missing = commandValue(text.str(), "MISSING");
    char* end = nullptr;
    const double code = missing.empty() ? 0 : std::strtod(missing.c_str(), &end);
    std::ifstream data(path, std::ios::binary);
    if (!data) {
        std::cout << "data: cannot open " << path << "\n";
        return 3;
    }
    std::string line;
    long rows = 0, width = -1, missingCount = 0;
    while (std::getline(data, line)) {
        std::istringstream fields(line);
        std::string field;
        long count = 0;
        while (fields >> field) {
            const double value = std::strtod(field.c_str(), &end);
            if (*end != '\0') {
                std::cout << "data: cannot read \"" << field << "\" in row " << rows + 1 << "\n";
                return 3;
            }
            missingCount += !missing.empty() && value == code;
            ++count;
        }
        if (width >= 0 && count != width) {
            std::cout << "data: row " << rows + 1 << " has " << count << " values\n";
            return 3;
        }
        width = count;
        ++rows;
    }
    std::cout << "data: " << rows << " rows of " << width << " values, " << missingCount
              << " missing\n";
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    bool quiet = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            usage();
            return 0;
        }
        if (std::strcmp(argv[i], "--quiet") == 0)
            quiet = true;
    }
    if (!quiet) {
        std::cout << "process: " << getpid() << "\n";
        std::cout << "arguments: " << argc - 1 << "\n";
        for (int i = 1; i < argc; ++i)
            std::cout << "argument " << i << ": " << argv[i] << "\n";
        for (int i = 1; i < argc; ++i)
            if (argv[i][0] != '-' && isFile(argv[i]))
                printCommandFile(argv[i]);
    }
    std::cout.flush();

    int exitCode = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--out" && hasValue) {
            writeAll(1, std::string(argv[++i]) + "\n");
        } else if (option == "--err" && hasValue) {
            writeAll(2, std::string(argv[++i]) + "\n");
        } else if (option == "--out-hex" && hasValue) {
            const std::string hex = argv[++i];
            std::string bytes;
            for (std::size_t at = 0; at + 1 < hex.size(); at += 2)
                bytes += char(std::stoi(hex.substr(at, 2), nullptr, 16));
            writeAll(1, bytes);
        } else if (option == "--wait-for" && hasValue) {
            struct stat info;
            while (::stat(argv[i + 1], &info) != 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ++i;
        } else if ((option == "--spawn" || option == "--spawn-deaf") && hasValue) {
            spawn(std::atol(argv[++i]), option == "--spawn-deaf");
        } else if (option == "--long-line" && hasValue) {
            const long size = std::atol(argv[++i]);
            const std::string block(1 << 20, 'x');
            for (long left = size; left > 0; left -= long(block.size()))
                writeAll(1, block.substr(0, std::size_t(std::min<long>(left, long(block.size())))));
            writeAll(1, "\n");
        } else if (option == "--sleep" && hasValue) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(argv[++i])));
        } else if (option == "--flood" && hasValue) {
            const long lines = std::atol(argv[++i]);
            for (long n = 1; n <= lines; ++n)
                std::printf("line %09ld of the flood: 0.123456 1.234567 2.345678 3.45\n", n);
            std::fflush(stdout);
        } else if (option == "--read-data" && hasValue) {
            std::cout.flush();
            const int read = readData(argv[++i]);
            std::cout.flush();
            if (read != 0)
                exitCode = read;
        } else if (option == "--exit" && hasValue) {
            exitCode = std::atoi(argv[++i]);
        }
    }
    return exitCode;
}
