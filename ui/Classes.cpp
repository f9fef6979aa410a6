#include "Classes.h"

#include <algorithm>

namespace ui {

TClassInfo::TClassInfo(std::string_view name, const TClassInfo* parent,
                       std::vector<TPropertyInfo> properties, TComponent* (*create)(TComponent*))
    : Create(create), FName(name), FParent(parent), FProperties(std::move(properties))
{
}

const TPropertyInfo* TClassInfo::FindProperty(std::string_view name) const
{
    for (const TClassInfo* info = this; info != nullptr; info = info->FParent)
        for (const TPropertyInfo& property : info->FProperties)
            if (property.Name == name)
                return &property;
    return nullptr;
}

const TFieldInfo* TPublished::FindField(std::string_view name) const
{
    for (const TFieldInfo& field : FFields)
        if (field.Name == name)
            return &field;
    return nullptr;
}

const TMethodInfo* TPublished::FindMethod(std::string_view name) const
{
    for (const TMethodInfo& method : FMethods)
        if (method.Name == name)
            return &method;
    return nullptr;
}

namespace {
std::vector<const TClassInfo*>& Registry()
{
    static std::vector<const TClassInfo*> classes;
    return classes;
}
}  // namespace

void RegisterLayoutClass(const TClassInfo& info)
{
    auto& classes = Registry();
    if (std::find(classes.begin(), classes.end(), &info) == classes.end())
        classes.push_back(&info);
}

const TClassInfo* FindClass(std::string_view name)
{
    for (const TClassInfo* info : Registry())
        if (info->Name() == name)
            return info;
    return nullptr;
}

TComponent::TComponent(TComponent* AOwner)
{
    if (AOwner != nullptr)
        AOwner->Insert(this);
}

TComponent::~TComponent()
{
    while (!FComponents.empty()) {
        TComponent* last = FComponents.back();
        delete last;  // its destructor takes it out of FComponents
    }
    if (FOwner != nullptr)
        FOwner->Remove(this);
}

const TClassInfo& TComponent::StaticClass()
{
    static const TClassInfo info("TComponent", nullptr, {});
    return info;
}

void TComponent::Insert(TComponent* component)
{
    FComponents.push_back(component);
    component->FOwner = this;
}

void TComponent::Remove(TComponent* component)
{
    auto it = std::find(FComponents.begin(), FComponents.end(), component);
    if (it != FComponents.end())
        FComponents.erase(it);
    component->FOwner = nullptr;
}

}  // namespace ui
