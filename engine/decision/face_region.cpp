#include "decision/face_region.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace morvi {

namespace {

constexpr double kMaxYaw = 0.65;
constexpr std::size_t kMinContourPoints = 5;
constexpr std::size_t kMinBrowPoints = 2;
// Brow centres closer than this share of the box width give no usable face direction.
constexpr double kMinBrowSpacing = 0.1;
// The forehead reaches about this share of the face height above the brows.
constexpr double kForeheadShift = 0.22;

// False for NaN and the infinities too.
bool in_unit(double value) {
    return value >= 0.0 && value <= 1.0;
}

bool all_in_image(std::span<const Point> points) {
    return std::all_of(points.begin(), points.end(),
                       [](const Point& p) { return in_unit(p.x) && in_unit(p.y); });
}

Point mean(std::span<const Point> points) {
    double x = 0.0;
    double y = 0.0;
    for (const Point& p : points) {
        x += p.x;
        y += p.y;
    }
    const auto count = static_cast<double>(points.size());
    return {x / count, y / count};
}

// Keeps the shifted points inside the image; NaN (from an overflowing shift) goes to 0.
double clamp_unit(double value) {
    if (!(value > 0.0))
        return 0.0;
    return value > 1.0 ? 1.0 : value;
}

double cross(const Point& o, const Point& a, const Point& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

template <typename Iterator>
void append_chain(Iterator first, Iterator last, std::vector<Point>& stack) {
    const std::size_t base = stack.size();
    for (Iterator it = first; it != last; ++it) {
        // Pops on zero too, so collinear points never reach the hull; a NaN cross pops as well.
        while (stack.size() - base >= 2 &&
               !(cross(stack[stack.size() - 2], stack.back(), *it) > 0.0)) {
            stack.pop_back();
        }
        stack.push_back(*it);
    }
    // The chain's last point starts the other chain.
    if (stack.size() > base)
        stack.pop_back();
}

}  // namespace

std::optional<FaceRegion> FaceRegion::make(std::span<const Point> contour,
                                           std::span<const Point> leftBrow,
                                           std::span<const Point> rightBrow, Rect box,
                                           double aspect, double yaw) {
    if (!(box.width > 0.0 && box.height > 0.0))
        return std::nullopt;
    if (!(std::isfinite(aspect) && aspect > 0.0))
        return std::nullopt;
    if (!(std::isfinite(yaw) && std::fabs(yaw) <= kMaxYaw))
        return std::nullopt;
    if (contour.size() < kMinContourPoints || leftBrow.size() < kMinBrowPoints ||
        rightBrow.size() < kMinBrowPoints) {
        return std::nullopt;
    }
    if (!all_in_image(contour) || !all_in_image(leftBrow) || !all_in_image(rightBrow)) {
        return std::nullopt;
    }
    if (!(std::isfinite(box.width) && std::isfinite(box.height)))
        return std::nullopt;

    const Point left = mean(leftBrow);
    const Point right = mean(rightBrow);
    const Point& a = right.x < left.x ? right : left;
    const Point& b = right.x < left.x ? left : right;
    const double dx = b.x - a.x;
    const double dyA = (b.y - a.y) * aspect;
    const double len = std::hypot(dx, dyA);
    if (len <= kMinBrowSpacing * box.width)
        return std::nullopt;

    // Perpendicular to the brow line, turned towards the top of an upright face; computed in
    // width units so that the turn is a true right angle in the picture.
    const double s = box.height * aspect * kForeheadShift;
    const double shiftX = s * (-dyA / len);
    const double shiftY = s * (dx / len) / aspect;

    std::vector<Point> points;
    points.reserve(contour.size() + 2 * (leftBrow.size() + rightBrow.size()));
    points.insert(points.end(), contour.begin(), contour.end());
    points.insert(points.end(), leftBrow.begin(), leftBrow.end());
    points.insert(points.end(), rightBrow.begin(), rightBrow.end());
    for (std::span<const Point> brow : {leftBrow, rightBrow}) {
        for (const Point& p : brow) {
            points.push_back({clamp_unit(p.x + shiftX), clamp_unit(p.y + shiftY)});
        }
    }

    std::vector<Point> hull = convexHull(std::move(points));
    if (hull.size() < 3)
        return std::nullopt;
    return FaceRegion(std::move(hull), box.width, aspect);
}

std::vector<Point> FaceRegion::convexHull(std::vector<Point> points) {
    std::stable_sort(points.begin(), points.end(), [](const Point& p, const Point& q) {
        return p.x < q.x || (p.x == q.x && p.y < q.y);
    });
    std::vector<Point> hull;
    hull.reserve(2 * points.size());
    append_chain(points.begin(), points.end(), hull);
    append_chain(points.rbegin(), points.rend(), hull);
    return hull;
}

std::optional<double> FaceRegion::distance(Point point) const {
    const double x = point.x;
    const double y = point.y;
    if (!in_unit(x) || !in_unit(y))
        return std::nullopt;
    if (polygon_.size() < 3 || !(width_ > 0.0) || !(aspect_ > 0.0))
        return std::nullopt;

    bool inside = false;
    double nearest = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < polygon_.size(); ++i) {
        const Point& pi = polygon_[i];
        const Point& pj = polygon_[(i + 1) % polygon_.size()];
        if ((pi.y > y) != (pj.y > y) && x < pi.x + (y - pi.y) * (pj.x - pi.x) / (pj.y - pi.y)) {
            inside = !inside;
        }
        const double ex = pj.x - pi.x;
        const double ey = (pj.y - pi.y) * aspect_;
        const double length2 = ex * ex + ey * ey;
        double t = 0.0;
        if (length2 > 0.0) {
            t = ((x - pi.x) * ex + (y - pi.y) * aspect_ * ey) / length2;
            t = !(t > 0.0) ? 0.0 : std::min(t, 1.0);
        }
        nearest = std::min(nearest, std::hypot(x - pi.x - ex * t, (y - pi.y) * aspect_ - ey * t));
    }
    return inside ? 0.0 : nearest / width_;
}

}  // namespace morvi
