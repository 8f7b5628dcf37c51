/*
 * Writes each warning to standard error as one line prefixed "morvi: ", with a single `fwrite`.
 */
#include "files/log.h"

#include <cstdio>
#include <string>

namespace morvi {

void log_warning(std::string_view message) {
    std::string line = "morvi: ";
    line.append(message);
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace morvi
