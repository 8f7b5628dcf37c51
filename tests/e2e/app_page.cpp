#include "app_page.h"

#include <sstream>
#include <vector>

namespace morvi::test {

std::optional<std::string> AppPage::run(const std::string& script) {
    probe_.send("run " + script);
    const std::optional<std::string> answer = probe_.await("value ");
    if (!answer || answer->starts_with("value !")) {
        return std::nullopt;
    }
    return answer->substr(6);
}

std::string AppPage::text(const std::string& id) {
    return run("(document.getElementById(" + quoted(id) + ")?.textContent ?? '').trim()")
        .value_or("");
}

bool AppPage::click(const std::string& selector) {
    const std::optional<std::string> centre =
        run("(() => { const e = document.querySelector(" + quoted(selector) +
            "); if (!e || e.getClientRects().length === 0) return '';"
            " e.scrollIntoView({block: 'center', behavior: 'instant'});"
            " const r = e.getBoundingClientRect();"
            " return Math.round(r.left + r.width / 2) + ' ' + Math.round(r.top + r.height / 2);"
            " })()");
    int x = 0;
    int y = 0;
    if (!centre || !(std::istringstream(*centre) >> x >> y)) {
        return false;
    }
    // Without --sync, which waits for a motion that never comes when the pointer already rests
    // there (a second click on the same element): the server takes the move before the click.
    return run_tool({"xdotool", "mousemove", "--window", std::to_string(main_), std::to_string(x),
                     std::to_string(y), "click", "1"});
}

}  // namespace morvi::test
