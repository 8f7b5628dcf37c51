// The bridge script run in a bare JavaScriptCore context standing in for a frame: what it defines
// where, and what it sends through the message handler.
#include "fw/bridge_script.h"

#include <string>

#include <gtest/gtest.h>
#include <jsc/jsc.h>

namespace morvi::fw {
namespace {

constexpr char kSecret[] = "5ecre75ecre75ecre75ecre75ecre7ab";
// The window's own page.
constexpr char kOwnPage[] = "morvi://localhost/index.html";

// A frame of that window with the given address, top or nested, whose message handler records
// each message as JSON and answers with a value envelope.
class Frame {
  public:
    Frame(const std::string& address, bool top, bool handler = true) : context_(jsc_context_new()) {
        run("var window = globalThis; var sent = [];"
            "window.top = " +
            std::string(top ? "window" : "{}") +
            ";"
            "window.location = {href: '" +
            address + "'};" +
            (handler ? "window.webkit = {messageHandlers: {morvi: {postMessage(message) {"
                       "  sent.push(JSON.stringify(message));"
                       "  return Promise.resolve('{\"value\":7}'); }}}};"
                     : "window.webkit = {messageHandlers: {}};"));
        run(bridge_script(kOwnPage, true, true, kSecret));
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

TEST(BridgeScript, DefinesTheGlobalOnlyInTheTopFrameOfTheWindowsOwnPage) {
    struct Case {
        const char* address;
        bool top;
        bool handler;
        bool defined;
    };
    const Case cases[] = {
        {"morvi://localhost/index.html", true, true, true},
        {"morvi://localhost/index.html#onboarding", true, true, true},
        {"morvi://localhost/index.html", false, true, false},
        {"morvi://localhost/index.html", true, false, false},
        // Another page of the set, a missing page, another host, a query.
        {"morvi://localhost/hint-overlay.html", true, true, false},
        {"morvi://localhost/missing.html", true, true, false},
        {"morvi://localhost/", true, true, false},
        {"morvi://evil.example/index.html", true, true, false},
        {"morvi://localhost/index.html?x", true, true, false},
        // Another scheme.
        {"http://localhost/index.html", true, true, false},
        {"http://localhost/index.html", false, true, false},
        {"data:text/html,x", true, true, false},
        {"about:blank", true, true, false},
    };
    for (const Case& c : cases) {
        Frame frame(c.address, c.top, c.handler);
        const std::string expected = c.defined ? "true" : "false";
        EXPECT_EQ(frame.run("'__MORVI__' in window"), expected)
            << c.address << (c.top ? " top" : " nested") << (c.handler ? "" : " without handler");
        EXPECT_EQ(frame.run("'__MORVI_EVENT__' in window"), expected)
            << c.address << (c.top ? " top" : " nested") << (c.handler ? "" : " without handler");
    }
}

TEST(BridgeScript, SendsTheNameAsJsonTextWithTheSecret) {
    Frame frame(kOwnPage, true);
    EXPECT_EQ(frame.settle("window.__MORVI__.invoke('close_app', {a: 'Grüße'})"), "value 7");
    EXPECT_EQ(frame.run("sent.join('\\n')"),
              std::string(R"({"kind":"invoke","secret":")") + kSecret +
                  R"(","name":"\"close_app\"","args":"{\"a\":\"Grüße\"}"})");
    EXPECT_EQ(frame.settle("window.__MORVI__.startDragging()"), "value 7");
    EXPECT_EQ(frame.run("sent[1]"),
              std::string(R"({"kind":"drag","secret":")") + kSecret + R"("})");
}

TEST(BridgeScript, RefusesANameWithALoneSurrogateWithoutSendingIt) {
    Frame frame(kOwnPage, true);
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
    Frame frame(kOwnPage, true);
    frame.run(
        "try { window.__MORVI__ = {}; } catch (e) {}"
        "try { window.__MORVI__.invoke = null; } catch (e) {}"
        "window.webkit.messageHandlers.morvi.postMessage = () => Promise.resolve('x');");
    EXPECT_EQ(frame.settle("window.__MORVI__.invoke('x')"), "value 7");
}

}  // namespace
}  // namespace morvi::fw
