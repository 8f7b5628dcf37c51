#include "fw/focus_wrap_script.h"

namespace morvi::fw {
namespace {

// The stops of the keyboard's sequential order: elements that take the focus, with a tab index of
// 0 or more, neither disabled (a disabled fieldset's controls included) nor inert, drawn and
// visible; those with a positive tab index first, by it, then the rest in document order. Radio
// groups, which the pages do not use, are taken as one stop per button.
constexpr char kScript[] = R"js(
  const reachable = [...document.querySelectorAll(
      'a[href], area[href], button, input:not([type="hidden"]), select, textarea, iframe,' +
      ' summary, [tabindex], [contenteditable]')]
      .filter((element) => element.tabIndex >= 0 && !element.matches(':disabled') &&
              element.closest('[inert]') === null && element.getClientRects().length > 0 &&
              getComputedStyle(element).visibility === 'visible');
  const order = [
    ...reachable.filter((element) => element.tabIndex > 0)
        .sort((first, second) => first.tabIndex - second.tabIndex),
    ...reachable.filter((element) => element.tabIndex === 0),
  ];
  const target = forward ? order[0] : order[order.length - 1];
  if (target !== undefined) {
    target.focus({focusVisible: true});
  }
)js";

}  // namespace

std::string focus_wrap_script(bool forward) {
    return std::string("(() => {\n  const forward = ") + (forward ? "true" : "false") + ";" +
           kScript + "})();\n";
}

}  // namespace morvi::fw
