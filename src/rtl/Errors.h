#pragma once
#include <stdexcept>
#include <string>

namespace rtl {

// An error whose message the error box shows as it stands (full-stop rule applied by the box).
class EUserError : public std::runtime_error {
public:
    explicit EUserError(const std::string& message) : std::runtime_error(message), Message_(message) {}
    // The whole message; what() would end at a NUL that a typed text may hold.
    const std::string& Message() const { return Message_; }

private:
    std::string Message_;
};

// A text that is no integer.
class EConvertError : public EUserError {
public:
    using EUserError::EUserError;
};

// A list asked for an impossible count.
class EListError : public EUserError {
public:
    using EUserError::EUserError;
};

// The message as the error box shows it: a full stop is added when the last
// character comes after '.' in character order.
std::string BoxMessage(const std::string& message);

} // namespace rtl
