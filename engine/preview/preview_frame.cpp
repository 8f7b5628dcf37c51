/*
 * Serialises a preview image and its overlay into one compact JSON object with nlohmann::json.
 * Each point is written as a two-element [x, y] array, and each hand chain as an array of such
 * points. Before dumping, the whole document is scanned recursively, so a NaN or infinite
 * coordinate or timestamp rejects the frame instead of reaching the page as null.
 */
#include "preview/preview_frame.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

namespace morvi {

namespace {

using nlohmann::json;

json point(const Point& p) {
    return json::array({p.x, p.y});
}

json points(const std::vector<Point>& list) {
    json array = json::array();
    for (const Point& p : list)
        array.push_back(point(p));
    return array;
}

// The JSON writer would put null where a number is NaN or infinite.
bool all_finite(const json& value) {
    if (value.is_number_float())
        return std::isfinite(value.get<double>());
    if (value.is_structured())
        return std::all_of(value.begin(), value.end(), [](const json& v) { return all_finite(v); });
    return true;
}

}  // namespace

std::optional<std::string> preview_frame_json(const PreviewOverlay& overlay,
                                              const PreviewImage& image) {
    json chains = json::array();
    for (const auto& chain : overlay.chains)
        chains.push_back(points(chain));

    const json document = {
        {"image", image.base64},
        {"width", image.width},
        {"height", image.height},
        {"mode", overlay.mode},
        {"timestamp", overlay.timestamp},
        {"mouth", points(overlay.mouth)},
        {"center", point(overlay.center)},
        {"chains", std::move(chains)},
        {"tips", points(overlay.tips)},
        {"faceRegion", points(overlay.faceRegion)},
        {"facePoints", points(overlay.facePoints)},
        {"nearPoints", points(overlay.nearPoints)},
    };
    if (!all_finite(document))
        return std::nullopt;
    return document.dump();
}

}  // namespace morvi
