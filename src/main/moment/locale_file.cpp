#include "moment/locale_file.h"

#include <iostream>

#include "platform/app_support.h"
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

// A folder that takes no files in this run was reported once, when the application settled it.
void remember_language(std::string_view language) {
    if (const auto file = locale_file(); file && morvi_support_folder_writable()) {
        store_language(*file, language, log_line);
    }
}

void forget_language() {
    if (const auto file = locale_file(); file && morvi_support_folder_writable()) {
        remove_stored_language(*file);
    }
}

}  // namespace morvi
