// Usage in the browser: the page's elements, the JavaScript heap after a collection, and the
// program's own heap in WebAssembly memory.
#include <emscripten/emscripten.h>
#include <malloc.h>

#include "tests/soak/Usage.h"

// The runner starts chromium with --js-flags=--expose-gc and --enable-precise-memory-info.
// clang-format off
EM_JS(double, pdt_js_heap_bytes, (), {
    if (typeof gc === "function") gc();
    return performance.memory ? performance.memory.usedJSHeapSize : -1;
});

EM_JS(int, pdt_dom_elements, (), { return document.getElementsByTagName("*").length; });

EM_JS(int, pdt_windows, (), { return document.querySelectorAll("[role=dialog]").length; });
// clang-format on

namespace soak {

TUsage Usage()
{
    TUsage usage;
    const double jsHeap = pdt_js_heap_bytes();
    const struct mallinfo heap = mallinfo();
    usage.ResidentKb = (static_cast<long>(heap.uordblks) + static_cast<long>(jsHeap)) / 1024;
    usage.NativeWindows = pdt_windows();
    usage.UserObjects = pdt_dom_elements();
    return usage;
}

}  // namespace soak
