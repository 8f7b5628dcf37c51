/*
 * Each log line goes to std::cerr and ends with a newline.
 */
#include "fw/log.h"

#include <iostream>

namespace morvi::fw {

void log_line(std::string_view text) {
    std::cerr << "morvi: " << text << '\n';
}

}  // namespace morvi::fw
