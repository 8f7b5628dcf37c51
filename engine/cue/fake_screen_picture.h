#pragma once

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "cue/screen_picture.h"

namespace morvi {

// Hands out the pictures `picture` makes for the areas asked for (or none), and records the
// areas.
class FakeScreenPicture final : public ScreenPicture {
  public:
    using Picture = std::function<CueImage(const CueScreen& area)>;

    explicit FakeScreenPicture(Picture picture) : picture_{std::move(picture)} {}

    CueImage take(const CueScreen& area) override {
        {
            const std::lock_guard lock{mutex_};
            areas_.push_back(area);
        }
        return picture_(area);
    }

    std::vector<CueScreen> areas() const {
        const std::lock_guard lock{mutex_};
        return areas_;
    }

  private:
    mutable std::mutex mutex_;
    Picture picture_;
    std::vector<CueScreen> areas_;
};

}  // namespace morvi
