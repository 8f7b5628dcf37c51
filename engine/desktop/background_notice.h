#pragma once

#include <string_view>

#include "camera/alerts.h"
#include "preferences/preferences.h"

namespace morvi {

inline constexpr std::string_view kBackgroundExplainedKey = "morvi.background.explained.v1";

// The notice in the language ("en" English, any other German).
NoticeAlert backgroundNotice(std::string_view language);

// UI thread. Tells the user once, in the language the alerts speak, that the application keeps
// running when its window closes. The flag is stored before the notice is shown, so quitting
// while it is on screen does not bring it back at the next launch.
void showBackgroundNotice(Preferences& preferences, Alerts& alerts);

}  // namespace morvi
