#include "pdf/writer/whole_file.h"

#include <set>

#include "pdf/objects/objects.h"
#include "pdf/objects/parser.h"
#include "pdf/objects/structure.h"
#include "pdf/reader/smart_pdf_reader.h"
#include "pdf/writer/pdf_exception.h"
#include "pdf/writer/pdf_misc.h"

namespace pdfwriter {

namespace {

using pdf::pdf_cast;
using Reference = std::pair<int, int>;  // number, generation

// The references a value holds, in its dictionaries and arrays and a stream's dictionary.
void CollectReferences(pdf::TPDFObject *value, std::vector<Reference> &references)
{
    std::vector<pdf::TPDFObject *> todo{value};
    while (!todo.empty()) {
        pdf::TPDFObject *object = todo.back();
        todo.pop_back();
        if (const auto *ref = pdf_cast<pdf::TPDFIndRef>(object)) {
            references.emplace_back(ref->ObjNum(), ref->Generation());
        } else if (const auto *dict = pdf_cast<pdf::TPDFDictionary>(object)) {
            for (int i = 0; i < dict->GetCount(); ++i) todo.push_back(dict->GetEntry(i).value);
        } else if (const auto *array = pdf_cast<pdf::TPDFArray>(object)) {
            for (int i = 0; i < array->GetCount(); ++i) todo.push_back(array->GetItem(i));
        } else if (auto *stream = pdf_cast<pdf::TPDFStream>(object)) {
            todo.push_back(&stream->Dictionary());
        }
    }
}

// The references in the text of an object (after its "obj"); false when it holds no value.
bool ParseReferences(std::string_view text, std::size_t &end, std::vector<Reference> &references)
{
    pdf::TPDFStructure scratch;
    pdf::TPDFObject *value = nullptr;
    try {
        value = scratch.ParseObject(text, end);
    } catch (const std::exception &) {
        return false;
    }
    if (value == nullptr) return false;
    CollectReferences(value, references);
    end = std::min(end, text.size());
    return true;
}

// The object's text as the file holds it after "obj": its value, and for a stream the data
// through "endstream" (the data as the reader finds them, so a Length the file has wrong reads
// the same in the copy). Empty when it cannot be read.
std::string OriginalText(pdf::TSmartPDFReader &reader, int number, std::vector<Reference> &references)
{
    const std::string text = reader.ReadObjectText(number);
    std::size_t end = 0;
    if (text.empty() || !ParseReferences(text, end, references)) return {};
    std::size_t keyword = end;
    while (keyword < text.size() && pdf::IsPDFWhiteSpace(text[keyword])) ++keyword;
    std::size_t start = 0, length = 0;
    if (text.compare(keyword, 6, "stream") != 0 || !reader.FindStreamData(text, start, length))
        return text.substr(0, end);
    const std::size_t close = text.find("endstream", start + length);
    if (close != std::string::npos) return text.substr(0, close + 9);
    return text.substr(0, start + length) + "\r\nendstream";
}

}  // namespace

std::vector<std::pair<int, int>> XrefRuns(const TObjectOffsets &offsets)
{
    std::vector<std::pair<int, int>> runs;
    for (const auto &entry : offsets) {
        const int number = entry.first;
        if (!runs.empty() && runs.back().first + runs.back().second == number)
            ++runs.back().second;
        else
            runs.emplace_back(number, 1);
    }
    return runs;
}

std::string XrefSubsections(const TObjectOffsets &offsets)
{
    std::string out;
    for (const auto &[first, count] : XrefRuns(offsets)) {
        out += std::to_string(first) + " " + std::to_string(count) + "\r\n";
        for (int number = first; number < first + count; ++number) {
            const auto &[offset, generation] = offsets.at(number);
            out += IntToStrZeroPad(offset, 10) + " " + IntToStrZeroPad(generation, 5) + " n\r\n";
        }
    }
    return out;
}

std::string KeptTrailerEntries(const pdf::TPDFDictionary *trailer)
{
    std::string kept;
    for (const char *key : {"Root", "Info", "ID"})
        if (pdf::TPDFObject *value = trailer ? trailer->GetValue(key) : nullptr)
            kept += "/" + std::string(key) + " " + value->GetAsText() + "\r\n";
    return kept;
}

std::string WholeFile(pdf::TSmartPDFReader &reader, const std::map<int, TWrittenObject> &changed,
                      const std::function<bool()> &keepGoing)
{
    const pdf::TPDFDictionary *trailer = reader.GetNewestTrailer();
    const auto *root = trailer ? pdf_cast<pdf::TPDFIndRef>(trailer->GetValue("Root")) : nullptr;
    if (root == nullptr) throw TPDFException("Die Datei nennt keinen Katalog");
    std::string out = "%PDF-" + (reader.GetVersion().empty() ? std::string("1.4") : reader.GetVersion()) +
                      "\r\n%\xE2\xE3\xCF\xD3\r\n";
    TObjectOffsets offsets;
    std::vector<Reference> todo{{root->ObjNum(), root->Generation()}};
    if (const auto *info = pdf_cast<pdf::TPDFIndRef>(trailer->GetValue("Info")))
        todo.emplace_back(info->ObjNum(), info->Generation());
    std::set<int> seen;
    while (!todo.empty()) {
        const int number = todo.back().first;
        todo.pop_back();
        if (number <= 0 || !seen.insert(number).second) continue;
        if (keepGoing && !keepGoing()) return {};
        std::vector<Reference> references;
        if (const auto own = changed.find(number); own != changed.end()) {
            const std::string &text = own->second.Text;
            const std::size_t obj = text.find("obj");
            std::size_t end = 0;
            if (obj == std::string::npos) continue;
            ParseReferences(std::string_view(text).substr(obj + 3), end, references);
            offsets[number] = {static_cast<std::int64_t>(out.size()), own->second.Generation};
            out += text;
        } else {
            const std::string text = OriginalText(reader, number, references);
            if (text.empty()) continue;
            const int generation = reader.StoredGeneration(number);
            offsets[number] = {static_cast<std::int64_t>(out.size()), generation};
            out += std::to_string(number) + " " + std::to_string(generation) + " obj\r\n" + text + "\r\nendobj\r\n";
        }
        // Walked depth first in the order the object names them, so a page's objects stay together.
        for (auto it = references.rbegin(); it != references.rend(); ++it) todo.push_back(*it);
    }

    const std::int64_t start = static_cast<std::int64_t>(out.size());
    out += "xref\r\n0 1\r\n0000000000 65535 f\r\n" + XrefSubsections(offsets);
    const int size = offsets.empty() ? 1 : offsets.rbegin()->first + 1;
    out += "trailer\r\n<</Size " + std::to_string(size) + "\r\n" + KeptTrailerEntries(trailer) +
           ">>\r\nstartxref\r\n" + std::to_string(start) + "\r\n%%EOF\r\n";
    return out;
}

}  // namespace pdfwriter
