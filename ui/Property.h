// A property: reads give the stored field, writes go through the owner's setter.
#pragma once

namespace ui {

// Declared as a member after the field and setter it names:
//   TProperty<TFrmProduct, TOnGetSelectedProduct, &TFrmProduct::FOnGetSelectedProduct,
//             &TFrmProduct::SetOnGetSelectedProduct> OnGetSelectedProduct{this};
// The field and the setter may stay private: access is checked where they are named.
template <typename Owner, typename T, T Owner::*Field, void (Owner::*Setter)(T)>
class TProperty {
public:
    explicit TProperty(Owner* owner) : FOwner(owner) {}
    TProperty(const TProperty&) = delete;
    TProperty& operator=(const TProperty&) = delete;

    operator T() const { return FOwner->*Field; }  // NOLINT(google-explicit-constructor)
    T Get() const { return FOwner->*Field; }

    TProperty& operator=(T value)
    {
        (FOwner->*Setter)(static_cast<T&&>(value));
        return *this;
    }

private:
    Owner* FOwner;
};

}  // namespace ui
