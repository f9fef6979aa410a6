// Objects, components with owner lifetime, and the registry of classes and published members
// that lets a stored layout create controls by class name and bind fields and handlers by name.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Event.h"
#include "UString.h"

namespace ui {

class TComponent;
class TLayoutValue;
class TWinControl;
struct TLayoutTarget;

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

// What a layout may write on an object of some class: one entry per property name. `form`
// is the form being read, for the values that name one of its handlers.
struct TPropertyInfo {
    std::string_view Name;
    void (*Write)(TComponent& target, const TLayoutValue& value, const TLayoutTarget& form);
};

// A published field of a form: binding succeeds only when the component has the field's type.
struct TFieldInfo {
    std::string_view Name;
    std::string_view TypeName;
    std::function<bool(TComponent& form, TComponent& component)> Bind;
};

// A published handler of a form, made into a click event on the form being read.
struct TMethodInfo {
    std::string_view Name;
    TNotifyEvent (*Make)(TComponent& form);
};

class TClassInfo {
public:
    TClassInfo(std::string_view name, const TClassInfo* parent,
               std::vector<TPropertyInfo> properties,
               TComponent* (*create)(TComponent* owner) = nullptr);

    std::string_view Name() const { return FName; }
    const TClassInfo* Parent() const { return FParent; }
    // Creates an instance for a layout; null for classes that a layout cannot create.
    TComponent* (*Create)(TComponent* owner) = nullptr;

    const TPropertyInfo* FindProperty(std::string_view name) const;

private:
    std::string_view FName;
    const TClassInfo* FParent;
    std::vector<TPropertyInfo> FProperties;
};

// The published part of a form class: its fields and handlers, named as the layout names them.
class TPublished {
public:
    explicit TPublished(std::string_view className) : FClassName(className) {}

    template <typename Form, typename FieldType>
    TPublished& Field(std::string_view name, FieldType* Form::*member);
    template <auto Handler>
    TPublished& Method(std::string_view name);

    std::string_view ClassName() const { return FClassName; }
    const std::vector<TFieldInfo>& Fields() const { return FFields; }

    const TFieldInfo* FindField(std::string_view name) const;
    const TMethodInfo* FindMethod(std::string_view name) const;

private:
    std::string_view FClassName;
    std::vector<TFieldInfo> FFields;
    std::vector<TMethodInfo> FMethods;
};

// The classes a layout may create by name (TLabel, TEdit, TButton, TMemo).
const TClassInfo* FindClass(std::string_view name);
void RegisterLayoutClass(const TClassInfo& info);

class TComponent : public TObject {
public:
    explicit TComponent(TComponent* AOwner);
    // Frees every owned component, last created first, then leaves its own owner.
    ~TComponent() override;

    TComponent* Owner() const { return FOwner; }
    const String& Name() const { return FName; }
    void SetName(String name) { FName = std::move(name); }

    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* Component(int index) const
    {
        return FComponents.at(static_cast<std::size_t>(index));
    }

    // Where a stored layout puts an object nested in another one: a control becomes a child
    // of the control it is nested in. False when it cannot go there.
    virtual bool SetParentComponent(TComponent* /*parent*/) { return false; }
    // This component as a windowed control, null when it is none: asked whenever a window is
    // built or the focus moves, so a virtual call rather than a cast at run time.
    virtual TWinControl* AsWinControl() { return nullptr; }

    static const TClassInfo& StaticClass();

private:
    void Insert(TComponent* component);
    void Remove(TComponent* component);

    TComponent* FOwner = nullptr;
    String FName;
    std::vector<TComponent*> FComponents;
};

template <typename Form, typename FieldType>
TPublished& TPublished::Field(std::string_view name, FieldType* Form::*member)
{
    FFields.push_back(
        {name, FieldType::StaticClass().Name(), [member](TComponent& form, TComponent& component) {
             auto* typed = dynamic_cast<FieldType*>(&component);
             if (typed == nullptr)
                 return false;
             static_cast<Form&>(form).*member = typed;
             return true;
         }});
    return *this;
}

template <auto Handler>
TPublished& TPublished::Method(std::string_view name)
{
    using Form = typename detail::Binder<decltype(Handler), Handler>::Owner;
    FMethods.push_back({name, [](TComponent& form) -> TNotifyEvent {
                            return Bind<Handler>(&static_cast<Form&>(form));
                        }});
    return *this;
}

}  // namespace ui
