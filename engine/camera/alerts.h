#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace morvi {

struct CameraChoiceItem {
    std::string title;
    bool enabled = false;
};

// The camera choice as the user sees it: one pop-up item per listed camera, in list order (an
// item's index is its tag).
struct CameraChoiceAlert {
    std::string message;
    std::string informativeText;
    std::vector<CameraChoiceItem> items;
    std::optional<std::size_t> selected;
    std::string firstButton;
    bool firstButtonEnabled = false;
    std::string secondButton;
};

// How the choice ended: which button, and the item selected in the pop-up at that moment.
struct CameraChoiceAnswer {
    bool firstButton = false;
    std::optional<std::size_t> selected;
};

// A notice with a single button whose answer is not used.
struct NoticeAlert {
    std::string message;
    std::string informativeText;
    std::string button;
};

// Modal alerts on the UI thread. Only the UI thread calls them; they return without waiting for
// the user.
class Alerts {
  public:
    virtual ~Alerts() = default;
    // The language the person reads dialogs in, "de" or "en": asked each time a dialog opens, so
    // that a language chosen meanwhile applies.
    virtual std::string language() = 0;
    // `answered` runs on the UI thread once the user has answered.
    virtual void chooseCamera(const CameraChoiceAlert& alert,
                              std::function<void(CameraChoiceAnswer)> answered) = 0;
    virtual void notice(const NoticeAlert& alert) = 0;
};

}  // namespace morvi
