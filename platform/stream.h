#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

// The class library's byte stream: Read and Write move at most Count bytes and say how many they
// moved; ReadBuffer and WriteBuffer insist on all of them and raise otherwise.
class TStream {
public:
    virtual ~TStream() = default;

    virtual std::int64_t Read(void *buffer, std::int64_t count) = 0;
    virtual std::int64_t Write(const void *buffer, std::int64_t count) = 0;
    // Returns the new position.
    virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;

    std::int64_t Position();
    void SetPosition(std::int64_t pos) { Seek(pos, soBeginning); }
    virtual std::int64_t Size();
    virtual void SetSize(std::int64_t newSize) = 0;

    // Raise EReadError / EWriteError when fewer than count bytes move.
    void ReadBuffer(void *buffer, std::int64_t count);
    void WriteBuffer(const void *buffer, std::int64_t count);
    // Copies count bytes from source's current position; count 0 copies the whole source from its
    // start. Moves the data in blocks of at most 61440 bytes. Returns the number of bytes copied.
    std::int64_t CopyFrom(TStream &source, std::int64_t count);

    // Convenience for byte strings: everything from the current position to the end.
    std::string ReadRest();
    void WriteString(const std::string &bytes) { WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size())); }

protected:
    // Read and Seek for streams over bytes in memory: copy from bytes at position (moved on), and
    // the position a seek gives.
    static std::int64_t ReadFrom(const void *bytes, std::int64_t size, std::int64_t &position, void *buffer, std::int64_t count);
    static std::int64_t SeekIn(std::int64_t &position, std::int64_t offset, TSeekOrigin origin, std::int64_t size);
};

inline constexpr std::int64_t MaxBufSize = 61440;

// A stream in memory.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::string bytes) : data_(bytes.begin(), bytes.end()) {}

    std::int64_t Read(void *buffer, std::int64_t count) override;
    std::int64_t Write(const void *buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override { return static_cast<std::int64_t>(data_.size()); }
    void SetSize(std::int64_t newSize) override;

    void Clear();
    // Replaces the content with the whole of source (from its start); the position goes to 0.
    void LoadFromStream(TStream &source);
    void LoadFromFile(const std::filesystem::path &fileName);
    // Writes the whole content, whatever the position.
    void SaveToStream(TStream &dest);
    void SaveToFile(const std::filesystem::path &fileName);

    const std::uint8_t *Memory() const { return data_.data(); }
    std::uint8_t *Memory() { return data_.data(); }
    std::string Bytes() const { return std::string(data_.begin(), data_.end()); }

private:
    std::vector<std::uint8_t> data_;
    std::int64_t position_ = 0;
};

}  // namespace platform
