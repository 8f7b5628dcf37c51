#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "fw/host.h"

namespace morvi::cue {

// Work posted to the UI thread on behalf of an owner that may be gone by the time the work comes
// up; the work then does nothing. Posting is safe from any thread while the owner lives; the
// owner is destroyed on the UI thread.
class OwnedPosts {
  public:
    explicit OwnedPosts(fw::Host& host) : host_(host) {}

    void post(std::function<void()> work) {
        host_.post([alive = std::weak_ptr<const bool>(alive_), work = std::move(work)] {
            if (alive.lock()) {
                work();
            }
        });
    }

  private:
    fw::Host& host_;
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

}  // namespace morvi::cue
