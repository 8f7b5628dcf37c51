#include "moment/locale_file.h"

#include <iostream>

#include "platform/locale_file.h"

namespace morvi {
namespace {

void log_line(std::string_view line) {
    std::cerr << "morvi: " << line << '\n';
}

}  // namespace

std::string start_language(const Environment& environment) {
    return interface_language(locale_file(), environment, log_line);
}

void remember_language(std::string_view language) {
    if (const auto file = locale_file()) {
        store_language(*file, language, log_line);
    }
}

void forget_language() {
    if (const auto file = locale_file()) {
        remove_stored_language(*file);
    }
}

}  // namespace morvi
