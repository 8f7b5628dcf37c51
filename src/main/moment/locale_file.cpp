/*
 * Wraps the engine's locale-file calls for a run whose path may be empty, meaning no file. Reading
 * passes no path at all, while storing and removing skip the call. Every report goes to standard
 * error as one line prefixed "morvi: ".
 */
#include "moment/locale_file.h"

#include <iostream>

namespace morvi {
namespace {

void log_line(std::string_view line) {
    std::cerr << "morvi: " << line << '\n';
}

}  // namespace

std::string start_language(const Environment& environment, const std::filesystem::path& file) {
    if (file.empty()) {
        return interface_language(std::nullopt, environment, log_line);
    }
    return interface_language(file, environment, log_line);
}

void store_locale_file(const std::filesystem::path& file, std::string_view language) {
    if (!file.empty()) {
        store_language(file, language, log_line);
    }
}

void remove_locale_file(const std::filesystem::path& file) {
    if (!file.empty()) {
        remove_stored_language(file, log_line);
    }
}

}  // namespace morvi
