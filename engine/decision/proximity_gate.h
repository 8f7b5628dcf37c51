#pragma once

#include <optional>

namespace morvi {

// Decides from a stream of hand-to-target distances (in face widths) whether a hand has come
// close and stayed: hysteresis, smoothing, tolerance for short tracking gaps, and an approach
// episode that fires once. Times are seconds on one monotonic clock of the caller's choosing.
struct ProximityGate {
    explicit ProximityGate(double radius = 0.3, double hold = 2.0, bool continuousApproach = false)
        : radius(radius), hold(hold), continuousApproach(continuousApproach) {}

    // Qualifying samples must last this long (seconds) before the hold begins.
    static constexpr double candidatePhase = 0.35;

    // Coarse state for telemetry: 0 idle, 1 candidate, 2 near, 3 active, 4 active but uncertain,
    // 5 episode without the active flag.
    int phase() const;

    // Forgets everything but the parameters.
    void reset();

    // Feeds one sample; true exactly when this sample confirms a new episode. A distance counts
    // only when present, finite and not negative. Samples whose time is not finite or does not
    // advance are ignored.
    bool update(std::optional<double> distance, double now, std::optional<bool> handVisible);

    double radius;
    double hold;
    bool continuousApproach;
    bool active = false;
    bool uncertain = false;
    bool episode = false;
    std::optional<double> nearSince;
    std::optional<double> candidateSince;
    std::optional<double> smoothedDistance;
    std::optional<double> lastFinite;
    std::optional<double> awaySince;
    std::optional<double> missingSince;
    std::optional<double> lastSample;
    std::optional<double> reacquireSince;
    std::optional<double> noHandSince;

  private:
    void clearApproach();
    void dropCandidate();
    bool updateWithDistance(double distance, double now);
    bool updateWithoutDistance(double now, std::optional<bool> handVisible);
};

}  // namespace morvi
