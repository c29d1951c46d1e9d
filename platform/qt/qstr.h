#pragma once

// The one crossing between the engine's UTF-8 std::string and Qt's QString, and between QString
// and std::filesystem::path (file names are UTF-8 on this system).

#include <QString>

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

inline QString toQString(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Exact overloads, so that strings never take the path overload.
inline QString toQString(const std::string &utf8) { return toQString(std::string_view(utf8)); }
inline QString toQString(const char *utf8) { return toQString(std::string_view(utf8)); }

inline std::string toStdString(const QString &text) {
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

inline QString toQString(const std::filesystem::path &path) {
    const std::u8string utf8 = path.u8string();
    return QString::fromUtf8(reinterpret_cast<const char *>(utf8.data()), static_cast<qsizetype>(utf8.size()));
}

inline std::filesystem::path toPath(const QString &text) {
    const QByteArray utf8 = text.toUtf8();
    return std::filesystem::path(
        std::u8string(reinterpret_cast<const char8_t *>(utf8.constData()), static_cast<std::size_t>(utf8.size())));
}

}  // namespace platform
