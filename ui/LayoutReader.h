// The stored layout: a readable text, one file per form, embedded into the program.
//
//   object FrmProduct: TFrmProduct
//     Caption = 'FrmProduct'
//     ClientWidth = 307
//     object btnDone: TButton
//       Caption = #30830#23450        // or the text itself, in UTF-8
//       OnClick = btnDoneClick
//     end
//   end
//
// Values: integers, 'quoted' strings ('' is a quote; #N is the character with code N; parts
// join with +), identifiers (True, clBtnFace, handler names), sets [fsBold] and lists ( ... ).
// Anything the reader does not know is an error naming the layout, the line and the name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Classes.h"
#include "Event.h"

namespace ui {

class TPublished;

class TLayoutValue {
public:
    enum class TKind { Integer, String, Identifier, Set, List };

    TKind Kind = TKind::Integer;
    std::int64_t Integer = 0;
    String Text;
    std::string Identifier;
    std::vector<std::string> SetItems;
    std::vector<TLayoutValue> Items;

    // Accessors for property writers; each throws ELayoutError with what was expected.
    int AsInteger(int minimum, int maximum) const;
    const String& AsString() const;
    const std::string& AsIdentifier() const;
    bool AsBoolean() const;
    std::vector<String> AsStrings() const;
    // The handler of this name on the form being read.
    TNotifyEvent AsHandler() const;

    // Set by the reader for the write in progress (a parsed layout is built many times).
    mutable const TPublished* Published = nullptr;
    mutable TComponent* Form = nullptr;
};

// A layout's text, lexed and parsed, ready to build forms from.
class TParsedLayout;
// Never throws for a malformed text: the error is raised when a form is built from it, in
// the same order as it would be by reading and building at once.
std::shared_ptr<const TParsedLayout> ParseLayoutText(std::string_view text);
// Builds `form` from a parsed layout, as ReadLayoutText does.
void BuildFromLayout(const TParsedLayout& layout, TComponent& form, const TClassInfo& formClass,
                     const TPublished& published, std::string_view layoutName);

// Reads `text` into `form`: checks that the root object has the published class's name,
// creates every nested object by class name with the form as owner, binds each to the
// published field of its name and writes every property. Every published field must be bound.
void ReadLayoutText(TComponent& form, const TClassInfo& formClass, const TPublished& published,
                    std::string_view layoutName, std::string_view text);
// The same, for a form's stored layout: the text is parsed once per run and every later form
// with that layout is built from the parsed steps.
void ReadStoredLayout(TComponent& form, const TClassInfo& formClass, const TPublished& published,
                      std::string_view layoutName, std::string_view text);

}  // namespace ui
