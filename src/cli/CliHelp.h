#pragma once

#include <string>

namespace yoklama::cli {

// yoklama-cli --help: the usage lines and paragraphs of the command table,
// the option table's lines, and the exit codes.
std::string helpText();

} // namespace yoklama::cli
