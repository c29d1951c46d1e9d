#pragma once

// The tests' one PDF builder: small files laid out byte by byte, so that offsets, windows and
// damaged cross-reference data can be placed exactly (reader tests) and hand-made pages carry just
// the objects a case needs (image and colour oracles).

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace testpdf {

class PdfBuilder {
public:
    explicit PdfBuilder(std::string header = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n") : bytes_(std::move(header)) {}

    // Appends "N G obj\n<body>\nendobj\n" and remembers its offset.
    void object(int number, const std::string &body, int generation = 0) {
        offsets_[number] = {bytes_.size(), generation};
        bytes_ += std::to_string(number) + " " + std::to_string(generation) + " obj\n" + body + "\nendobj\n";
    }

    // A stream object with the given dictionary entries (without Length) and data.
    void stream(int number, const std::string &dictEntries, const std::string &data) {
        object(number, "<< " + dictEntries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
                           "\nendstream");
    }

    void raw(const std::string &text) { bytes_ += text; }
    std::size_t size() const { return bytes_.size(); }
    std::size_t offsetOf(int number) const { return offsets_.at(number).first; }

    // A classic table over the objects added since the last section (or all of them), with the
    // given trailer entries; returns the offset of "xref".
    std::size_t classicXref(const std::string &trailerEntries, bool onlyNew = false) {
        const std::size_t at = bytes_.size();
        std::map<int, std::pair<std::size_t, int>> entries;
        for (const auto &[n, e] : offsets_)
            if (!onlyNew || e.first >= lastSection_)
                entries[n] = e;
        bytes_ += "xref\n";
        if (!onlyNew) {
            int size = entries.empty() ? 1 : entries.rbegin()->first + 1;
            bytes_ += "0 " + std::to_string(size) + "\n";
            bytes_ += "0000000000 65535 f \n";
            for (int n = 1; n < size; ++n) {
                auto it = entries.find(n);
                bytes_ += it == entries.end() ? std::string("0000000000 65535 f \n") : entry(it->second.first, it->second.second, 'n');
            }
        } else {
            for (const auto &[n, e] : entries)
                bytes_ += std::to_string(n) + " 1\n" + entry(e.first, e.second, 'n');
        }
        bytes_ += "trailer\n<< " + trailerEntries + " >>\n";
        lastSection_ = bytes_.size();
        return at;
    }

    // "startxref\n<offset>\n%%EOF\n"
    void finish(std::size_t xrefOffset, const std::string &tail = "\n") {
        bytes_ += "startxref\n" + std::to_string(xrefOffset) + "\n%%EOF" + tail;
    }

    const std::string &bytes() const { return bytes_; }

    static std::string entry(std::size_t offset, int generation, char kind) {
        char line[21];
        std::snprintf(line, sizeof line, "%010zu %05d %c\r\n", offset, generation, kind);
        return std::string(line, 20);
    }

private:
    std::string bytes_;
    std::map<int, std::pair<std::size_t, int>> offsets_;
    std::size_t lastSection_ = 0;
};

}  // namespace testpdf
