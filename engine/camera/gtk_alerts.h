#pragma once

#include "camera/alerts.h"

namespace morvi {

// Alerts as modal GTK message dialogs that return at once and answer through their response,
// never through a loop of their own. An alert still open when the application shuts down closes
// as cancelled. Without a display nothing is shown: the camera choice answers as cancelled at once.
class GtkAlerts final : public Alerts {
  public:
    // The interface language the user chose, else the system's.
    std::string language() override;
    // The cameras are a combo box of 380 x 30 pixels under the texts; items of unusable
    // cameras cannot be picked. The affirmative button sits on the right, as GTK places it.
    void chooseCamera(const CameraChoiceAlert& alert,
                      std::function<void(CameraChoiceAnswer)> answered) override;
    void notice(const NoticeAlert& alert) override;
};

}  // namespace morvi
