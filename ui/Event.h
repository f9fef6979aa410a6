// Events bound to an object: the routine and the object it is called on, nothing more.
#pragma once

#include <utility>

namespace ui {

class TObject;

// A copyable, non-owning closure. It is assigned when its routine is set; calling an
// unassigned event is the caller's fault, so raise it only after checking Assigned().
template <typename... Args>
class TEvent {
public:
    using Code = void (*)(void* data, Args... args);

    constexpr TEvent() = default;
    constexpr TEvent(Code code, void* data) : FCode(code), FData(data) {}

    constexpr bool Assigned() const { return FCode != nullptr; }
    constexpr void* Data() const { return FData; }

    void operator()(Args... args) const { FCode(FData, std::forward<Args>(args)...); }

    friend constexpr bool operator==(const TEvent& a, const TEvent& b)
    {
        return a.FCode == b.FCode && a.FData == b.FData;
    }
    friend constexpr bool operator!=(const TEvent& a, const TEvent& b) { return !(a == b); }

private:
    Code FCode = nullptr;
    void* FData = nullptr;
};

using TNotifyEvent = TEvent<TObject*>;

namespace detail {
template <typename M, M Method>
struct Binder;
template <typename C, typename... Args, void (C::*Method)(Args...)>
struct Binder<void (C::*)(Args...), Method> {
    using Owner = C;
    static void Call(void* data, Args... args)
    {
        (static_cast<C*>(data)->*Method)(std::forward<Args>(args)...);
    }
    static TEvent<Args...> Make(C* object) { return {&Call, object}; }
};
}  // namespace detail

// Bind<&TFrmMain::HandleSelectedProduct>(this): the method is fixed at compile time, so the
// event stays two pointers and calling it is one indirect call.
template <auto Method, typename C>
auto Bind(C* object)
{
    return detail::Binder<decltype(Method), Method>::Make(object);
}

}  // namespace ui
