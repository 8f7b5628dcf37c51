#pragma once

#include <string_view>

#include "camera/alerts.h"
#include "platform/preferences.h"

namespace morvi {

inline constexpr std::string_view kBackgroundExplainedKey = "morvi.background.explained.v1";

// UI thread. Tells the user once that the application keeps running when its window closes.
// The flag is stored before the notice is shown, so quitting while it is on screen does not
// bring it back at the next launch.
void showBackgroundNotice(Preferences& preferences, Alerts& alerts);

}  // namespace morvi
