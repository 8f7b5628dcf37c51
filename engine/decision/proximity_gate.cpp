/*
 * Turns timed distance samples into a signal that fires once per episode, keeping every timer and
 * flag in the struct's public fields. update checks the clock and drops progress after long gaps,
 * then passes a usable distance to updateWithDistance and anything else to updateWithoutDistance.
 * An approach runs candidate, near, then active with episode; only a confirmed distance away or a
 * hand seen gone ends the episode.
 */
#include "decision/proximity_gate.h"

#include <cmath>

namespace morvi {

namespace {

// Release sits above the radius: with radius 0.3 only 0.405 or more counts as away, so distances
// between the two neither approach nor release.
constexpr double kReleaseFactor = 1.35;
// A smoothed 0.5 and a sample of 0.2 give 0.5 + (0.2 − 0.5) × 0.2 = 0.44.
constexpr double kSmoothingWeight = 0.2;
constexpr double kContinuousGap = 0.2;
constexpr double kApproachGap = 0.55;
constexpr double kEpisodeGap = 1.0;
constexpr double kStaleDistance = 0.55;
constexpr double kConfirmedAway = 0.65;
constexpr double kRegain = 0.65;
constexpr double kHandGone = 0.55;
constexpr double kLongLoss = 8.0;

}  // namespace

// Tested from the furthest state down; active is only ever set together with or during an episode.
int ProximityGate::phase() const {
    if (active && uncertain)
        return 4;
    if (active)
        return 3;
    if (episode)
        return 5;
    if (nearSince)
        return 2;
    if (candidateSince)
        return 1;
    return 0;
}

void ProximityGate::reset() {
    *this = ProximityGate(radius, hold, continuousApproach);
}

void ProximityGate::clearApproach() {
    nearSince.reset();
    candidateSince.reset();
    smoothedDistance.reset();
}

// Outside continuous mode a started hold survives samples that miss the radius; only the candidate
// phase restarts.
void ProximityGate::dropCandidate() {
    candidateSince.reset();
    if (continuousApproach) {
        nearSince.reset();
        smoothedDistance.reset();
    }
}

bool ProximityGate::update(std::optional<double> distance, double now,
                           std::optional<bool> handVisible) {
    if (!std::isfinite(now))
        return false;
    if (lastSample && now <= *lastSample)
        return false;

    if (lastSample) {
        const double gap = now - *lastSample;
        if (continuousApproach && !episode && gap > kContinuousGap)
            clearApproach();
        if (!episode && gap > kApproachGap) {
            clearApproach();
            awaySince.reset();
        }
        if (gap > kEpisodeGap) {
            clearApproach();
            awaySince.reset();
            // The hand was last seen before the gap, not now.
            if (episode && !missingSince)
                missingSince = lastSample;
        }
        if (gap > kApproachGap)
            reacquireSince.reset();
    }

    // Compared with lastFinite before this sample updates it; episode stays set, so a later
    // approach can regain active.
    if (episode && lastFinite && now - *lastFinite >= kLongLoss)
        active = false;

    // Set before dispatch, so the next gap counts from this sample even when it has no distance.
    lastSample = now;

    if (distance && std::isfinite(*distance) && *distance >= 0.0) {
        return updateWithDistance(*distance, now);
    }
    return updateWithoutDistance(now, handVisible);
}

bool ProximityGate::updateWithDistance(double d, double now) {
    if (!episode && lastFinite && now - *lastFinite > kStaleDistance)
        clearApproach();
    lastFinite = now;
    noHandSince.reset();
    missingSince.reset();
    uncertain = false;

    // Away must last 0.65 s without a break; awaySince keeps the first away sample until a closer
    // one clears it.
    if (d >= radius * kReleaseFactor) {
        if (continuousApproach && !episode) {
            nearSince.reset();
            smoothedDistance.reset();
        }
        candidateSince.reset();
        reacquireSince.reset();
        if (!awaySince)
            awaySince = now;
        if (now - *awaySince >= kConfirmedAway) {
            active = false;
            episode = false;
            clearApproach();
        }
        return false;
    }

    awaySince.reset();

    // During an episode nothing fires again; an inactive gate regains active after 0.65 s within
    // the radius.
    if (episode) {
        if (active)
            return false;
        if (d <= radius) {
            if (!reacquireSince)
                reacquireSince = now;
            if (now - *reacquireSince >= kRegain) {
                active = true;
                reacquireSince.reset();
            }
        } else {
            reacquireSince.reset();
        }
        // Regaining an episode is not a new one.
        return false;
    }

    smoothedDistance =
        smoothedDistance ? *smoothedDistance + (d - *smoothedDistance) * kSmoothingWeight : d;
    if (d <= radius && *smoothedDistance <= radius) {
        if (!nearSince) {
            if (!candidateSince)
                candidateSince = now;
            // With hold 2.0 and steady samples within the radius, nearSince starts 0.35 s after
            // the first one and the episode fires at about 2.35 s.
            if (now - *candidateSince < candidatePhase)
                return false;
            nearSince = now;
            candidateSince.reset();
        }
        if (now - *nearSince >= hold) {
            active = true;
            episode = true;
            return true;
        }
        return false;
    }
    dropCandidate();
    return false;
}

bool ProximityGate::updateWithoutDistance(double now, std::optional<bool> handVisible) {
    if (continuousApproach && !episode) {
        nearSince.reset();
        smoothedDistance.reset();
    }
    candidateSince.reset();
    awaySince.reset();
    reacquireSince.reset();

    // No flag counts as a visible hand whose distance was lost, so an episode turns uncertain
    // instead of ending.
    if (handVisible.value_or(true)) {
        noHandSince.reset();
        if (episode) {
            if (!missingSince)
                missingSince = now;
            uncertain = true;
            if (now - *missingSince >= kLongLoss)
                active = false;
        } else if (lastFinite && now - *lastFinite > kStaleDistance) {
            clearApproach();
        }
        return false;
    }

    // A hand known to be absent for 0.55 s ends the episode outright.
    if (!noHandSince)
        noHandSince = now;
    uncertain = false;
    if (now - *noHandSince >= kHandGone) {
        active = false;
        episode = false;
        missingSince.reset();
        clearApproach();
    }
    return false;
}

}  // namespace morvi
