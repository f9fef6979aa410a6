// The exceptions of the layer. Handlers may throw anything; these are the ones it knows.
#pragma once

#include <exception>
#include <string>

#include "UString.h"

namespace ui {

class Exception : public std::exception {
public:
    explicit Exception(String message);
    const String& Message() const { return FMessage; }
    const char* what() const noexcept override { return FUtf8.c_str(); }

private:
    String FMessage;
    std::string FUtf8;
};

// The silent exception: it ends whatever a handler was doing and shows nothing.
class EAbort : public Exception {
public:
    EAbort() : Exception(u"Operation aborted") {}
};

class EInvalidOperation : public Exception {
public:
    using Exception::Exception;
};

// A stored layout that cannot be read; the message names the layout, the line and the name.
class ELayoutError : public Exception {
public:
    using Exception::Exception;
};

}  // namespace ui
