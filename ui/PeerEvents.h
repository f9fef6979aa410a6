// What a backend tells the core. Each call goes through TApplication::Dispatch, so an
// exception thrown by a handler is reported there and never reaches the toolkit's loop.
#pragma once

namespace ui {

class TControl;
class TForm;
class TWinControl;

enum class TFocusReason { Mouse, Other };
enum class TKey { Enter, Escape, Space, Tab, Other };

namespace PeerEvents {
void Click(TControl& control);
void CloseRequest(TForm& form);
void Activated(TForm& form);
void FocusIn(TWinControl& control, TFocusReason reason);
// True when the core handled the key and the toolkit must not.
bool KeyDown(TWinControl& control, TKey key);
}  // namespace PeerEvents

}  // namespace ui
