#pragma once

#include "foundation/stream_storage.h"
#include "foundation/string_list_ex.h"
#include "platform/qt/messages.h"
#include "platform/variant.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace foundation {

// A unit of background work with named parameters in and named results out. It runs on the
// global job thread (or in a worker pool) and hands its results to a window by posting
// WM_JOBRESULT with the serialized results as the message's block. A job belongs to its creator
// until queued, to the job thread from then on.
//
// This job keeps its values as name=value lines, the values escaped; its block is the Results
// text, each line followed by CR LF.
class TQueuedJob {
public:
    explicit TQueuedJob(platform::HWND wnd);
    virtual ~TQueuedJob();
    TQueuedJob(const TQueuedJob &) = delete;
    TQueuedJob &operator=(const TQueuedJob &) = delete;

    // Posts the results to Wnd as WM_JOBRESULT with LParam 0 (nothing when Wnd is 0).
    virtual void PostResult();
    // The work, on the job thread. Derived jobs call the inherited Execute at the end so that
    // the results are posted once; the default only posts.
    virtual void Execute();
    // Hands the job to the global job thread, made on first use; with clearQueue every job still
    // waiting is freed unrun first. Needs a running JobQueue.
    static void Queue(std::unique_ptr<TQueuedJob> job, bool clearQueue);
    // The value as text, escaped, replaces an earlier one; an empty text removes name.
    void SetResult(std::string_view name, const platform::TVariant &value);
    void SetParam(std::string_view name, const platform::TVariant &value);
    // The unescaped value; empty when absent.
    std::string GetResultStr(std::string_view name) const;
    std::string GetParamStr(std::string_view name) const;
    // The value as a decimal or "$"-hexadecimal integer; defaultValue when absent or no integer.
    std::int32_t GetResultInt(std::string_view name, std::int32_t defaultValue) const;
    std::int32_t GetParamInt(std::string_view name, std::int32_t defaultValue) const;
    void CopyParamsToResults() { Results.Assign(Params); }
    // Dispatches the calling thread's events while jobs wait on the global job thread; a job that
    // is already running is not waited for.
    static void WaitForQueue();
    // Posts list's text (CR LF after every line) as message msg with LParam 0. False when wnd
    // names no live window.
    static bool PostStrings(platform::HWND wnd, const TStringListEx &list, platform::UINT msg);

    // Shutdown asks a running job to end: long jobs test Cancelled() or pause through
    // WaitCancelled() instead of the plain clock, so that closing the program does not wait for them.
    bool Cancelled() const;
    // Pauses up to ms on the clock seam; true (at once) when the job is or gets cancelled.
    bool WaitCancelled(int ms);
    void Cancel();

    platform::HWND Wnd;  // the window that receives the result; 0: nothing is posted
    TStringListEx Results;
    TStringListEx Params;

private:
    mutable std::mutex cancelMutex_;
    std::condition_variable cancelChanged_;
    bool cancelled_ = false;
};

// A job whose parameters and results are named-value sets; its Tag travels as LParam. Its own
// Results and Params and its setters and getters take the place of the line-based ones.
class TQueuedExJob : public TQueuedJob {
public:
    explicit TQueuedExJob(platform::HWND wnd);

    void PostResult() override;

    // Integers are stored as 32-bit integers, floating-point numbers as text (without the
    // locale), strings as strings, date-times as date-times. Booleans are refused at compile
    // time: the job's values never carried them, and silently storing nothing lost data.
    void SetResult(std::string_view name, std::int32_t value) { Results.WriteInteger(name, value); }
    void SetResult(std::string_view name, std::string_view value) { Results.WriteString(name, value); }
    void SetResult(std::string_view name, const char *value) { Results.WriteString(name, value); }
    void SetResult(std::string_view name, double value);
    void SetResult(std::string_view name, bool value) = delete;
    void SetResultDateTime(std::string_view name, platform::TDateTime value) { Results.WriteDateTime(name, value); }
    void SetParam(std::string_view name, std::int32_t value) { Params.WriteInteger(name, value); }
    void SetParam(std::string_view name, std::string_view value) { Params.WriteString(name, value); }
    void SetParam(std::string_view name, const char *value) { Params.WriteString(name, value); }
    void SetParam(std::string_view name, double value);
    void SetParam(std::string_view name, bool value) = delete;

    std::string GetResultStr(std::string_view name) const { return Results.ReadString(name); }
    std::string GetParamStr(std::string_view name) const { return Params.ReadString(name); }
    // The value of name, defaultValue when the set holds no value of that name.
    std::int32_t GetResultInt(std::string_view name, std::int32_t defaultValue) const;
    std::int32_t GetParamInt(std::string_view name, std::int32_t defaultValue) const;
    void CopyParamsToResults() { Results = Params; }

    // Posts the bytes of storage to wnd as WM_JOBRESULT with LParam = tag, from any thread,
    // without waiting. False when wnd names no live window; the block is then freed here.
    static bool PostStorage(platform::HWND wnd, const TStreamStorage &storage, std::int32_t tag);
    // For a WM_JOBRESULT the window received: a job (Wnd 0) holding the results and the tag, or
    // null when the block holds no bytes. The block is freed in every case; damaged bytes raise
    // EStreamStorageError.
    static std::unique_ptr<TQueuedExJob> CreateFromMessage(platform::MessageEvent &message);

    TStreamStorage Results;
    TStreamStorage Params;
    std::int32_t Tag = 0;
};

}  // namespace foundation
