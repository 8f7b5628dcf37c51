#pragma once

#include <mutex>
#include <utility>
#include <vector>

#include "cue/screen_picture.h"

namespace morvi {

// Hands out one chosen picture (or none) and records the areas asked for.
class FakeScreenPicture final : public ScreenPicture {
  public:
    explicit FakeScreenPicture(CueImage picture) : picture_{std::move(picture)} {}

    CueImage take(const CueScreen& area) override {
        const std::lock_guard lock{mutex_};
        areas_.push_back(area);
        return picture_;
    }

    std::vector<CueScreen> areas() const {
        const std::lock_guard lock{mutex_};
        return areas_;
    }

  private:
    mutable std::mutex mutex_;
    CueImage picture_;
    std::vector<CueScreen> areas_;
};

}  // namespace morvi
