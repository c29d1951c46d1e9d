#include "pdf/writer/incremental_update.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "pdf/base/pdf_number.h"
#include "pdf/document/smart_pdf_document.h"
#include "pdf/filters/flate.h"
#include "pdf/objects/objects.h"
#include "pdf/reader/smart_pdf_reader.h"
#include "pdf/render/pdf_renderer.h"
#include "pdf/render/targets/funnel_target.h"
#include "platform/file_stream.h"
#include "pdf/writer/glyphless_font.h"
#include "pdf/writer/pdf_exception.h"
#include "pdf/writer/pdf_misc.h"
#include "pdf/writer/protected_content.h"
#include "pdf/writer/font_document.h"
#include "pdf/writer/whole_file.h"

namespace pdfwriter {

namespace {

using pdf::pdf_cast;
using pdf::TPDFArray;
using pdf::TPDFDictionary;
using pdf::TPDFIndRef;
using pdf::TPDFNumeric;
using pdf::TPDFObject;
using pdf::TPDFStream;

// Page-tree levels followed for inherited attributes; deeper trees are damage.
constexpr int kMaxInheritDepth = 64;
constexpr std::array<double, 4> kLetter = {0, 0, 612, 792};

std::string Ref(int number, int generation = 0)
{
    return std::to_string(number) + " " + std::to_string(generation) + " R";
}

// The attribute of the page or of the nearest node above it that has it.
TPDFObject *Inherited(TPDFDictionary *page, std::string_view key)
{
    TPDFDictionary *node = page;
    for (int depth = 0; node && depth < kMaxInheritDepth; ++depth) {
        if (TPDFObject *value = node->GetValue(key, true)) return value;
        node = pdf_cast<TPDFDictionary>(node->GetValue("Parent", true));
    }
    return nullptr;
}

bool ReadBox(TPDFObject *object, std::array<double, 4> &box)
{
    const auto *array = pdf_cast<TPDFArray>(object);
    if (!array || array->GetCount() != 4) return false;
    for (int i = 0; i < 4; ++i) {
        const auto *n = pdf_cast<TPDFNumeric>(array->GetItem(i));
        if (!n || !std::isfinite(n->GetValue())) return false;
        box[static_cast<std::size_t>(i)] = n->GetValue();
    }
    if (box[0] > box[2]) std::swap(box[0], box[2]);
    if (box[1] > box[3]) std::swap(box[1], box[3]);
    return box[2] > box[0] && box[3] > box[1];
}

// The crop box within the media box (Letter when the media box is unusable) and the rotation.
TPageFrame FrameOf(TPDFDictionary *page)
{
    std::array<double, 4> media = kLetter, crop{};
    if (!ReadBox(Inherited(page, "MediaBox"), media)) media = kLetter;
    if (ReadBox(Inherited(page, "CropBox"), crop)) {
        crop = {std::max(crop[0], media[0]), std::max(crop[1], media[1]), std::min(crop[2], media[2]),
                std::min(crop[3], media[3])};
        if (crop[2] > crop[0] && crop[3] > crop[1]) media = crop;
    }
    int rotate = 0;
    if (const auto *n = pdf_cast<TPDFNumeric>(Inherited(page, "Rotate"))) rotate = static_cast<int>(n->AsInteger() % 360);
    rotate = ((rotate + 360) % 360) / 90 * 90;
    return {media[0], media[1], media[2] - media[0], media[3] - media[1], rotate};
}

// The entries of a dictionary as "/Key value" text, leaving out the keys named.
std::string EntriesText(const TPDFDictionary *dict, std::initializer_list<std::string_view> leaveOut)
{
    std::string text;
    if (!dict) return text;
    for (int i = 0; i < dict->GetCount(); ++i) {
        const TPDFDictionary::Entry entry = dict->GetEntry(i);
        if (!entry.key || !entry.value) continue;
        if (std::find(leaveOut.begin(), leaveOut.end(), entry.key->GetValue()) != leaveOut.end()) continue;
        text += entry.key->GetAsText() + " " + entry.value->GetAsText() + "\r\n";
    }
    return text;
}

// The content turned by degrees clockwise (as shown) about the middle of the page's crop box, as
// a "cm" line. Turns as shown and in user space agree in sense: /Rotate turns the whole view, and
// user space runs y upwards, so a clockwise turn is a negative angle there.
std::string TurnAbout(const TPageFrame &frame, double degreesClockwise)
{
    const double r = -degreesClockwise * M_PI / 180.0, a = std::cos(r), b = std::sin(r);
    const double cx = frame.Left + frame.Width / 2, cy = frame.Bottom + frame.Height / 2;
    // Six places: a turn of a few degrees needs its cosine finer than the page's 4-place points.
    const auto number = [](double x) { return pdf::FormatTrimmedNumber(x, 6); };
    return number(a) + " " + number(b) + " " + number(-b) + " " + number(a) + " " + number(cx - a * cx + b * cy) +
           " " + number(cy - b * cx - a * cy) + " cm\n";
}

// True for the opening stream of a layer of ours: "q", then nothing or turns ("a b c d e f cm").
bool IsOpening(const std::string &data)
{
    if (!data.starts_with("q\n")) return false;
    std::istringstream lines(data.substr(2));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream parts(line);
        double number = 0;
        for (int i = 0; i < 6; ++i)
            if (!(parts >> number)) return false;
        std::string op, rest;
        if (!(parts >> op) || op != "cm" || (parts >> rest)) return false;
    }
    return true;
}

}  // namespace

struct TPDFIncrementalUpdate::TState final : public TPDFFontDocument {
    std::int64_t size = 0;
    std::unique_ptr<platform::TFileStream> file;
    std::unique_ptr<pdf::TSmartPDFReader> reader;
    std::unique_ptr<pdf::TSmartPDFDocument> document;
    std::unique_ptr<pdf::TSmartPDFDocument::ResolveScope> scope;
    bool classicTable = true;
    // Where the file's offsets count from: 0, or "%PDF-" when bytes stand before it.
    std::int64_t base = 0;
    int pageCount = 0;
    std::map<int, std::vector<TOcrWord>> layers;
    std::set<int> replacing;  // pages whose earlier layer the new one replaces
    struct TPicture {
        std::string Jpeg;
        int PixelWidth = 0, PixelHeight = 0;
        bool Grey = true;
        double Width = 0, Height = 0;
    };
    std::map<int, TPicture> pictures;  // pages that show a new picture instead of their content
    std::map<int, int> turns;          // pages shown turned further: degrees clockwise
    std::map<int, double> straightened;  // pages whose content is shown turned: degrees clockwise
    std::map<int, TWrittenObject> replacedStreams;  // for the whole file only
    bool layersWritten = false;
    bool finished = false;

    // The appended section and where each of its objects begins (number -> offset, generation).
    std::string out;
    int nextNumber = 0;
    TObjectOffsets offsets;

    // Positions as the file's cross-reference data count them (from base).
    std::int64_t Position() const { return size + static_cast<std::int64_t>(out.size()) - base; }

    std::string ReadAt(std::int64_t offset, std::int64_t count) const
    {
        const std::int64_t length = std::clamp<std::int64_t>(std::min(count, size - offset), 0, count);
        std::string bytes(static_cast<std::size_t>(length), '\0');
        if (length == 0) return bytes;
        file->Seek(offset, platform::soBeginning);
        bytes.resize(static_cast<std::size_t>(std::max<std::int64_t>(file->Read(bytes.data(), length), 0)));
        return bytes;
    }
    // The newest section as the file's startxref names it, counted from 0 or from the header:
    // its kind and the base of the file's offsets. False when it is at neither place.
    bool FindNewestSection();

    bool EmulateStandardFont() const override { return false; }
    bool IsNonEmbeddedFont(const std::string &) const override { return false; }
    int AllocObjectNumber() override { return nextNumber++; }
    void Begin(int number, int generation = 0)
    {
        offsets[number] = {Position(), generation};
        out += std::to_string(number) + " " + std::to_string(generation) + " obj\r\n<<";
    }
    void WriteObject(int number, const std::string &lines) override { WriteObject(number, 0, lines); }
    void WriteObject(int number, int generation, const std::string &lines)
    {
        Begin(number, generation);
        out += lines + ">>\r\nendobj\r\n";
    }
    void WriteStreamObject(int number, const std::string &lines, const std::string &data) override
    {
        Begin(number);
        out += lines + ">>\r\nstream\r\n" + data + "\r\nendstream\r\nendobj\r\n";
    }
    int WriteStream(const std::string &text, const std::string &entries = {})
    {
        const int number = AllocObjectNumber();
        const std::string packed = pdf::FlateCompressText(text, 3);
        WriteStreamObject(number, entries + "/Filter /FlateDecode /Length " + std::to_string(packed.size()) + "\r\n",
                          packed);
        return number;
    }

    TPDFIndRef *PageRef(int index) const
    {
        if (index < 0 || index >= pageCount) throw TPDFException("Out of range");
        TPDFIndRef *ref = document->GetPageRef(index + 1);
        // A page written straight into its node's Kids has no object of its own to replace.
        if (!ref || ref->ObjNum() <= 0) throw TPDFException("Seite " + std::to_string(index + 1) + " kann nicht gelesen werden");
        return ref;
    }
    TPDFDictionary *PageDict(int index) const
    {
        TPDFDictionary *page = document->GetPageDict(*PageRef(index), document->LocalStructure());
        if (!page) throw TPDFException("Seite " + std::to_string(index + 1) + " kann nicht gelesen werden");
        return page;
    }

    void WritePage(int index, const std::vector<TOcrWord> &words, int fontNumber, int open, int close);
    void WritePicturePage(const TPDFIndRef &ref, TPDFDictionary *page, const TPicture &picture,
                          const std::vector<TOcrWord> &words, int fontNumber)
    {
        const int image = AllocObjectNumber();
        WriteStreamObject(image,
                          "/Type /XObject\r\n/Subtype /Image\r\n/Width " + std::to_string(picture.PixelWidth) +
                              "\r\n/Height " + std::to_string(picture.PixelHeight) + "\r\n/ColorSpace " +
                              (picture.Grey ? "/DeviceGray" : "/DeviceRGB") +
                              "\r\n/BitsPerComponent 8\r\n/Filter /DCTDecode\r\n/Length " +
                              std::to_string(picture.Jpeg.size()) + "\r\n",
                          picture.Jpeg);
        const std::string w = FormatPDFFloat(picture.Width), h = FormatPDFFloat(picture.Height);
        std::string content = "q " + w + " 0 0 " + h + " 0 0 cm /OcrPicture Do Q\n";
        const TPageFrame frame{0, 0, picture.Width, picture.Height, 0};
        for (const std::string &line : TextLayerOperators(words, frame)) content += line + "\n";
        const int contents = WriteStream(content);
        WriteObject(ref.ObjNum(), ref.Generation(),
                    EntriesText(page, {"Contents", "Resources", "MediaBox", "CropBox", "BleedBox", "TrimBox", "ArtBox",
                                       "Rotate", "UserUnit"}) +
                        "/MediaBox [0 0 " + w + " " + h + "]\r\n/Resources << /XObject << /OcrPicture " +
                        Ref(image) + " >> /Font << /" + kTextLayerFontName + " " + Ref(fontNumber) +
                        " >> >>\r\n/Contents " + Ref(contents) + "\r\n");
    }
    static std::string StreamData(TPDFIndRef *ref)
    {
        const auto *stream = pdf_cast<TPDFStream>(ref->Resolve());
        return stream ? stream->GetDecodedData() : std::string();
    }
    // The page's content streams as an earlier text layer left them: "q" (and the turn of a page
    // shown straightened), the page's own, "Q", the layer (invisible text, nothing else drawn).
    static bool IsOwnLayer(const std::vector<TPDFIndRef *> &streams)
    {
        if (streams.size() < 4 || !IsOpening(StreamData(streams.front())) ||
            StreamData(streams[streams.size() - 2]) != "Q\n")
            return false;
        const std::string layer = StreamData(streams.back());
        return layer.starts_with("q\nBT\n3 Tr\n") && layer.find(" Do") == std::string::npos;
    }
    // Rewrites the tree's nodes below node that hold dropped pages; index counts the pages met.
    // Returns the pages kept below node.
    int DropBelow(TPDFIndRef *node, const std::set<int> &dropped, int &index, std::set<int> &seen, int depth,
                  std::vector<std::pair<TPDFIndRef *, std::string>> &rewritten);
    void WriteLayers();
    void WriteLayersOnce()
    {
        if (!layersWritten && !layers.empty()) WriteLayers();
        layersWritten = true;
    }
    void WriteCrossReference();
};

TPDFIncrementalUpdate::TPDFIncrementalUpdate(const std::string &path) : state_(std::make_unique<TState>())
{
    TState &s = *state_;
    try {
        s.file = std::make_unique<platform::TFileStream>(path, platform::fmOpenRead | platform::fmShareDenyWrite);
    } catch (const std::exception &error) {
        throw TPDFException(std::string("Die Datei kann nicht gelesen werden: ") + error.what());
    }
    s.size = s.file->Size();
    s.reader = std::make_unique<pdf::TSmartPDFReader>(*s.file);
    if (s.reader->GetStatus() != pdf::TSmartPDFReader::stRead) throw TPDFException("Die Datei ist keine PDF-Datei");
    if (s.reader->IsEncrypted()) throw TPDFException("Die Datei ist verschlüsselt");
    // A new section points back to the file's newest one; when that cannot be found the readers
    // that follow the chain would lose the file's objects.
    if (s.reader->WasRepaired())
        throw TPDFException("Die Querverweistabelle der Datei ist beschädigt");
    if (!s.FindNewestSection()) throw TPDFException("Die Querverweistabelle der Datei ist beschädigt");
    s.document = std::make_unique<pdf::TSmartPDFDocument>(*s.reader);
    s.scope = std::make_unique<pdf::TSmartPDFDocument::ResolveScope>(*s.document);
    if (!s.document->Catalog() || !s.document->PagesRoot()) throw TPDFException("Die Datei hat keine Seiten");
    s.pageCount = s.document->GetPageCount();
    s.nextNumber = static_cast<int>(std::max<std::int64_t>(
        s.reader->GetNewestTrailer() ? s.reader->GetNewestTrailer()->GetInteger("Size", 0) : 0,
        static_cast<std::int64_t>(s.reader->XrefTable().size())));
    s.nextNumber = std::max(s.nextNumber, 1);
    // The original may end without a line end; the new section starts on its own line.
    s.out = "\r\n";
}

bool TPDFIncrementalUpdate::TState::FindNewestSection()
{
    const std::string start = ReadAt(0, 1024);
    const std::size_t header = start.find("%PDF-");
    for (const std::int64_t candidate : {std::int64_t{0}, static_cast<std::int64_t>(header)}) {
        if (header == std::string::npos || (candidate > 0 && candidate != static_cast<std::int64_t>(header))) continue;
        const std::string at = ReadAt(reader->GetStartXref() + candidate, 32);
        if (at.starts_with("xref")) {
            classicTable = true;
            base = candidate;
            return true;
        }
        // "N G obj": a cross-reference stream.
        std::size_t i = 0;
        const auto digits = [&] {
            const std::size_t from = i;
            while (i < at.size() && at[i] >= '0' && at[i] <= '9') ++i;
            return i > from;
        };
        const auto blanks = [&] {
            const std::size_t from = i;
            while (i < at.size() && (at[i] == ' ' || at[i] == '\r' || at[i] == '\n' || at[i] == '\t')) ++i;
            return i > from;
        };
        if (digits() && blanks() && digits() && blanks() && at.compare(i, 3, "obj") == 0) {
            classicTable = false;
            base = candidate;
            return true;
        }
    }
    return false;
}

TPDFIncrementalUpdate::~TPDFIncrementalUpdate() = default;

int TPDFIncrementalUpdate::PageCount() const { return state_->pageCount; }

std::size_t TPDFIncrementalUpdate::OriginalSize() const { return static_cast<std::size_t>(state_->size); }

TPageFrame TPDFIncrementalUpdate::PageFrame(int index) const { return FrameOf(state_->PageDict(index)); }

bool TPDFIncrementalUpdate::PageHasText(int index) const
{
    pdf::TPDFRenderer renderer;
    pdf::TPDFFunnelTarget target;
    std::string error;
    state_->document->RenderPage(renderer, target, *state_->PageRef(index), error);
    const auto &runs = target.TextFunnel().Runs();
    return std::any_of(runs.begin(), runs.end(), [](const pdf::TPDFFunnelRun &run) {
        return run.text.find_first_not_of(" \t\r\n") != std::string::npos;
    });
}

bool TPDFIncrementalUpdate::Signed() const { return HasSignature(*state_->document); }

std::string TPDFIncrementalUpdate::InPlaceRefusal() const { return pdfwriter::InPlaceRefusal(*state_->document); }

void TPDFIncrementalUpdate::AddTextLayer(int index, const std::vector<TOcrWord> &words)
{
    state_->PageRef(index);
    std::vector<TOcrWord> &layer = state_->layers[index];
    layer.insert(layer.end(), words.begin(), words.end());
}

void TPDFIncrementalUpdate::TState::WritePage(int index, const std::vector<TOcrWord> &words, int fontNumber, int open,
                                              int close)
{
    const TPDFIndRef *ref = PageRef(index);
    TPDFDictionary *page = PageDict(index);
    const auto *resources = pdf_cast<TPDFDictionary>(Inherited(page, "Resources"));
    const auto *fonts = resources ? pdf_cast<TPDFDictionary>(resources->GetValue("Font", true)) : nullptr;
    // The font's name, unless the page has a font of that name already.
    std::string name = kTextLayerFontName;
    for (int n = 1; fonts && fonts->IndexOfKey(name) >= 0; ++n) name = kTextLayerFontName + std::to_string(n);

    const auto picture = pictures.find(index);
    if (picture != pictures.end()) {
        WritePicturePage(*ref, page, picture->second, words, fontNumber);
        return;
    }
    std::string layer;
    TPageFrame frame = FrameOf(page);
    std::string rotation;
    if (const auto turn = turns.find(index); turn != turns.end()) {
        frame.Rotate = (frame.Rotate + turn->second) % 360;
        rotation = "/Rotate " + std::to_string(frame.Rotate) + "\r\n";
    }
    for (const std::string &line : TextLayerOperators(words, frame, name)) layer += line + "\n";
    const int layerNumber = WriteStream(layer);

    // Contents may also be a reference to an array of streams.
    std::vector<TPDFIndRef *> streams;
    TPDFObject *old = page->GetValue("Contents");
    if (auto *array = pdf_cast<TPDFArray>(page->GetValue("Contents", true))) old = array;
    if (const auto *array = pdf_cast<TPDFArray>(old)) {
        for (int i = 0; i < array->GetCount(); ++i)
            if (auto *item = pdf_cast<TPDFIndRef>(array->GetItem(i))) streams.push_back(item);
    } else if (auto *item = pdf_cast<TPDFIndRef>(old)) {
        streams.push_back(item);
    }
    // A page shown straightened gets an opening of its own: "q" and the turn.
    std::string turn;
    if (const auto skew = straightened.find(index); skew != straightened.end()) turn = TurnAbout(frame, skew->second);
    std::string wrapped;
    if (replacing.count(index) && IsOwnLayer(streams)) {
        // The content the earlier update wrapped: between its "q" and "Q" streams. Its turn stays,
        // applied to the content before the new one.
        turn += StreamData(streams.front()).substr(2);
        for (std::size_t i = 1; i + 2 < streams.size(); ++i) wrapped += " " + streams[i]->GetAsText();
    } else {
        for (const TPDFIndRef *item : streams) wrapped += " " + item->GetAsText();
    }
    const int opening = turn.empty() ? open : WriteStream("q\n" + turn);
    const std::string contents = "[" + Ref(opening) + wrapped + " " + Ref(close) + " " + Ref(layerNumber) + "]";

    std::string fontEntries = EntriesText(fonts, {});
    fontEntries += "/" + name + " " + Ref(fontNumber) + "\r\n";
    const std::string resourceText = "<<" + EntriesText(resources, {"Font"}) + "/Font <<" + fontEntries + ">>\r\n>>";
    WriteObject(ref->ObjNum(), ref->Generation(),
                EntriesText(page, {"Contents", "Resources", rotation.empty() ? "" : "Rotate"}) + rotation +
                    "/Resources " + resourceText + "\r\n/Contents " + contents + "\r\n");
}

void TPDFIncrementalUpdate::TState::WriteCrossReference()
{
    const std::string kept = KeptTrailerEntries(reader->GetNewestTrailer());
    const std::string prev = "/Prev " + std::to_string(reader->GetStartXref()) + "\r\n";

    if (classicTable) {
        const std::int64_t start = Position();
        out += "xref\r\n" + XrefSubsections(offsets);
        out += "trailer\r\n<</Size " + std::to_string(nextNumber) + "\r\n" + kept + prev + ">>\r\nstartxref\r\n" +
               std::to_string(start) + "\r\n%%EOF\r\n";
        return;
    }
    // A cross-reference stream that lists itself too.
    const int number = AllocObjectNumber();
    const std::int64_t start = Position();
    offsets[number] = {start, 0};
    int width = 1;
    while (width < 8 && (start >> (8 * width)) != 0) ++width;
    std::string data, index;
    for (const auto &[first, count] : XrefRuns(offsets)) {
        index += (index.empty() ? "" : " ") + std::to_string(first) + " " + std::to_string(count);
        for (int n = first; n < first + count; ++n) {
            const auto &[offset, generation] = offsets[n];
            data += '\1';
            for (int b = width - 1; b >= 0; --b) data += static_cast<char>((offset >> (8 * b)) & 0xFF);
            data += static_cast<char>((generation >> 8) & 0xFF);
            data += static_cast<char>(generation & 0xFF);
        }
    }
    const std::string packed = pdf::FlateCompressText(data, 3);
    Begin(number);
    out += "/Type /XRef\r\n/Size " + std::to_string(nextNumber) + "\r\n/W [1 " + std::to_string(width) +
           " 2]\r\n/Index [" + index + "]\r\n" + kept + prev + "/Filter /FlateDecode /Length " +
           std::to_string(packed.size()) + "\r\n>>\r\nstream\r\n" + packed + "\r\nendstream\r\nendobj\r\nstartxref\r\n" +
           std::to_string(start) + "\r\n%%EOF\r\n";
}

std::string TPDFIncrementalUpdate::Finish()
{
    TState &s = *state_;
    if (s.finished) throw TPDFException("The update is finished");
    s.finished = true;
    if (s.layers.empty() && s.offsets.empty()) return {};
    s.WriteLayersOnce();
    s.WriteCrossReference();
    return std::move(s.out);
}

std::string TPDFIncrementalUpdate::FinishWhole(const std::function<bool()> &keepGoing)
{
    TState &s = *state_;
    if (s.finished) throw TPDFException("The update is finished");
    s.WriteLayersOnce();
    std::map<int, TWrittenObject> changed = std::move(s.replacedStreams);
    s.replacedStreams.clear();
    // The objects of the section so far, each from where it begins to where the next one does;
    // an object written twice is taken where it was written last.
    std::map<std::int64_t, std::pair<int, int>> starts;  // offset -> number, generation
    for (const auto &[number, entry] : s.offsets) starts[entry.first] = {number, entry.second};
    const std::int64_t origin = s.size - s.base;
    for (auto it = starts.begin(); it != starts.end(); ++it) {
        const std::int64_t end = std::next(it) == starts.end() ? s.Position() : std::next(it)->first;
        const auto [number, generation] = it->second;
        changed.try_emplace(number, TWrittenObject{generation, s.out.substr(static_cast<std::size_t>(it->first - origin),
                                                                        static_cast<std::size_t>(end - it->first))});
    }
    return WholeFile(*s.reader, changed, keepGoing);
}

void TPDFIncrementalUpdate::ReplaceStream(int number, int generation, const std::string &entries, std::string data)
{
    if (state_->finished) throw TPDFException("The update is finished");
    const std::string head = std::to_string(number) + " " + std::to_string(generation) + " obj\r\n<<" + entries +
                             "/Length " + std::to_string(data.size()) + "\r\n>>\r\nstream\r\n";
    state_->replacedStreams[number] = {generation, head + data + "\r\nendstream\r\nendobj\r\n"};
}

void TPDFIncrementalUpdate::ReplaceTextLayer(int index, const std::vector<TOcrWord> &words)
{
    AddTextLayer(index, words);
    state_->replacing.insert(index);
}

void TPDFIncrementalUpdate::ReplacePagePicture(int index, std::string jpeg, int pixelWidth, int pixelHeight, bool grey,
                                               double width, double height)
{
    state_->PageRef(index);
    state_->layers[index];  // the page is written even without words
    state_->pictures[index] = {std::move(jpeg), pixelWidth, pixelHeight, grey, width, height};
}

void TPDFIncrementalUpdate::TurnPage(int index, int degrees)
{
    state_->PageRef(index);
    state_->layers[index];  // the page is written even without words
    const int quarter = ((degrees / 90) % 4 + 4) % 4 * 90;
    if (quarter != 0) state_->turns[index] = quarter;
}

void TPDFIncrementalUpdate::StraightenPage(int index, double degrees)
{
    state_->PageRef(index);
    state_->layers[index];  // the page is written even without words
    if (std::isfinite(degrees) && degrees != 0) state_->straightened[index] = degrees;
}

int TPDFIncrementalUpdate::TState::DropBelow(TPDFIndRef *node, const std::set<int> &dropped, int &index,
                                             std::set<int> &seen, int depth,
                                             std::vector<std::pair<TPDFIndRef *, std::string>> &rewritten)
{
    const auto *dict = pdf_cast<TPDFDictionary>(node->Resolve());
    if (!dict || depth > kMaxInheritDepth || !seen.insert(node->ObjNum()).second)
        throw TPDFException("Der Seitenbaum nennt einen Knoten mehrfach");
    const auto *kids = pdf_cast<TPDFArray>(dict->GetValue("Kids", true));
    std::string list;
    int kept = 0;
    const int first = index;
    for (int i = 0; kids && i < kids->GetCount(); ++i) {
        auto *kid = pdf_cast<TPDFIndRef>(kids->GetItem(i));
        if (!kid) throw TPDFException("Eine Seite steht ohne eigenes Objekt im Seitenbaum");
        const auto *kidDict = pdf_cast<TPDFDictionary>(kid->Resolve());
        int below = 0;
        if (kidDict && kidDict->GetValue("Kids")) {
            below = DropBelow(kid, dropped, index, seen, depth + 1, rewritten);
        } else {
            below = dropped.count(index++) ? 0 : 1;
        }
        if (below == 0) continue;
        kept += below;
        list += (list.empty() ? "" : " ") + kid->GetAsText();
    }
    // A node counts the pages below it: every node above a dropped page is written anew.
    if (kept != index - first)
        rewritten.emplace_back(node, EntriesText(dict, {"Kids", "Count"}) + "/Kids [" + list + "]\r\n/Count " +
                                         std::to_string(kept) + "\r\n");
    return kept;
}

void TPDFIncrementalUpdate::DropPages(const std::set<int> &indices)
{
    TState &s = *state_;
    if (s.finished) throw TPDFException("The update is finished");
    if (indices.empty()) return;
    auto *root = pdf_cast<TPDFIndRef>(s.document->Catalog()->GetValue("Pages"));
    if (!root) throw TPDFException("Der Seitenbaum steht ohne eigenes Objekt im Katalog");
    int index = 0;
    std::set<int> seen;
    std::vector<std::pair<TPDFIndRef *, std::string>> rewritten;
    if (s.DropBelow(root, indices, index, seen, 0, rewritten) == 0) throw TPDFException("Keine Seite bliebe übrig");
    if (index != s.pageCount) throw TPDFException("Der Seitenbaum zählt seine Seiten anders");
    for (const auto &[node, entries] : rewritten) s.WriteObject(node->ObjNum(), node->Generation(), entries);
}

pdf::TSmartPDFDocument &TPDFIncrementalUpdate::Document() const { return *state_->document; }

int TPDFIncrementalUpdate::NewObjectNumber() { return state_->AllocObjectNumber(); }

void TPDFIncrementalUpdate::AppendObject(int number, int generation, const std::string &entries)
{
    if (state_->finished) throw TPDFException("The update is finished");
    state_->WriteObject(number, generation, entries);
}

int TPDFIncrementalUpdate::AppendStream(const std::string &entries, const std::string &data)
{
    if (state_->finished) throw TPDFException("The update is finished");
    return state_->WriteStream(data, entries);
}

void TPDFIncrementalUpdate::TState::WriteLayers()
{
    TState &s = *this;
    const int open = s.WriteStream("q\n");
    const int close = s.WriteStream("Q\n");
    const int font = s.AllocObjectNumber();
    // A page object that the tree names twice is written once, with the words of both.
    std::map<int, std::pair<int, std::vector<TOcrWord>>> pages;
    for (const auto &[index, words] : s.layers) {
        auto &page = pages.try_emplace(s.PageRef(index)->ObjNum(), index, std::vector<TOcrWord>{}).first->second;
        page.second.insert(page.second.end(), words.begin(), words.end());
    }
    for (const auto &[number, page] : pages) s.WritePage(page.first, page.second, font, open, close);
    SaveGlyphlessFont(s, font);
}

}  // namespace pdfwriter
