#pragma once

namespace morvi {

// Whether GTK's settings say the desktop's theme is dark; false when GTK has no settings (no
// display). On the UI thread.
bool gtk_theme_is_dark();

}  // namespace morvi
