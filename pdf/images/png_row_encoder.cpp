#include "pdf/images/png_row_encoder.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>

#include <zlib.h>

#include "pdf/filters/flate.h"
#include "pdf/filters/predictor.h"

namespace pdf {

namespace {

void putBE32(std::string &out, std::uint32_t v) {
    out += static_cast<char>(v >> 24);
    out += static_cast<char>(v >> 16);
    out += static_cast<char>(v >> 8);
    out += static_cast<char>(v);
}

void writeChunk(std::string &out, const char type[4], const std::string &data) {
    putBE32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.append(type, 4);
    out += data;
    const auto *bytes = reinterpret_cast<const Bytef *>(out.data() + start);
    putBE32(out, static_cast<std::uint32_t>(crc32(0L, bytes, static_cast<uInt>(out.size() - start))));
}

// zlib's level for the image data: on rendered pages levels 1-3 made files 15 % larger, 9 made
// them 3 % smaller for twice the time.
constexpr int kLevel = 6;
// A predicting filter replaces None only where it brings the row's sum of absolute values under
// a tenth of None's. Rows of anti-aliased text on a flat ground compress best unfiltered, where
// deflate finds the glyphs' repeated bytes (the plain smallest sum made rendered text pages 7 %
// larger); rows of photographs and gradients still get their predictor (such pages shrink by a
// third against None).
constexpr std::uint64_t kNoneGain = 10;
// Deflate's window: what a piece's compression may refer back to.
constexpr std::size_t kWindow = 32 * 1024;
// A piece's filtered rows: large enough that its start from the window costs little, small enough
// that a page at 600 DPI makes far more pieces than there are cores.
constexpr std::size_t kPieceBytes = 1024 * 1024;

// A run of rows compressed on its own. Its first rows (context) are the ones before it: the last
// of them is its first row's prior, and their filtered bytes are the window it starts from.
struct TPiece {
    // Room for the context and the piece's rows, not cleared: every row is written before it is
    // read. A coded piece's buffer passes to a later one.
    std::unique_ptr<std::uint8_t[]> rows;
    std::size_t room = 0;
    // The image row of rows' first, how many of them are context and how many the piece's own.
    int first = 0, context = 0, own = 0;
    // Made on the encoder's threads: raw deflate ending on a byte boundary, the Adler-32 sum and
    // length of the filtered bytes it holds.
    std::string deflated;
    uLong adler = 1;
    std::uint64_t length = 0;
    std::exception_ptr failure;
    bool done = false;
};

// Filters and compresses pieces one after another, its state kept from piece to piece (a fresh
// deflate state for each piece cost more than compressing it on pages of few colours).
class TPieceCoder {
public:
    TPieceCoder(std::size_t size, std::size_t channels) : size_(size), channels_(channels), filter_(size, kNoneGain), zero_(size, 0) {
        if (deflateInit2(&zs_, kLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw ETarnwellCompressionError();
    }
    ~TPieceCoder() { deflateEnd(&zs_); }
    TPieceCoder(const TPieceCoder &) = delete;
    TPieceCoder &operator=(const TPieceCoder &) = delete;

    // A piece from its buffer: the context rows make the window, then its own rows are coded.
    void Code(TPiece &piece) {
        const auto row = [&piece, this](int at) { return piece.rows.get() + static_cast<std::size_t>(at) * size_; };
        window_.clear();
        for (int at = piece.first == 0 ? 0 : 1; at < piece.context; ++at)
            window_.append(reinterpret_cast<const char *>(Filter(row(at), at > 0 ? row(at - 1) : nullptr)), size_ + 1);
        Begin(piece, window_);
        for (int at = piece.context; at < piece.context + piece.own; ++at)
            Add(piece, Filter(row(at), at > 0 ? row(at - 1) : nullptr));
        End(piece);
    }

    // The row filtered (type byte first) against its prior, the image's first row against zeros.
    const std::uint8_t *Filter(const std::uint8_t *row, const std::uint8_t *prior) {
        return filter_.Best(row, prior ? prior : zero_.data(), channels_);
    }

    // The steps of a piece, for pieces coded as their rows come: it starts from the last 32 KB of
    // the window (the filtered rows before it).
    void Begin(TPiece &piece, const std::string &window) {
        const std::size_t skip = window.size() > kWindow ? window.size() - kWindow : 0;
        if (deflateReset(&zs_) != Z_OK ||
            (window.size() > skip && deflateSetDictionary(&zs_, reinterpret_cast<const Bytef *>(window.data() + skip),
                                                          static_cast<uInt>(window.size() - skip)) != Z_OK))
            throw ETarnwellCompressionError();
        piece.deflated.resize(static_cast<std::size_t>(TPNGRowEncoder::PieceRows(size_)) * (size_ + 1) / 8 + 4096);
        used_ = 0;
    }
    void Add(TPiece &piece, const std::uint8_t *filtered) {
        piece.adler = adler32(piece.adler, filtered, static_cast<uInt>(size_ + 1));
        piece.length += size_ + 1;
        Run(piece.deflated, filtered, size_ + 1, Z_NO_FLUSH);
    }
    void End(TPiece &piece) {
        // A sync flush ends the piece on a byte boundary without ending the stream.
        Run(piece.deflated, nullptr, 0, Z_SYNC_FLUSH);
        piece.deflated.resize(used_);
    }

private:
    void Run(std::string &out, const std::uint8_t *in, std::size_t length, int flush) {
        zs_.next_in = const_cast<Bytef *>(in);
        zs_.avail_in = static_cast<uInt>(length);
        for (;;) {
            if (out.size() - used_ < 1024)
                out.resize(out.size() * 2);
            const std::size_t room = std::min<std::size_t>(out.size() - used_, std::numeric_limits<uInt>::max());
            zs_.next_out = reinterpret_cast<Bytef *>(out.data() + used_);
            zs_.avail_out = static_cast<uInt>(room);
            const int rc = deflate(&zs_, flush);
            used_ += room - zs_.avail_out;
            if (rc != Z_OK && rc != Z_BUF_ERROR)
                throw ETarnwellCompressionError();
            // Done when the input is taken and zlib left room unused (a flush then is complete).
            if (zs_.avail_in == 0 && zs_.avail_out != 0)
                return;
        }
    }

    const std::size_t size_, channels_;
    TPNGRowFilter filter_;
    const std::vector<std::uint8_t> zero_;
    std::string window_;
    z_stream zs_{};
    std::size_t used_ = 0;
};

}  // namespace

class TPNGRowEncoder::TPieces {
public:
    TPieces(std::size_t size, std::size_t channels, int height, int threads)
        : size_(size), channels_(channels), height_(height), pieceRows_(PieceRows(size)),
          contextRows_(static_cast<int>((kWindow + size) / (size + 1)) + 1),
          waiting_(static_cast<std::size_t>(std::max(threads, 1))) {
        idat_ = "\x78\x9c";
        if (threads == 0) {
            coder_ = std::make_unique<TPieceCoder>(size_, channels_);
            for (auto &line : lines_)
                line.resize(size_);
        } else {
            current_ = MakePiece(0, 0);
        }
        for (int i = 0; i < threads; ++i)
            threads_.emplace_back([this](const std::stop_token &stop) { Serve(stop); });
    }

    std::uint8_t *NextRow() {
        if (coder_)
            return lines_[streamed_ & 1].data();
        std::size_t at = static_cast<std::size_t>(current_->context + current_->own) * size_;
        // Rows past the height the image was started with: the piece's room grows.
        if (at + size_ > current_->room) {
            auto rows = std::make_unique_for_overwrite<std::uint8_t[]>(at + size_);
            std::copy_n(current_->rows.get(), at, rows.get());
            current_->rows = std::move(rows);
            current_->room = at + size_;
        }
        return current_->rows.get() + at;
    }

    void RowDone() {
        if (coder_) {
            Stream();
            return;
        }
        if (++current_->own == pieceRows_)
            Dispatch(true);
    }

    // The zlib stream of every row written.
    std::string Finish() {
        if (coder_ && open_.own > 0) {
            coder_->End(open_);
            Append(open_);
        } else if (!coder_ && current_->own > 0) {
            Dispatch(false);
        }
        Collect(true);
        // An empty final block ends the pieces' deflate data.
        idat_ += '\x03';
        idat_ += '\x00';
        putBE32(idat_, static_cast<std::uint32_t>(adler_));
        return std::move(idat_);
    }

private:
    // A piece in the buffer of a coded one where there is one. All have the room of the largest
    // piece the image can have, so that each buffer serves again: fresh memory costs its page
    // faults, more than the compression of a page at 150 DPI saves.
    std::unique_ptr<TPiece> MakePiece(int first, int context) {
        auto piece = std::make_unique<TPiece>();
        piece->first = first;
        piece->context = context;
        const std::size_t room = static_cast<std::size_t>(std::min(contextRows_, height_) + std::clamp(height_, 1, pieceRows_)) * size_;
        {
            std::lock_guard lock(mutex_);
            if (!spare_.empty() && spare_.back().second >= room) {
                piece->rows = std::move(spare_.back().first);
                piece->room = spare_.back().second;
                spare_.pop_back();
            }
        }
        if (!piece->rows) {
            piece->rows = std::make_unique_for_overwrite<std::uint8_t[]>(room);
            piece->room = room;
        }
        return piece;
    }

    // A coded piece's buffer, for the pieces to come.
    void Spare(TPiece &piece) { spare_.emplace_back(std::move(piece.rows), piece.room); }

    void Dispatch(bool more) {
        std::unique_ptr<TPiece> piece = std::move(current_);
        if (more) {
            // The next piece starts with the last rows of this one as its context.
            const int held = piece->context + piece->own, context = std::min(contextRows_, held);
            current_ = MakePiece(piece->first + held - context, context);
            const std::uint8_t *end = piece->rows.get() + static_cast<std::size_t>(held) * size_;
            std::copy(end - static_cast<std::size_t>(context) * size_, end, current_->rows.get());
        }
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(piece.get());
            order_.push_back(std::move(piece));
        }
        work_.notify_one();
        Collect(false);
    }

    // Without threads each row is coded as it comes, with the prior row and the window kept
    // beside the coder: the same pieces without buffering them.
    void Stream() {
        const std::uint8_t *row = lines_[streamed_ & 1].data();
        if (open_.own == 0) {
            open_ = TPiece{};
            coder_->Begin(open_, window_);
        }
        const std::uint8_t *filtered = coder_->Filter(row, streamed_ > 0 ? lines_[(streamed_ + 1) & 1].data() : nullptr);
        coder_->Add(open_, filtered);
        window_.append(reinterpret_cast<const char *>(filtered), size_ + 1);
        if (window_.size() > 2 * kWindow)
            window_.erase(0, window_.size() - kWindow);
        ++streamed_;
        if (++open_.own == pieceRows_) {
            coder_->End(open_);
            Append(open_);
            open_.own = 0;
        }
    }

    void Append(const TPiece &piece) {
        if (piece.failure)
            std::rethrow_exception(piece.failure);
        idat_ += piece.deflated;
        adler_ = adler32_combine(adler_, piece.adler, static_cast<z_off_t>(piece.length));
    }

    // Appends the pieces done in order; waits for all of them when all, else only while too
    // many wait, so that the memory stays bounded.
    void Collect(bool all) {
        std::unique_lock lock(mutex_);
        for (;;) {
            while (!order_.empty() && order_.front()->done) {
                const std::unique_ptr<TPiece> piece = std::move(order_.front());
                order_.pop_front();
                lock.unlock();
                Append(*piece);
                lock.lock();
            }
            if (order_.empty() || (!all && order_.size() <= waiting_))
                return;
            done_.wait(lock);
        }
    }

    void Serve(const std::stop_token &stop) {
        std::unique_ptr<TPieceCoder> coder;
        for (;;) {
            TPiece *piece = nullptr;
            {
                std::unique_lock lock(mutex_);
                // An encoder given up (its page failed) codes nothing more.
                if (!work_.wait(lock, stop, [this] { return !queue_.empty(); }) || stop.stop_requested())
                    return;
                piece = queue_.front();
                queue_.pop_front();
            }
            try {
                if (!coder)
                    coder = std::make_unique<TPieceCoder>(size_, channels_);
                coder->Code(*piece);
            } catch (...) {
                piece->failure = std::current_exception();
            }
            {
                std::lock_guard lock(mutex_);
                Spare(*piece);
                piece->done = true;
            }
            done_.notify_all();
        }
    }

    const std::size_t size_, channels_;
    const int height_, pieceRows_, contextRows_;
    const std::size_t waiting_;
    std::string idat_;
    uLong adler_ = 1;
    std::unique_ptr<TPiece> current_;
    // Without threads: the coder, the piece it codes, the last two rows and the filtered rows'
    // last bytes.
    std::unique_ptr<TPieceCoder> coder_;
    TPiece open_;
    std::vector<std::uint8_t> lines_[2];
    int streamed_ = 0;
    std::string window_;

    std::mutex mutex_;
    std::condition_variable_any work_;
    std::condition_variable done_;
    // Handed over and not yet appended, in the image's order; those no thread has taken yet.
    std::deque<std::unique_ptr<TPiece>> order_;
    std::deque<TPiece *> queue_;
    // Buffers of coded pieces and their room.
    std::vector<std::pair<std::unique_ptr<std::uint8_t[]>, std::size_t>> spare_;
    // Last: the threads end (and are joined) before what they read.
    std::vector<std::jthread> threads_;
};

TPNGRowEncoder::TPNGRowEncoder() = default;
TPNGRowEncoder::~TPNGRowEncoder() = default;

int TPNGRowEncoder::PieceRows(std::size_t rowBytes) {
    return static_cast<int>(std::max<std::size_t>(1, kPieceBytes / (rowBytes + 1)));
}

void TPNGRowEncoder::Start(std::string &out, int width, int height, bool alpha, int dpi, int threads) {
    static constexpr std::array<char, 8> kSignature{'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
    out.append(kSignature.data(), kSignature.size());

    std::string header;
    putBE32(header, static_cast<std::uint32_t>(width));
    putBE32(header, static_cast<std::uint32_t>(height));
    header += '\x08';
    header += alpha ? '\x06' : '\x02';
    header.append(3, '\0');
    writeChunk(out, "IHDR", header);

    std::string phys;
    const std::uint32_t perMetre = static_cast<std::uint32_t>(static_cast<std::int64_t>(dpi) * 10000 / 254 + 1);
    putBE32(phys, perMetre);
    putBE32(phys, perMetre);
    phys += '\x01';
    writeChunk(out, "pHYs", phys);

    channels_ = alpha ? 4 : 3;
    size_ = static_cast<std::size_t>(std::max(width, 0)) * channels_;
    height_ = height;
    rowsWritten_ = 0;
    // An image of a few pieces (a page at 72 DPI) gains less from threads than their start, their
    // piece buffers' fresh pages and their coders cost: its rows are coded as they come.
    constexpr int kThreadedPieces = 4;
    const int pieces = (std::max(height, 0) + PieceRows(size_) - 1) / PieceRows(size_);
    pieces_.reset();
    pieces_ = std::make_unique<TPieces>(size_, channels_, std::max(height, 0),
                                        pieces >= kThreadedPieces && threads > 1 ? std::min(threads, pieces) : 0);
}

std::uint8_t *TPNGRowEncoder::NextRow() { return pieces_->NextRow(); }

void TPNGRowEncoder::RowDone() {
    ++rowsWritten_;
    pieces_->RowDone();
}

void TPNGRowEncoder::WriteRow(const std::uint8_t *samples) {
    std::memcpy(NextRow(), samples, size_);
    RowDone();
}

void TPNGRowEncoder::WriteBand(const TPDFBitmap &band) {
    const std::size_t width = size_ / channels_;
    for (int y = 0; y < band.Height(); ++y) {
        const std::uint8_t *src = band.Row(y);
        std::uint8_t *row = NextRow();
        for (std::size_t x = 0; x < width; ++x, src += 4, row += 3) {
            row[0] = src[2];
            row[1] = src[1];
            row[2] = src[0];
        }
        RowDone();
    }
}

void TPNGRowEncoder::Finish(std::string &out) {
    writeChunk(out, "IDAT", pieces_->Finish());
    writeChunk(out, "IEND", {});
    pieces_.reset();
}

}  // namespace pdf
