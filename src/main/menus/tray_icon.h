#pragma once

#include <string_view>

#include "fw/menu.h"

namespace morvi {

// The tray icon: a ring open in its upper right with a dot in the opening, 36 × 36, the shape in
// the alpha channel. Panels do not tint it, and the panel's shade need not follow the theme, so
// the mark is two-toned and reads on light and dark panels alike: the template image is black
// outside with a white inner half, the variant for a dark theme white outside and black inside.
fw::Image tray_template_icon();
fw::Image tray_light_icon();

// Whether the desktop's theme is dark, from GTK's dark-theme preference and the theme's name
// ("Adwaita-dark", "Yaru:dark").
bool theme_is_dark(bool prefers_dark_theme, std::string_view theme_name);

}  // namespace morvi
