#include "moment/locale_file.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "moment/system_language.h"
#include "moment/text_trim.h"

namespace morvi {

std::filesystem::path locale_file(const std::filesystem::path& app_folder) {
    return app_folder / "locale";
}

std::optional<std::string> language_in_locale_file(std::string_view content) {
    const std::string_view language = trim_white_space(content);
    if (language == "de" || language == "en") {
        return std::string(language);
    }
    return std::nullopt;
}

std::string start_language(const Environment& environment, const std::filesystem::path& locale) {
    std::ifstream file(locale, std::ios::binary);
    if (file) {
        const std::string content{std::istreambuf_iterator<char>(file), {}};
        if (!file.bad()) {
            if (std::optional<std::string> language = language_in_locale_file(content)) {
                return *language;
            }
        }
    }
    return system_language_code(environment);
}

void store_locale_file(const std::filesystem::path& file, std::string_view language) {
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << language << '\n';
}

void remove_locale_file(const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

}  // namespace morvi
