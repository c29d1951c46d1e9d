#pragma once

#include <exception>
#include <string>

namespace platform {

// The class library's exception family, with the German texts the program shows. Every error the
// system raises derives from Exception, so one catch at the top shows its Message.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const char *what() const noexcept override { return message_.c_str(); }
    const std::string &Message() const noexcept { return message_; }

private:
    std::string message_;
};

// An input/output error with the operating system's (or the caller's) error code.
class EInOutError : public Exception {
public:
    EInOutError(std::string message, int errorCode) : Exception(std::move(message)), ErrorCode(errorCode) {}
    int ErrorCode;
};

// A failed operating-system call; ErrorCode is the errno value.
class EOSError : public Exception {
public:
    EOSError(std::string message, int errorCode) : Exception(std::move(message)), ErrorCode(errorCode) {}
    int ErrorCode;
};

class EListError : public Exception { using Exception::Exception; };
// A value the callee cannot take (a name or value that a file format cannot hold, a frame too large).
class EArgumentError : public Exception { using Exception::Exception; };
class EConvertError : public Exception { using Exception::Exception; };
// The silent exception: aborts an operation without a message to the user.
class EAbort : public Exception { using Exception::Exception; };

// Division by zero: integer (idiv, mod) and floating point, with the class library's texts.
class EDivByZero : public Exception { using Exception::Exception; };
class EZeroDivide : public Exception { using Exception::Exception; };

class EStreamError : public Exception { using Exception::Exception; };
class EReadError : public EStreamError { using EStreamError::EStreamError; };
class EWriteError : public EStreamError { using EStreamError::EStreamError; };

// A file that could not be created or opened; ErrorCode is the errno value (EWOULDBLOCK when
// another stream holds the file in a conflicting share mode).
class EFCreateError : public EStreamError {
public:
    EFCreateError(std::string message, int errorCode) : EStreamError(std::move(message)), ErrorCode(errorCode) {}
    int ErrorCode;
};
class EFOpenError : public EStreamError {
public:
    EFOpenError(std::string message, int errorCode) : EStreamError(std::move(message)), ErrorCode(errorCode) {}
    int ErrorCode;
};

// The texts of the class library that the system shows.
namespace msg {
inline constexpr const char *SReadError = "Stream-Lesefehler";
inline constexpr const char *SWriteError = "Stream-Schreibfehler";
inline constexpr const char *SFCreateError = "Datei %s kann nicht erstellt werden";
inline constexpr const char *SFOpenError = "Datei %s kann nicht geöffnet werden";
inline constexpr const char *SListIndexError = "Der Index der Liste überschreitet das Maximum (%d)";
inline constexpr const char *SDuplicateString = "Stringliste erlaubt keine Duplikate";
inline constexpr const char *SSortedListError = "Operation bei sortierten Stringlisten nicht erlaubt";
inline constexpr const char *SInvalidInteger = "'%s' ist kein gültiger Integerwert";
inline constexpr const char *SInvalidFloat = "'%s' ist kein gültiger Gleitkommawert";
inline constexpr const char *SInvalidBoolean = "'%s' ist kein gültiger Boolescher Wert";
inline constexpr const char *SInvalidVarCast = "Ungültige Variantenumwandlung";
inline constexpr const char *SDivByZero = "Division durch Null";
inline constexpr const char *SZeroDivide = "Gleitkommadivision durch Null";
}  // namespace msg

// Replaces the first "%s" or "%d" of a message template with arg (the way the texts are filled).
std::string FormatMessage(const char *templ, const std::string &arg);

}  // namespace platform
