#pragma once

// The one crossing between the engine's UTF-8 std::string and Qt's QString, and between QString
// and std::filesystem::path.

#include "platform/utf8.h"

#include <QString>

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// File names on Linux are bytes and need not be UTF-8. So that a name read from the disk leads back
// to the same file, every byte that is not part of valid UTF-8 crosses into a QString as a lone
// low surrogate U+DC80..U+DCFF (the byte's value plus U+DC00) and turns back into the same byte
// on the way out; valid UTF-8 converts as usual. Such a QString is not for showing: text built for
// the eye goes through ReadableText.
inline constexpr char16_t kEscapedByteBase = 0xDC00;

// Whether text[i] stands for a raw byte (and is not the second half of a surrogate pair).
inline bool isEscapedByte(const QString &text, qsizetype i) {
    const char16_t unit = text[i].unicode();
    return unit >= 0xDC80 && unit <= 0xDCFF && (i == 0 || !text[i - 1].isHighSurrogate());
}

inline QString toQString(std::string_view utf8) {
    if (utf8::isValid(utf8))
        return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    QString out;
    out.reserve(static_cast<qsizetype>(utf8.size()));
    for (std::size_t pos = 0; pos < utf8.size();) {
        const utf8::Decoded d = utf8::decode(utf8, pos);
        if (d.valid) {
            out += QString::fromUcs4(&d.cp, 1);
            pos += d.length;
        } else {
            out += QChar(static_cast<char16_t>(kEscapedByteBase + static_cast<unsigned char>(utf8[pos])));
            ++pos;
        }
    }
    return out;
}

// Exact overloads, so that strings never take the path overload.
inline QString toQString(const std::string &utf8) { return toQString(std::string_view(utf8)); }
inline QString toQString(const char *utf8) { return toQString(std::string_view(utf8)); }

inline std::string toStdString(const QString &text) {
    qsizetype first = 0;
    while (first < text.size() && !isEscapedByte(text, first))
        ++first;
    if (first == text.size()) {
        const QByteArray utf8 = text.toUtf8();
        return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    }
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size();) {
        if (isEscapedByte(text, i)) {
            out += static_cast<char>(text[i].unicode() - kEscapedByteBase);
            ++i;
            continue;
        }
        qsizetype next = i + 1;
        while (next < text.size() && !isEscapedByte(text, next))
            ++next;
        const QByteArray utf8 = QStringView(text).mid(i, next - i).toUtf8();
        out.append(utf8.constData(), static_cast<std::size_t>(utf8.size()));
        i = next;
    }
    return out;
}

inline QString toQString(const std::filesystem::path &path) { return toQString(std::string_view(path.native())); }

inline std::filesystem::path toPath(const QString &text) { return std::filesystem::path(toStdString(text)); }

// Text for the eye: every byte that was not valid UTF-8 shows as U+FFFD.
inline QString ReadableText(QString text) {
    for (qsizetype i = 0; i < text.size(); ++i)
        if (isEscapedByte(text, i))
            text[i] = QChar(QChar::ReplacementCharacter);
    return text;
}

}  // namespace platform
