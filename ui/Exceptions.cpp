#include "Exceptions.h"

namespace ui {

Exception::Exception(String message) : FMessage(std::move(message)), FUtf8(ToUtf8(FMessage)) {}

}  // namespace ui
