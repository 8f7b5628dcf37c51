#include "desktop/background_notice.h"

namespace morvi {

void showBackgroundNotice(Preferences& preferences, Alerts& alerts) {
    if (preferences.getBool(kBackgroundExplainedKey).value_or(false))
        return;
    preferences.set(kBackgroundExplainedKey, true);
    alerts.notice({"Morvi bleibt geöffnet.",
                   "Das Fenster wird ausgeblendet. Eine laufende Erkennung bleibt aktiv. Über den "
                   "Ring im Statusbereich der Leiste öffnest du Morvi wieder. Mit ‚Morvi beenden‘ "
                   "oder Strg+Q beendest du die App vollständig.",
                   "Verstanden"});
}

}  // namespace morvi
