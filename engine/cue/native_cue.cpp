#include "cue/native_cue.h"

#include <utility>

namespace morvi {
namespace {

// How long after its nominal end a cue is ended even though its frames never got there.
constexpr double kSafetyMargin = 0.5;

}  // namespace

std::shared_ptr<NativeCue> NativeCue::create(SerialQueue& ui, const Clock& clock,
                                             CueSurface& surface,
                                             std::function<bool()> reduceMotion) {
    return std::shared_ptr<NativeCue>{new NativeCue{ui, clock, surface, std::move(reduceMotion)}};
}

NativeCue::NativeCue(SerialQueue& ui, const Clock& clock, CueSurface& surface,
                     std::function<bool()> reduceMotion)
    : ui_{ui}, clock_{clock}, surface_{surface}, reduceMotion_{std::move(reduceMotion)} {}

void NativeCue::show(std::int64_t style, std::int64_t intensity, double blur, double fadeInMs,
                     double holdMs, double fadeOutMs, std::uint64_t revision) {
    const CueRecipe recipe = CueRecipe::make(style, intensity, blur);
    onUi([weak = weak_from_this(), recipe, fadeInMs, holdMs, fadeOutMs, revision] {
        if (const auto self = weak.lock()) {
            const CueTimeline timeline{fadeInMs / 1000, holdMs / 1000, fadeOutMs / 1000,
                                       self->reduceMotion_()};
            self->present(recipe, timeline, revision);
        }
    });
}

void NativeCue::cancel() {
    onUi([weak = weak_from_this()] {
        const auto self = weak.lock();
        if (self && self->surface_.isVisible()) {
            self->finish(self->revision_, CueEvent::Complete);
        }
    });
}

void NativeCue::onUi(SerialQueue::Work work) {
    if (ui_.isCurrent()) {
        work();
    } else {
        ui_.async(std::move(work));
    }
}

void NativeCue::present(const CueRecipe& recipe, const CueTimeline& timeline,
                        std::uint64_t revision) {
    revision_ = revision;
    const std::optional<CueScreen> screen = surface_.screenUnderPointer();
    if (!screen) {
        // A cue already on screen would otherwise stay there for good: its end and its safety
        // timer would both find a newer revision and leave the panel alone.
        if (surface_.isVisible()) {
            safety_.reset();
            surface_.hide();
            removeAnimations();
        }
        send(CueEvent::Unavailable, static_cast<double>(revision), 0);
        return;
    }
    safety_.reset();
    // The level the screen shows, which lags the cue's own timeline while the surface holds a
    // cue for its picture.
    const double startLevel = surface_.isVisible() ? surface_.level() : 0.0;
    removeAnimations();
    surface_.show(*screen, CueScene{recipe});
    send(CueEvent::Shown, static_cast<double>(revision), available() ? 1 : 0);

    // Taken once the layers are built, so rendering their images does not eat into the fade-in.
    startedAt_ = clock_.monotonicSeconds();
    animating_ = revision;
    const std::weak_ptr<NativeCue> weak = weak_from_this();
    surface_.animate(cue_level_animation(timeline, startLevel, startedAt_), [weak, revision] {
        if (const auto self = weak.lock()) {
            self->animating_.reset();
            self->finish(revision, CueEvent::Complete);
        }
    });
    send(CueEvent::Committed, static_cast<double>(revision), timeline.total() * 1000);

    total_ = timeline.total();
    armSafety(revision, total_ + kSafetyMargin);
}

void NativeCue::armSafety(std::uint64_t revision, double delay) {
    safety_ = ui_.after(delay, [weak = weak_from_this(), revision] {
        const auto self = weak.lock();
        if (!self) {
            return;
        }
        // The surface may hold a cue at level 0 for a while and then run its whole timeline, or
        // take a few frames more to bring it down: its fade-out ends that much later.
        if (revision == self->revision_ && self->surface_.isVisible()) {
            const double due =
                self->startedAt_ + self->surface_.delay() + self->total_ + kSafetyMargin;
            const double left = due - self->clock_.monotonicSeconds();
            if (left > 0) {
                self->armSafety(revision, left);
                return;
            }
        }
        self->finish(revision, CueEvent::SafetyNet);
    });
}

void NativeCue::finish(std::uint64_t revision, CueEvent stage) {
    if (revision != revision_) {
        send(CueEvent::Superseded, static_cast<double>(revision_), 0);
        return;
    }
    if (!surface_.isVisible()) {
        return;
    }
    safety_.reset();
    send(stage, static_cast<double>(revision), (clock_.monotonicSeconds() - startedAt_) * 1000);
    surface_.hide();
    removeAnimations();
    send(CueEvent::Hidden, static_cast<double>(revision), 0);
}

void NativeCue::removeAnimations() {
    if (!animating_) {
        return;
    }
    // Animations taken away before their end still report it, a little later, as if they had
    // run out; for a replaced cue that report is what tells the caller it was superseded.
    ui_.async([weak = weak_from_this(), revision = *animating_] {
        if (const auto self = weak.lock()) {
            self->finish(revision, CueEvent::Complete);
        }
    });
    animating_.reset();
}

void NativeCue::send(CueEvent event, double a, double b) const {
    if (const NativeCallback callback = callback_.load()) {
        callback(static_cast<std::int32_t>(event), a, b);
    }
}

}  // namespace morvi
