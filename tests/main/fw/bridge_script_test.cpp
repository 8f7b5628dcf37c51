// The bridge script run in a bare JavaScriptCore context standing in for a frame: what it defines
// where, and what it sends through the message handler.
#include "fw/bridge_script.h"

#include <string>

#include <gtest/gtest.h>
#include <jsc/jsc.h>

namespace morvi::fw {
namespace {

constexpr char kSecret[] = "5ecre75ecre75ecre75ecre75ecre7ab";

// A frame with the given address, top or nested, whose message handler records each message as
// JSON and answers with a value envelope.
class Frame {
  public:
    Frame(const std::string& protocol, bool top, bool handler = true)
        : context_(jsc_context_new()) {
        run("var window = globalThis; var sent = [];"
            "window.top = " +
            std::string(top ? "window" : "{}") +
            ";"
            "window.location = {protocol: '" +
            protocol + "'};" +
            (handler ? "window.webkit = {messageHandlers: {morvi: {postMessage(message) {"
                       "  sent.push(JSON.stringify(message));"
                       "  return Promise.resolve('{\"value\":7}'); }}}};"
                     : "window.webkit = {messageHandlers: {}};"));
        run(bridge_script(true, true, kSecret));
    }
    ~Frame() { g_object_unref(context_); }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    // The script's value as text; an exception's message when it throws.
    std::string run(const std::string& script) {
        JSCValue* value = jsc_context_evaluate(context_, script.c_str(), -1);
        std::string text;
        if (JSCException* exception = jsc_context_get_exception(context_)) {
            text = std::string("threw ") + jsc_exception_get_message(exception);
            jsc_context_clear_exception(context_);
        } else {
            char* raw = jsc_value_to_string(value);
            text = raw;
            g_free(raw);
        }
        g_object_unref(value);
        return text;
    }

    // Settles a call's promise (microtasks run when the evaluation ends) and gives its outcome.
    std::string settle(const std::string& call) {
        run("var outcome = 'pending'; (" + call +
            ").then((value) => { outcome = 'value ' + JSON.stringify(value); },"
            "       (error) => { outcome = 'error ' + typeof error + ' ' + error; });");
        return run("outcome");
    }

  private:
    JSCContext* context_;
};

TEST(BridgeScript, DefinesTheGlobalOnlyInTheTopFrameOfAnApplicationPage) {
    struct Case {
        const char* protocol;
        bool top;
        bool handler;
        bool defined;
    };
    const Case cases[] = {
        {"morvi:", true, true, true},   {"http:", true, true, false},
        {"data:", true, true, false},   {"about:", true, true, false},
        {"morvi:", false, true, false}, {"http:", false, true, false},
        {"morvi:", true, false, false},
    };
    for (const Case& c : cases) {
        Frame frame(c.protocol, c.top, c.handler);
        const std::string expected = c.defined ? "true" : "false";
        EXPECT_EQ(frame.run("'__MORVI__' in window"), expected)
            << c.protocol << (c.top ? " top" : " nested") << (c.handler ? "" : " without handler");
        EXPECT_EQ(frame.run("'__MORVI_EVENT__' in window"), expected)
            << c.protocol << (c.top ? " top" : " nested") << (c.handler ? "" : " without handler");
    }
}

TEST(BridgeScript, SendsTheNameAsJsonTextWithTheSecret) {
    Frame frame("morvi:", true);
    EXPECT_EQ(frame.settle("window.__MORVI__.invoke('close_app', {a: 'Grüße'})"), "value 7");
    EXPECT_EQ(frame.run("sent.join('\\n')"),
              std::string(R"({"kind":"invoke","secret":")") + kSecret +
                  R"(","name":"\"close_app\"","args":"{\"a\":\"Grüße\"}"})");
    EXPECT_EQ(frame.settle("window.__MORVI__.startDragging()"), "value 7");
    EXPECT_EQ(frame.run("sent[1]"),
              std::string(R"({"kind":"drag","secret":")") + kSecret + R"("})");
}

TEST(BridgeScript, RefusesANameWithALoneSurrogateWithoutSendingIt) {
    Frame frame("morvi:", true);
    for (const char* name : {R"('close_app\uD800x')", R"('close_app\uDC00')", R"('\uD800')"}) {
        EXPECT_EQ(frame.settle(std::string("window.__MORVI__.invoke(") + name + ")"),
                  "error string command name is not valid text")
            << name;
    }
    EXPECT_EQ(frame.run("sent.length"), "0");
    // A pair is a character like any other.
    EXPECT_EQ(frame.settle(R"(window.__MORVI__.invoke('close_app\uD83D\uDE00'))"), "value 7");
    EXPECT_EQ(frame.run("sent.length"), "1");
}

TEST(BridgeScript, PageScriptsCannotReplaceTheGlobalOrItsHandler) {
    Frame frame("morvi:", true);
    frame.run(
        "try { window.__MORVI__ = {}; } catch (e) {}"
        "try { window.__MORVI__.invoke = null; } catch (e) {}"
        "window.webkit.messageHandlers.morvi.postMessage = () => Promise.resolve('x');");
    EXPECT_EQ(frame.settle("window.__MORVI__.invoke('x')"), "value 7");
}

}  // namespace
}  // namespace morvi::fw
