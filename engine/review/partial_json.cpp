/*
 * Salvages the complete top-level members of a broken JSON object by running nlohmann's SAX parser
 * with a collector that rebuilds values from its events. The collector keeps a stack of containers
 * still open below the top object. A value completed at depth zero becomes a member under the last
 * top-level key; deeper values go into their parent. A value outside an object or a parse error
 * stops the parser, and the members finished so far are returned.
 */
#include "review/partial_json.h"

namespace morvi {

namespace {

using nlohmann::json;

// Builds each top-level member from the parser's events and hands it over once it is complete;
// stops at the first error.
class MemberCollector final : public nlohmann::json_sax<json> {
  public:
    std::vector<std::pair<std::string, json>> members;

    bool null() override { return add(nullptr); }
    bool boolean(bool value) override { return add(value); }
    bool number_integer(number_integer_t value) override { return add(value); }
    bool number_unsigned(number_unsigned_t value) override { return add(value); }
    bool number_float(number_float_t value, const string_t&) override { return add(value); }
    bool string(string_t& value) override { return add(value); }
    bool binary(binary_t& value) override { return add(json::binary(value)); }
    bool start_object(std::size_t) override { return open(json::object()); }
    bool start_array(std::size_t) override { return open(json::array()); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t& name) override {
        (open_.empty() ? memberKey_ : open_.back().nextKey) = name;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const json::exception&) override {
        return false;
    }

  private:
    struct Open {
        json value;
        std::string nextKey;
    };

    bool open(json container) {
        if (!inTopObject_) {
            // Only an object holds members; anything else ends the reading here.
            inTopObject_ = container.is_object();
            return inTopObject_;
        }
        open_.push_back({std::move(container), {}});
        return true;
    }

    bool close() {
        if (open_.empty()) {
            inTopObject_ = false;  // the top object is complete
            return true;
        }
        json done = std::move(open_.back().value);
        open_.pop_back();
        // A finished nested container is added like a scalar. A nested member therefore appears
        // only once it closes, so {"a":1,"b":[2, yields just a.
        return add(std::move(done));
    }

    bool add(json value) {
        // A scalar before any object means the text is not an object, and returning false stops
        // the parser.
        if (!inTopObject_)
            return false;
        if (open_.empty()) {
            members.emplace_back(memberKey_, std::move(value));
        } else if (Open& parent = open_.back(); parent.value.is_array()) {
            parent.value.push_back(std::move(value));
        } else {
            parent.value[parent.nextKey] = std::move(value);
        }
        return true;
    }

    bool inTopObject_ = false;
    std::string memberKey_;
    std::vector<Open> open_;
};

}  // namespace

std::vector<std::pair<std::string, json>> completeMembers(std::string_view text) {
    MemberCollector collector;
    // With strict false the parser stops after the first value without requiring the text to end
    // there. Its result is ignored because members already holds whatever was completed.
    json::sax_parse(text.begin(), text.end(), &collector, json::input_format_t::json,
                    /*strict=*/false);
    return std::move(collector.members);
}

}  // namespace morvi
