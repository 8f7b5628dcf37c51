/*
 * Builds the notice that closing the window leaves Morvi running, and shows it only while a stored
 * preference flag is unset.
 */
#include "desktop/background_notice.h"

namespace morvi {

NoticeAlert backgroundNotice(std::string_view language) {
    if (language == "en") {
        return {"Morvi stays open.",
                "The window is hidden. A running detection stays active. Reopen Morvi from the "
                "ring in the panel's status area. Quit completely with ‘Quit Morvi’ or Ctrl+Q.",
                "Got it"};
    }
    // Every language other than exactly "en", including an empty string or "en-GB", gets the
    // German text.
    return {"Morvi bleibt geöffnet.",
            "Das Fenster wird ausgeblendet. Eine laufende Erkennung bleibt aktiv. Über den Ring im "
            "Statusbereich der Leiste öffnest du Morvi wieder. Mit ‚Morvi beenden‘ oder Strg+Q "
            "beendest du die App vollständig.",
            "Verstanden"};
}

void showBackgroundNotice(Preferences& preferences, Alerts& alerts) {
    if (preferences.getBool(kBackgroundExplainedKey).value_or(false))
        return;
    // The flag is written before the alert is shown.
    preferences.set(kBackgroundExplainedKey, true);
    alerts.notice(backgroundNotice(alerts.language()));
}

}  // namespace morvi
