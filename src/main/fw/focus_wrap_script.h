#pragma once

#include <string>

namespace morvi::fw {

// Evaluated in a page whose keyboard focus has just left its last control (forward) or its first
// (backward): puts the focus, with the keyboard's ring, on the page's first or last control that
// Tab reaches, so that the keyboard goes round the page. A page with no such control is left as
// it is.
std::string focus_wrap_script(bool forward);

}  // namespace morvi::fw
