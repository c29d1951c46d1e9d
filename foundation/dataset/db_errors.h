#pragma once

#include <string>

#include "platform/exceptions.h"

namespace foundation {

// The dataset's own error, with the German texts of the data layer.
class EDatabaseError : public platform::Exception {
    using platform::Exception::Exception;
};

namespace msg {
inline constexpr const char *SFieldNotFound = "Das Feld '%s' wurde nicht gefunden";
inline constexpr const char *SUnknownFieldType = "Typ für Feld '%s' ist unbekannt";
inline constexpr const char *SNotEditing = "Datenmenge weder im Editier- noch im Einfügemodus";
inline constexpr const char *SFieldReadOnly = "Feld '%s' kann nicht verändert werden";
inline constexpr const char *SDataSetClosed = "Operation bei geschlossener Datenmenge nicht ausführbar";
inline constexpr const char *SDataSetOpen = "Operation bei geöffneter Datenmenge nicht ausführbar";
inline constexpr const char *SDataSetEmpty = "Operation bei leerer Datenmenge nicht ausführbar";
inline constexpr const char *SRecordNotFound = "Datensatz nicht gefunden";
inline constexpr const char *SFieldRequired = "Feld '%s' muss einen Wert haben";
}  // namespace msg

[[noreturn]] void DatabaseError(const std::string &message);
// Raises the message template with its "%s" replaced by arg.
[[noreturn]] void DatabaseErrorFmt(const char *templ, const std::string &arg);

}  // namespace foundation
