#include "moment/environment.h"

#include <optional>
#include <string>
#include <string_view>

#include "platform/app_support.h"

namespace morvi {

std::filesystem::path home_folder(const Environment& environment) {
    const std::optional<std::string> home = environment("HOME");
    const std::optional<std::string> account = account_home_folder();
    const auto view = [](const std::optional<std::string>& text) {
        return text ? std::optional<std::string_view>(*text) : std::nullopt;
    };
    // The engine's rule, so that the shell's files, the pages' data and the engine's own land in
    // one folder. With no home at all the shell's few files go to the working folder.
    return choose_home_folder(view(home), view(account)).value_or(".");
}

}  // namespace morvi
