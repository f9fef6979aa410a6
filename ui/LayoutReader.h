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

    // Set by the reader.
    const TPublished* Published = nullptr;
    TComponent* Form = nullptr;
};

// Reads `text` into `form`: checks that the root object has the published class's name,
// creates every nested object by class name with the form as owner, binds each to the
// published field of its name and writes every property. Every published field must be bound.
void ReadLayoutText(TComponent& form, const TClassInfo& formClass, const TPublished& published,
                    std::string_view layoutName, std::string_view text);

}  // namespace ui
