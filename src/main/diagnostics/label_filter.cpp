/*
 * Turns a page text into a short label that cannot break a CSV row.
 */
#include "diagnostics/label_filter.h"

namespace morvi::diagnostics {
namespace {

bool kept(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

}  // namespace

// The limit counts only kept characters: with limit 3, "a,b c" gives "abc"; a limit of 0 gives an
// empty label.
std::string diagnostic_label(std::string_view text, std::size_t limit) {
    std::string label;
    for (const char c : text) {
        if (label.size() == limit) {
            break;
        }
        if (kept(c)) {
            label += c;
        }
    }
    return label;
}

}  // namespace morvi::diagnostics
