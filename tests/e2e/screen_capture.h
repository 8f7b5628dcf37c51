#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include <X11/Xlib.h>

#include "support/screen_picture.h"

namespace morvi::test {

// What the screen shows now, after every window and the compositor; nothing when it cannot be
// read.
std::optional<ScreenPicture> capture_screen(Display* display);
// The same of a few rows only, one above the other: quick enough to follow a cue frame by frame.
std::optional<ScreenPicture> capture_screen_rows(Display* display, const std::vector<int>& rows);

// Keeps the picture as a PNG file; false when it cannot be written.
bool save_png(const ScreenPicture& picture, const std::filesystem::path& file);

}  // namespace morvi::test
