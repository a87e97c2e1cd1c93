#pragma once

#include <stdexcept>
#include <string>

// The system's own exceptions. what() is the message the operator sees, in the
// error line of the log panel or in the message box of an escaped exception.
namespace yoklama {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file could not be opened, written, read or replaced.
class IoError : public Error {
public:
    using Error::Error;
};

// A call through a control's dispatch interface was rejected (unknown control,
// wrong argument count or kind, failed transport).
class DispatchError : public Error {
public:
    using Error::Error;
};

// A text that had to be a number was not one.
class ConversionError : public Error {
public:
    using Error::Error;
};

// A setting holds a value the system cannot act on.
class SettingsError : public Error {
public:
    using Error::Error;
};

// The settings file is no longer what was read (changed, replaced, created or
// removed since): a save would write over someone else's change.
class SettingsFileChanged : public SettingsError {
public:
    using SettingsError::SettingsError;
};

// The operator or the system asked the running command to stop.
class StopRequested : public Error {
public:
    using Error::Error;
};

} // namespace yoklama
