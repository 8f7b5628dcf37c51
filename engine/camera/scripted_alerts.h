#pragma once

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "camera/alerts.h"

namespace morvi {

// Alerts for tests: records what would be shown and leaves each camera choice open until the
// test answers it. One thread only.
class ScriptedAlerts final : public Alerts {
  public:
    // German until the test chooses another.
    std::string language() override { return language_; }
    void setLanguage(std::string language) { language_ = std::move(language); }
    void chooseCamera(const CameraChoiceAlert& alert,
                      std::function<void(CameraChoiceAnswer)> answered) override;
    void notice(const NoticeAlert& alert) override;

    // Answers the oldest open choice; false when none is open.
    bool answer(CameraChoiceAnswer answer);
    // Runs while a notice is on screen, as the user would see the world then.
    void setOnNotice(std::function<void(const NoticeAlert&)> onNotice);

    const std::vector<CameraChoiceAlert>& choices() const { return choices_; }
    std::size_t openChoices() const { return open_.size(); }
    const std::vector<NoticeAlert>& notices() const { return notices_; }

  private:
    std::string language_ = "de";
    std::vector<CameraChoiceAlert> choices_;
    std::deque<std::function<void(CameraChoiceAnswer)>> open_;
    std::vector<NoticeAlert> notices_;
    std::function<void(const NoticeAlert&)> onNotice_;
};

}  // namespace morvi
