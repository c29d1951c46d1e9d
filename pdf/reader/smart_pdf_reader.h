#pragma once

#include "pdf/base/bounded_cache.h"
#include "pdf/base/lists.h"
#include "pdf/objects/resolver.h"
#include "pdf/objects/structure.h"
#include "pdf/reader/object_cache.h"
#include "pdf/reader/xref_table.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class TStream;
}

namespace pdf {

class TPDFFileSource;

// Reads a PDF file lazily from a seekable stream: the header and the cross-reference chain at
// creation, then the text of any object on demand, parsed and kept in the file's one object cache
// (the 100 most recently loaded objects; see TObjectCache for how long an evicted one lives). The
// reader is the resolver of everything read from the file: references are followed through that
// cache by (object number, generation). Every window and search below decides which damaged files still open, so the
// byte rules are kept exactly; what comes from the file (counts, offsets, lengths, chains) is
// bounded so that no file can make it loop, recurse without end or allocate without limit.
// When the chain cannot be read, or an object is not where the table says, the table is rebuilt
// once by one pass over the file (see TXrefScan), as other readers do with damaged files.
// Where the stream data lie in an object's text that holds a dictionary, "stream" and a line end:
// 0-based start and length (Length, a reference resolved through resolveLength, clipped to the
// text). False when the text holds no stream data. With checkEnd (the file reader) a Length that
// does not end at "endstream", or none that can be read, gives way to that keyword, and a stream
// without it runs to "endobj" or the end of the text; without checkEnd Length is used as it is and
// both keywords must occur.
bool FindStreamDataIn(std::string_view text, std::size_t &start, std::size_t &length, TPDFResolver &resolveLength,
                      bool checkEnd = false);

class TSmartPDFReader final : public TPDFResolver {
public:
    enum Status { stRead = 0, stNotPDF = 1, stNoXref = 2 };

    struct XrefEntry {
        std::int32_t objNum = 0;  // 0: no section filled the slot
        std::int32_t offset = 0;  // or the object stream's number for kind 'c'
        std::int32_t generation = 0;  // or the index inside the object stream for kind 'c'
        char kind = 0;  // 'n' in use, 'f' free, 'c' compressed
        std::int32_t section = 0;  // which section stored it (0 = newest)
    };
    using XrefTableType = TObjectNumberTable<XrefEntry>;

    // Called for object streams only, before their data are decoded: (object number, stream).
    using DecryptCallback = std::function<void(std::int32_t objNum, TPDFStream *stream)>;
    // Called with every object the cache loads, before anyone sees it: (the number and generation
    // it was asked for, the object). The document decrypts there, so the cache holds plain objects.
    using LoadHook = std::function<void(std::int32_t objNum, std::int32_t generation, TPDFObject *obj)>;

    static constexpr int kCacheCapacity = 100;
    // The PDF implementation limit on indirect objects; larger numbers from a file are damage.
    static constexpr std::int32_t kMaxObjectNumber = 8388607;

    // Asked between the blocks a repair scan reads (every megabyte): false stops the scan, and the
    // table is not rebuilt. Whoever reads a file on a budget passes it, so that a damaged file of
    // hundreds of megabytes cannot spend more than the budget before the first page is read.
    using KeepGoing = std::function<bool()>;

    // namedPdf: the file's name ends in ".pdf", which lets a damaged header pass. keepGoing, when
    // given, must outlive the reader.
    explicit TSmartPDFReader(platform::TStream &stream, bool namedPdf = false, KeepGoing keepGoing = {});
    ~TSmartPDFReader() override;
    TSmartPDFReader(const TSmartPDFReader &) = delete;
    TSmartPDFReader &operator=(const TSmartPDFReader &) = delete;

    int GetStatus() const { return status_; }
    const std::string &GetVersion() const { return version_; }
    TPDFDictionary *GetNewestTrailer() const { return newestTrailer_; }
    bool IsEncrypted() const { return encrypted_; }
    std::int32_t GetStartXref() const { return startXref_; }
    // Where the chain's sections start, newest first, as their offsets are written (before any
    // header shift); empty once the table was rebuilt by a scan.
    const std::vector<std::int64_t> &SectionOffsets() const { return sections_; }
    // True once the table was rebuilt by scanning the file (its cross-reference data were missing
    // or wrong); HeaderShift is the count of bytes before "%PDF-" when the table was read with the
    // offsets moved by them.
    bool WasRepaired() const { return repaired_; }
    // True once a repair scan was stopped by keepGoing.
    bool ScanStopped() const { return scanStopped_; }
    std::int64_t HeaderShift() const { return shift_; }

    // The object stored under (objNum, generation), through the cache, held; nullptr when it cannot
    // be read. The generation is the cache key and goes to the load hook; the file's text is not
    // compared with it.
    TPDFObjectHold Fetch(std::int32_t objNum, std::int32_t generation) override;
    // The object with that number: through the cache under its stored generation when structure
    // is nullptr (valid while cached), else parsed into structure without the cache (and without
    // the load hook). nullptr when it cannot be read.
    TPDFObject *GetObject(std::int32_t objNum, TPDFStructure *structure = nullptr);
    // The generation the cross-reference table gives an object in use; 0 for any other.
    std::int32_t StoredGeneration(std::int32_t objNum) const;
    // Objects cached so far are dropped (their holders keep them), so every cached object went
    // through the hook.
    void SetLoadHook(LoadHook hook);
    // The one object cache; a TObjectCache::Scope on it keeps everything resolved while it is open.
    TObjectCache &Cache() { return cache_; }
    // Parses the object without the cache; a dictionary followed by stream data becomes a stream.
    // With leaveData a large stream whose end the file gives plainly leaves its data in the file
    // until they are asked for (TPDFStream::GetRawData), so the object must not outlive the reader
    // for them to be read.
    TPDFObject *LoadObject(std::int32_t objNum, TPDFStructure *structure = nullptr, bool leaveData = false);
    // The bytes an object stored plainly spans, from its offset up to the next offset the table
    // knows (or the file's end), without reading them; -1 for one in an object stream or none.
    std::int64_t PlainObjectExtent(std::int32_t objNum) const;
    // The text of the object after its "obj" keyword, or empty.
    std::string ReadObjectText(std::int32_t objNum);
    // Where the stream data lie in an object's text (0-based start and length).
    bool FindStreamData(std::string_view text, std::size_t &start, std::size_t &length);
    // A trailer key's value as a dictionary (references resolved) or as a reference.
    TPDFDictionary *GetTrailerDict(std::string_view key);
    TPDFIndRef *GetTrailerRef(std::string_view key);
    const std::vector<TPDFDictionary *> &Trailers() const { return trailers_; }
    // Any trailer value (references not resolved), newest trailer first.
    TPDFObject *GetTrailerValue(std::string_view key) const;
    bool IsCompressedObject(std::int32_t objNum);
    // The dictionary that begins at or after offset, within window bytes (2048 when <= 0).
    TPDFDictionary *ReadDictionaryAt(std::int64_t offset, int window);

    void SetDecryptCallback(DecryptCallback callback) { decrypt_ = std::move(callback); }
    TPDFStructure &OwnStructure() { return own_; }
    const XrefTableType &XrefTable() const { return table_; }
    // The numbers of the objects the table holds in use or compressed, in order, at most max of
    // them. Loading objects may rebuild the table, so walk these rather than the table itself.
    std::vector<std::int32_t> ObjectNumbers(std::size_t max) const;

    // What reading has cost so far, for the tests that hold the walks and caches to their bounds
    // without a clock: object streams decoded (again after leaving the cache, too) and bytes of
    // object text parsed.
    std::uint64_t ObjectStreamsDecoded() const { return objectStreamsDecoded_; }
    std::uint64_t ObjectBytesParsed() const { return objectBytesParsed_; }

private:
    std::string ReadAt(std::int64_t offset, std::int64_t count);
    bool CheckHeader();
    bool ReadChain();
    // The open sequence's roads, in order: the chain as written, the chain with every offset moved
    // by the bytes before the header, the table rebuilt by a scan of the file.
    bool TryChain(std::int64_t shift, bool &rootListed);
    bool Repair();
    // Object streams found by the repair join the table on the first object lookup (for an
    // encrypted file, once the key can decrypt them: not while the Encrypt dictionary is read).
    void IndexObjectStreams(std::int32_t asked);
    // Whether the text at an in-use entry's offset starts with that object's "N G obj" header (any
    // object's for a negative number).
    bool HeaderAt(std::int64_t offset, std::int32_t objNum);
    // Whether an object's text may end at the offset: an object's header or a table starts there.
    bool BoundaryAt(std::int64_t offset);
    bool LocateStartXref(std::int32_t &offset);
    // Reads the section at offset; next is its Prev (0 when none).
    bool ReadSection(std::int64_t offset, std::int64_t &next);
    bool ReadClassicSection(std::int64_t windowStart, std::size_t xrefPos, std::int64_t &next);
    bool ReadXrefStreamSection(std::int64_t dictOffset, std::int64_t &next, bool hybrid);
    void Store(std::int32_t objNum, std::int32_t offset, std::int32_t generation, char kind, bool replaceFree);
    bool GrowTable(std::int64_t first, std::int64_t count);
    // Object numbers below this bound are kept in an array; see TObjectNumberTable.
    std::int64_t DenseBound() const;
    XrefTableType NewTable() const;
    std::string ReadCompressedText(const XrefEntry &entry, std::int32_t objNum);
    // The stream of a large object parsed from its first bytes, its data left in the file; nullptr,
    // with nothing parsed, where the object must be read whole (see smart_pdf_reader_streams.cpp).
    TPDFObject *LoadLeavingData(std::int32_t objNum, TPDFStructure &target);
    // Where an object's text starts in the file; -1 for one inside an object stream or none.
    std::int64_t ObjectOffset(std::int32_t objNum) const;

    struct ObjectStream {
        std::string data;  // decoded
        std::int64_t first = 0;
        std::vector<std::pair<std::int32_t, std::int64_t>> pairs;  // (object number, offset)
    };
    ObjectStream *DecodedObjectStream(std::int32_t streamNum);

    platform::TStream &stream_;
    std::int64_t fileSize_ = 0;
    // Every read of the file goes through it, under its lock; closed with the reader.
    std::shared_ptr<TPDFFileSource> source_;
    std::string version_;
    TPDFStructure own_;
    TPDFDictionary *newestTrailer_ = nullptr;
    int status_ = stRead;
    std::int32_t startXref_ = 0;
    DecryptCallback decrypt_;
    LoadHook onLoad_;
    bool encrypted_ = false;
    XrefTableType table_{0, XrefEntry{}};
    TSortedNumberList offsets_;
    std::vector<TPDFDictionary *> trailers_;
    std::int32_t section_ = 0;  // index of the section being read
    std::vector<std::int64_t> sections_;
    TObjectCache cache_{kCacheCapacity};
    // Decoded object streams, the most recently decoded within a bound of bytes. A TeX manual
    // spreads its pages' objects over hundreds of streams (the PGF manual over 646, 9 MB decoded;
    // the LaTeX3 sources over 1237, 14 MB) and its outline, fonts and pages are read in no order
    // the file keeps: a few kept streams meant decoding the same ones again and again. The bound
    // keeps a whole manual's streams while memory stays bounded however large a file's streams are.
    static constexpr std::uint64_t kDecodedObjectStreamBytes = std::uint64_t{32} << 20;
    static constexpr std::size_t kDecodedObjectStreams = 8192;
    TBoundedCache<std::int32_t, std::unique_ptr<ObjectStream>> objectStreams_{
        {kDecodedObjectStreams, kDecodedObjectStreamBytes, true}};
    std::uint64_t objectStreamsDecoded_ = 0;
    std::uint64_t objectBytesParsed_ = 0;
    // Objects being loaded right now: a request for one of them again (an object stream that lists
    // itself, a Length that refers back) gives nullptr instead of endless recursion.
    std::set<std::int32_t> loading_;
    std::int64_t headerPos_ = 0;  // where "%PDF-" starts
    std::int64_t shift_ = 0;  // added to every offset the chain gives
    bool repaired_ = false;
    bool opened_ = false;  // the open sequence is over: the trailer list stays as it is
    bool repairTried_ = false;
    KeepGoing keepGoing_;
    bool scanStopped_ = false;
    // Object streams the repair found, (number, file offset), still to be read into the table, and
    // the file offset of each table entry's definition (a later definition wins).
    std::vector<std::pair<std::int32_t, std::int64_t>> pendingObjStms_;
    TObjectNumberTable<std::int64_t> definedAt_{0, -1};
    bool indexing_ = false;
};

}  // namespace pdf
