#pragma once

#include <string>
#include <string_view>

namespace morvi {

// The shell's own texts in German and English. Texts are produced in German where they arise and
// translated only for display; every function treats exactly "en" as English and any other
// language code as German.
namespace moment {

// The menu label for the key; empty for a key it does not know.
std::string label(std::string_view language, std::string_view key);

// The German status text as shown in the language: unchanged unless English, where a known text
// is replaced and an unknown one is shown as it is.
std::string translate(std::string_view language, std::string_view german);

// What the main window shows in place of its page once the page is not loaded again.
struct PageLostNotice {
    std::string title;
    std::string text;
};
PageLostNotice page_lost_notice(std::string_view language);

}  // namespace moment
}  // namespace morvi
