/*
 * Tests preview_frame_json, which writes a PreviewOverlay and an encoded PreviewImage into one
 * compact JSON object. The output is parsed with nlohmann::json and compared member by member. A
 * point becomes a two-number array, a point list an array of those, and chains one level deeper. A
 * NaN or infinity in any numeric member makes the whole frame fail with nullopt, since JSON has no
 * way to write such numbers.
 */
#include "preview/preview_frame.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

namespace morvi {
namespace {

using nlohmann::json;

// Neither value can be written as a JSON number, so either one spoils a frame.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Every member gets distinct values, so two members swapped in the output would fail their
// comparisons; the two chains have two points and one point.
PreviewOverlay overlay() {
    PreviewOverlay o;
    o.mode = "face";
    o.timestamp = 1234.5678901234;
    o.mouth = {{0.25, 0.5}, {0.75, 0.5}};
    o.center = {0.5, 0.5};
    o.chains = {{{0.1, 0.2}, {0.3, 0.4}}, {{0.9, 0.8}}};
    o.tips = {{0.3, 0.4}};
    o.faceRegion = {{0.2, 0.2}, {0.8, 0.2}, {0.5, 0.9}};
    o.facePoints = {{0.5, 0.5}, {0.1, 0.95}};
    o.nearPoints = {{0.5, 0.5}};
    return o;
}

// The image text is opaque to the function under test; only its exact return under "image", with
// 640 and 360 as width and height, is checked.
const PreviewImage kImage{"/9j/4AAQSkZJRg+/==", 640, 360};

TEST(PreviewFrameJson, CarriesEveryMemberByItsName) {
    const auto text = preview_frame_json(overlay(), kImage);
    ASSERT_TRUE(text);
    // Any space, newline or tab means the output was not written compactly.
    EXPECT_EQ(text->find_first_of(" \n\t"), std::string::npos) << "compact";

    const json frame = json::parse(*text);
    // Collecting the keys into a set checks that exactly these twelve members appear, with none
    // extra and none missing.
    std::set<std::string> keys;
    for (const auto& [key, value] : frame.items())
        keys.insert(key);
    EXPECT_EQ(keys, (std::set<std::string>{"image", "width", "height", "mode", "timestamp", "mouth",
                                           "center", "chains", "tips", "faceRegion", "facePoints",
                                           "nearPoints"}));

    EXPECT_EQ(frame["image"], "/9j/4AAQSkZJRg+/==");
    // The width must be written as a JSON integer, not as 640.0.
    EXPECT_TRUE(frame["width"].is_number_integer());
    EXPECT_EQ(frame["width"], 640);
    EXPECT_EQ(frame["height"], 360);
    EXPECT_EQ(frame["mode"], "face");
    // Exact equality needs the timestamp written with full double precision; the six significant
    // digits of default stream output would round this value.
    EXPECT_EQ(frame["timestamp"].get<double>(), 1234.5678901234) << "the frame's identity";
    EXPECT_EQ(frame["mouth"], json::parse("[[0.25,0.5],[0.75,0.5]]"));
    EXPECT_EQ(frame["center"], json::parse("[0.5,0.5]"));
    EXPECT_EQ(frame["chains"], json::parse("[[[0.1,0.2],[0.3,0.4]],[[0.9,0.8]]]"));
    EXPECT_EQ(frame["tips"], json::parse("[[0.3,0.4]]"));
    EXPECT_EQ(frame["faceRegion"], json::parse("[[0.2,0.2],[0.8,0.2],[0.5,0.9]]"));
    EXPECT_EQ(frame["facePoints"], json::parse("[[0.5,0.5],[0.1,0.95]]"));
    EXPECT_EQ(frame["nearPoints"], json::parse("[[0.5,0.5]]"));
}

TEST(PreviewFrameJson, EmptyOverlayGivesEmptyArrays) {
    PreviewOverlay empty;
    empty.mode = "mouth";
    const auto text = preview_frame_json(empty, kImage);
    ASSERT_TRUE(text);
    const json frame = json::parse(*text);
    // The center is a single point, so an empty overlay still writes it as [0,0] rather than an
    // empty array.
    EXPECT_EQ(frame["center"], json::parse("[0.0,0.0]"));
    for (const char* key : {"mouth", "chains", "tips", "faceRegion", "facePoints", "nearPoints"})
        EXPECT_EQ(frame[key], json::array()) << key;
}

TEST(PreviewFrameJson, NonFiniteNumberFailsTheFrame) {
    struct Case {
        const char* name;
        std::function<void(PreviewOverlay&)> spoil;
    };
    // Each case spoils one numeric member set by overlay(), so a finiteness check missing from any
    // one member's path is caught.
    const Case cases[] = {
        {"timestamp NaN", [](PreviewOverlay& o) { o.timestamp = kNaN; }},
        {"mouth point infinite", [](PreviewOverlay& o) { o.mouth[1].y = kInf; }},
        {"center NaN", [](PreviewOverlay& o) { o.center.x = kNaN; }},
        {"chain point -infinite", [](PreviewOverlay& o) { o.chains[1][0].x = -kInf; }},
        {"tip NaN", [](PreviewOverlay& o) { o.tips[0].y = kNaN; }},
        {"face region NaN", [](PreviewOverlay& o) { o.faceRegion[2].x = kNaN; }},
        {"face point infinite", [](PreviewOverlay& o) { o.facePoints[1].y = kInf; }},
        {"near point NaN", [](PreviewOverlay& o) { o.nearPoints[0].x = kNaN; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreviewOverlay spoiled = overlay();
        c.spoil(spoiled);
        // Comparing with nullopt, not just for falsiness, means a returned empty string would also
        // fail.
        EXPECT_EQ(preview_frame_json(spoiled, kImage), std::nullopt);
    }
}

}  // namespace
}  // namespace morvi
