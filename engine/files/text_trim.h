#pragma once

#include <string_view>

namespace morvi {

// The text without white space at either end; Unicode white space counts when the text is valid
// UTF-8, otherwise only ASCII white space does.
std::string_view trim_white_space(std::string_view text);

}  // namespace morvi
