#pragma once

#include <QString>
#include <string>
#include <vector>

namespace yoklama {

// One terminal of the site.
struct TReader {
    int siraNo = 1; // sequence number; first field of its record lines
    QString IP = QStringLiteral("192.168.1.224");
    int Port = 5005;
    int cihazId = 1;   // device number passed to the terminal SDK
    int sifre = 0;     // numeric communication password
    std::string model; // model string, selects the driver

    bool operator==(const TReader&) const = default;
};

// The ordered list of terminals; element i is grid row i + 1 and section READER_<i+1>.
using TerminalTable = std::vector<TReader>;

} // namespace yoklama
