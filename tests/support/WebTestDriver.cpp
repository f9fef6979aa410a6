// The test driver in the browser: clicks, keys and text are real input that Playwright sends
// through chromium (tests/support/WebTestRunner.mjs), so inert windows, focus and the
// browser's own handling of a control apply as for a user. The program sleeps while the
// runner acts (Asyncify), so the page takes the input at once, as it would from a person.
#include <emscripten/emscripten.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/support/TestDriver.h"
#include "ui/web/WebPeers.h"
#include "ui/web/WebString.h"
#include "ui/web/WebWidgetSet.h"

// The page side of the driver, in the page's own language.
// clang-format off
// Starts one of the runner's actions; `target` is the element whose centre it acts on (0 for
// none), `where` says where else: 1 that window's close button, 2 near the top left corner of
// its client area, 3 the page beside every window. `text` is what it types. PD.promises[token]
// settles when the page has taken the input.
EM_JS(void, pdt_start,
      (int token, const char* action, int target, int where, const char16_t* text, int length), {
          var args = {text : PD.text(text, length)};
          var element = target ? PD.nodes[target] : null;
          if (element && where == 1)
              element = element.pdClose || element.pdOk;
          if (element && where == 4) {
              var area = element.querySelector(".pd-client").getBoundingClientRect();
              args.x = area.left;
              args.y = area.top;
              args.width = area.width;
              args.height = area.height;
          } else if (element && where == 2) {
              var client = element.querySelector(".pd-client").getBoundingClientRect();
              args.x = client.left + 4;
              args.y = client.top + 4;
          } else if (element) {
              var box = element.getBoundingClientRect();
              args.x = box.left + box.width / 2;
              args.y = box.top + box.height / 2;
          } else if (where == 3) {
              args.x = window.innerWidth - 4;
              args.y = window.innerHeight - 4;
          }
          PD.promises = PD.promises || {};
          PD.promises[token] = window.__pdTest(UTF8ToString(action), args).then(function(result) {
              PD.testResult = result || {};
          });
      });

// Waits for the promise that pdt_start stored under `token` to settle: 1 when it was
// fulfilled, 0 when it was rejected (the reason is logged). The program sleeps meanwhile.
EM_ASYNC_JS(int, pdt_await_promise, (int token), {
    PD.exitWhenMainReturns();
    var promise = PD.promises[token];
    delete PD.promises[token];
    var fulfilled = await promise.then(function() { return 1; }, function(reason) {
        err(String(reason && reason.stack || reason));
        return 0;
    });
    await new Promise(function(resolve) { PD.later(resolve); });
    return fulfilled;
});

// A text field of the runner's last answer (see FromWeb).
EM_JS(int, pdt_result, (const char* field, char16_t* out, int capacity), {
    var value = PD.testResult[UTF8ToString(field)];
    return PD.copyText(value === undefined || value === null ? "" : String(value), out, capacity);
});

// A CSS system colour as the page draws it over its canvas, 0xRRGGBB: Chromium's Highlight,
// for one, is translucent.
EM_JS(int, pdt_system_color, (const char* name), {
    var rgba = function(color) {
        var probe = document.createElement("span");
        probe.style.color = color;
        document.body.appendChild(probe);
        var parts = getComputedStyle(probe).color.replace(/[^0-9.,]/g, "").split(",").map(Number);
        probe.remove();
        return parts.length > 3 ? parts : parts.concat([1]);
    };
    var color = rgba(UTF8ToString(name));
    var canvas = rgba("Canvas");
    var value = 0;
    for (var i = 0; i < 3; i++)
        value = value * 256 + Math.round(color[i] * color[3] + canvas[i] * (1 - color[3]));
    return value;
});

EM_JS(int, pdt_error_box, (), {
    var box = document.querySelector("[role=alertdialog]");
    return box ? box.pdId : 0;
});

EM_JS(int, pdt_selection, (int id, char16_t* out, int capacity), {
    var element = PD.nodes[id];
    return PD.copyText(
        element ? element.value.substring(element.selectionStart, element.selectionEnd) : "", out,
        capacity);
});

// The window shows in front of its owner (what is at the middle of its title bar is its
// own), and the page's tab, which stands for the taskbar button, is still the owner's.
EM_JS(int, pdt_owned_by, (int form, int owner), {
    var win = PD.nodes[form];
    var ownerWin = PD.nodes[owner];
    if (!win || !ownerWin || win.classList.contains("pd-hidden"))
        return 0;
    var bar = win.querySelector(".pd-titlebar").getBoundingClientRect();
    var top = document.elementFromPoint(bar.left + bar.width / 2, bar.top + bar.height / 2);
    return win.pdOwner === ownerWin && win.contains(top) &&
                            document.title === ownerWin.pdCaption.textContent ? 1 : 0;
});
// clang-format on

namespace testsupport {

namespace {

// Where pdt_start acts.
constexpr int kCentre = 0;
constexpr int kCloseButton = 1;
constexpr int kClientCorner = 2;
constexpr int kBesideTheWindows = 3;
constexpr int kClientArea = 4;

int IdOf(const ui::TControl& control)
{
    ui::TPeer* peer = control.NativePeer();
    return peer != nullptr ? peer->Holder().Id() : 0;
}

ui::String ResultField(const char* field)
{
    return ui::web::FromWeb(
        [field](char16_t* out, int capacity) { return pdt_result(field, out, capacity); });
}

const char* KeyName(ui::TKey key)
{
    switch (key) {
    case ui::TKey::Enter: return "Enter";
    case ui::TKey::Escape: return "Escape";
    case ui::TKey::Space: return "Space";
    case ui::TKey::Tab: return "Tab";
    case ui::TKey::Other: break;
    }
    return "KeyA";
}

class WebTestDriver : public TTestDriver {
public:
    void Post(std::function<void()> action, int delayMs) override
    {
        ui::web::WebWidgetSet::Instance().Post(std::move(action), delayMs);
    }

    void Click(ui::TControl& control) override { Run("click", IdOf(control)); }

    void Key(ui::TKey key) override { Run("key", 0, kCentre, ui::FromUtf8(KeyName(key))); }

    void Type(const ui::String& text) override { Run("type", 0, kCentre, text); }

    void CloseBox(ui::TForm& form) override { Run("click", IdOf(form), kCloseButton); }

    void ClickWindow(ui::TForm& form) override { Run("click", IdOf(form), kClientCorner); }

    void SwitchAway() override { Run("click", 0, kBesideTheWindows); }

    ui::String SelectedText(ui::TEdit& edit) override
    {
        const int id = IdOf(edit);
        return ui::web::FromWeb(
            [id](char16_t* out, int capacity) { return pdt_selection(id, out, capacity); });
    }

    std::optional<TErrorBox> ErrorBox() override
    {
        // Read as a screen reader finds it: the accessibility tree's alert dialog, its name,
        // its description and what is in it.
        if (pdt_error_box() == 0 || !Run("errorBox", 0) || ResultField("found") != u"true")
            return std::nullopt;
        TErrorBox box;
        box.Title = ResultField("name");
        box.Text = ResultField("description");
        box.ErrorIcon = ResultField("errorIcon") == u"true";
        box.OkButtonOnly = ResultField("buttons") == u"OK";
        return box;
    }

    void DismissErrorBox() override
    {
        // Its OK button, clicked.
        if (const int box = pdt_error_box(); box != 0)
            Run("click", box, kCloseButton);
    }

    bool IsOwnedBy(ui::TForm& form, ui::TForm& owner) override
    {
        return pdt_owned_by(IdOf(form), IdOf(owner)) != 0;
    }

    TPixels Capture(ui::TForm& form) override
    {
        // The runner's screenshot of the client area, as hex digits, six for each pixel.
        TPixels pixels;
        if (!Run("capture", IdOf(form), kClientArea))
            return pixels;
        pixels.Width = std::stoi(ui::ToUtf8(ResultField("width")));
        pixels.Height = std::stoi(ui::ToUtf8(ResultField("height")));
        const std::string hex = ui::ToUtf8(ResultField("pixels"));
        for (std::size_t i = 0; i + 6 <= hex.size(); i += 6)
            pixels.Rgb.push_back(
                static_cast<std::uint32_t>(std::stoul(hex.substr(i, 6), nullptr, 16)));
        return pixels;
    }

    std::uint32_t SystemColor(ui::TColor color) override
    {
        const char* name = "CanvasText";
        switch (color) {
        case ui::TColor::clBtnFace: name = "ButtonFace"; break;
        case ui::TColor::clWindow: name = "Canvas"; break;
        case ui::TColor::clWindowText: name = "CanvasText"; break;
        case ui::TColor::clBtnText: name = "ButtonText"; break;
        case ui::TColor::clGrayText: name = "GrayText"; break;
        case ui::TColor::clHighlight: name = "Highlight"; break;
        case ui::TColor::clHighlightText: name = "HighlightText"; break;
        }
        return static_cast<std::uint32_t>(pdt_system_color(name));
    }

private:
    // Has the runner act and waits until the page has taken it in.
    bool Run(const char* action, int target, int where = kCentre, const ui::String& text = {})
    {
        const int token = FNextToken++;
        const ui::web::TWebText web = ui::web::ToWeb(text);
        pdt_start(token, action, target, where, web.Units, web.Length);
        const bool done = pdt_await_promise(token) != 0;
        if (!done)
            ADD_FAILURE() << "the test runner could not " << action;
        return done;
    }

    int FNextToken = 1;
};

}  // namespace

std::unique_ptr<TTestDriver> CreateTestDriver()
{
    return std::make_unique<WebTestDriver>();
}

}  // namespace testsupport
