#pragma once
#include <stdexcept>
#include <string>

namespace rtl {

// An error whose message the error box shows as it stands (full-stop rule applied by the box).
class EUserError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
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
