/*
 * Parses a gettext .mo catalog. MoWords reads 32-bit words in the byte order the magic number
 * shows and resolves table entries to strings, checking bounds. ReadMoCatalog walks the originals
 * table and the translations table in step. SetOrder must run before the other reads, since it
 * sets the swap flag that Word applies.
 */
#include "explorer/invoice/mo_catalog.h"

#include <QtEndian>

#include <cstdint>
#include <optional>

namespace explorer {

namespace {

constexpr std::uint32_t kMagic = 0x950412de;

// The catalog's words in the byte order its magic number tells.
class MoWords {
public:
    explicit MoWords(const QByteArray &bytes) : bytes_(bytes) {}
    // The magic is first read as little endian with no swap: equal means native order, equal after
    // swapping means every word must be swapped, and any other value fails.
    bool SetOrder() {
        const std::optional<std::uint32_t> magic = Word(0);
        swapped_ = magic && *magic != kMagic;
        return magic && (*magic == kMagic || qbswap(*magic) == kMagic);
    }
    std::optional<std::uint32_t> Word(qint64 at) const {
        if (at < 0 || at + 4 > bytes_.size())
            return std::nullopt;
        const std::uint32_t word = qFromLittleEndian<std::uint32_t>(bytes_.constData() + at);
        return swapped_ ? qbswap(word) : word;
    }
    // The string the table entry at 'at' points to; nothing when it leaves the file.
    std::optional<QByteArray> String(qint64 at) const {
        // Each table entry is eight bytes: the string's length, then its offset.
        const std::optional<std::uint32_t> length = Word(at), offset = Word(at + 4);
        // The sum is taken in 64 bits, so an offset near 4 GiB plus a length cannot wrap past the
        // check.
        if (!length || !offset || qint64{*offset} + qint64{*length} > bytes_.size())
            return std::nullopt;
        return bytes_.mid(static_cast<qsizetype>(*offset), static_cast<qsizetype>(*length));
    }

private:
    // Only a reference: a MoWords must not outlive the bytes it was built on.
    const QByteArray &bytes_;
    bool swapped_ = false;
};

}  // namespace

QHash<QString, QString> ReadMoCatalog(const QByteArray &bytes) {
    QHash<QString, QString> catalog;
    MoWords words(bytes);
    if (!words.SetOrder())
        return catalog;
    // Header words: the string count at 8, and the offsets of the originals table and the
    // translations table at 12 and 16.
    const std::optional<std::uint32_t> count = words.Word(8), originals = words.Word(12), translations = words.Word(16);
    if (!count || !originals || !translations)
        return catalog;
    // Entry i of each table is at its table offset plus 8*i; with originals at 28, the first three
    // are read at 28, 36 and 44. A count larger than the file can hold reaches an entry past the
    // end.
    for (std::uint32_t i = 0; i < *count; ++i) {
        const std::optional<QByteArray> original = words.String(qint64{*originals} + 8 * qint64{i});
        const std::optional<QByteArray> translation = words.String(qint64{*translations} + 8 * qint64{i});
        // One entry that leaves the file discards the whole catalog rather than keeping part of
        // it.
        if (!original || !translation)
            return {};
        // The header (empty original), entries with a context (\4) and plural forms (\0).
        if (original->isEmpty() || original->contains('\4') || original->contains('\0'))
            continue;
        catalog.insert(QString::fromUtf8(*original), QString::fromUtf8(*translation));
    }
    return catalog;
}

}  // namespace explorer
