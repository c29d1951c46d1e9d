/*
 * Draws the bands of one page at once on a worker pool from one display list, and hands them to
 * the target in row order on the calling thread. Workers claim band indexes from next_ under one
 * mutex and may run at most window bands ahead of handed_, the count already passed on, so
 * finished bitmaps waiting for the target stay bounded. The first failure in page order is kept in
 * failure_, and a stop flag ends the other replays. changed_ is signalled whenever a slot is
 * filled, a band is handed on or the run stops.
 */
#include "pdf/render/separate_bands.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "pdf/base/worker_pool.h"
#include "platform/exceptions.h"
#include "platform/scope_exit.h"

namespace pdf {

namespace {

// Waiting lasts until a worker stores the band. Stopped means the replay ended on the stop flag,
// not on its own budget. Refused covers a band the target would not begin and any exception while
// drawing.
enum class TBandState { Waiting, Drawn, OutOfWork, TimeLimit, Refused, Stopped };

struct TBandSlot {
    std::unique_ptr<TPDFSeparateBand> band;
    TBandState state = TBandState::Waiting;
    TRenderProblem problem;
};

class TBandRun {
public:
    // The band count rounds up: with frame.height 1000, top 300 and bandRows 256 there are (700 +
    // 255) / 256 = 3 slots.
    TBandRun(const TPDFDisplayList &list, TPDFRenderTarget &target, const TPDFPageFrame &frame, std::int64_t top,
             std::int64_t bandRows, const TPDFWorkBudget &budget, int window)
        : list_(list), target_(target), frame_(frame), top_(top), bandRows_(bandRows), budget_(budget),
          window_(window), slots_(static_cast<std::size_t>((frame.height - top + bandRows - 1) / bandRows)) {}

    // A worker: draws the next band while it is at most window bands ahead of the one handed on.
    void Work() {
        // Kept across this worker's bands, so its Work hook is cleared after each band; the hook
        // captures that band's local budget.
        TPDFListShadings shadings;
        for (;;) {
            std::size_t at = 0;
            {
                std::unique_lock lock(mutex_);
                // With window 3 and handed_ 2, this thread may claim bands up to index 4.
                changed_.wait(lock, [this] { return stop_ || next_ >= slots_.size() || next_ < handed_ + window_; });
                if (stop_ || next_ >= slots_.size())
                    return;
                at = next_++;
            }
            TBandSlot slot = Draw(at, shadings);
            {
                std::lock_guard lock(mutex_);
                if (slot.state != TBandState::Drawn && slot.state != TBandState::Stopped) {
                    stop_ = true;
                    stopping_.store(true, std::memory_order_relaxed);
                    // Only the lowest failing index is kept, so the page ends as an earlier band
                    // would even if a later one failed first.
                    if (!failure_ || at < failedAt_) {
                        failedAt_ = at;
                        failure_ = std::make_unique<TBandSlot>(TBandSlot{nullptr, slot.state, slot.problem});
                    }
                }
                slots_[at] = std::move(slot);
            }
            changed_.notify_all();
        }
    }

    // The calling thread: hands the bands to the target in order.
    TPDFSeparateBandsEnd HandOn() {
        // The stop flag lets workers leave their wait; otherwise they would keep waiting for
        // handed_ to move.
        try {
            return HandEach();
        } catch (...) {
            Stop();
            throw;
        }
    }

private:
    TPDFPageFrame Part(std::size_t at) const {
        TPDFPageFrame part = frame_;
        part.top = top_ + static_cast<std::int64_t>(at) * bandRows_;
        // The last band is cut to the rows left: index 2 in the example above gets top 812 and
        // height min(256, 188).
        part.height = std::min(bandRows_, frame_.height - part.top);
        return part;
    }

    TBandSlot Draw(std::size_t at, TPDFListShadings &shadings) {
        TBandSlot slot;
        try {
            slot.band = target_.BeginSeparate(Part(at), slot.problem);
            if (!slot.band) {
                slot.state = TBandState::Refused;
                return slot;
            }
            // The page's time is one for all its threads: this one counts from here.
            TPDFWorkBudget budget = budget_;
            budget.StartThread();
            const platform::ScopeExit settle([&budget] { budget.Settle(); });
            // A shading that needs more than the budget allows ends the band by throwing.
            shadings.Work = [&budget](std::int64_t work) {
                if (!budget.TryCount(work))
                    throw platform::Exception("the page needs more work or time than one render may take");
            };
            slot.band->Output().SetGlyphPace([&budget](std::int64_t work) { return budget.Pace(work); });
            TPDFListReplay replay(slot.band->Output(), &shadings);
            // Ends the replay on the stop flag or a refused count, and counts only the work beyond
            // what the copy has spent, never less than 0: work 500 with 420 spent counts 80.
            const bool drawn = list_.Replay(replay, [this, &budget](std::int64_t work) {
                return !stopping_.load(std::memory_order_relaxed) &&
                       budget.TryCount(std::max<std::int64_t>(work - budget.Spent(), 0));
            });
            shadings.Work = {};
            slot.band->Output().SetGlyphPace({});
            slot.band->Finish();
            // A replay that failed with its budget intact was stopped from outside; otherwise the
            // exhausted budget tells a time limit from running out of work.
            slot.state = drawn                     ? TBandState::Drawn
                         : !budget.Exhausted()     ? TBandState::Stopped
                         : budget.TimeLimitReached() ? TBandState::TimeLimit
                                                     : TBandState::OutOfWork;
        } catch (const std::exception &e) {
            shadings.Work = {};
            slot = {nullptr, TBandState::Refused, {TRenderStatus::NothingDrawn, e.what()}};
        }
        return slot;
    }

    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
            stopping_.store(true, std::memory_order_relaxed);
        }
        changed_.notify_all();
    }

    TPDFSeparateBandsEnd HandEach() {
        TPDFSeparateBandsEnd end;
        for (std::size_t at = 0; at < slots_.size(); ++at) {
            TBandSlot slot;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this, at] { return slots_[at].state != TBandState::Waiting; });
                slot = std::move(slots_[at]);
                // A band stopped by another ends the page as the band that stopped it.
                if (slot.state == TBandState::Stopped && failure_)
                    slot = std::move(*failure_);
            }
            if (slot.state != TBandState::Drawn) {
                Stop();
                // A time limit sets both flags; a refused band sets neither and leaves only its
                // problem.
                end.outOfWork = slot.state == TBandState::OutOfWork || slot.state == TBandState::TimeLimit;
                end.timeLimit = slot.state == TBandState::TimeLimit;
                end.problem = std::move(slot.problem);
                return end;
            }
            if (!target_.EndSeparate(*slot.band, Part(at), end.problem)) {
                Stop();
                return end;
            }
            // The band's bitmap is freed before handed_ grows and lets workers claim another band.
            slot.band.reset();
            {
                std::lock_guard lock(mutex_);
                ++handed_;
            }
            changed_.notify_all();
        }
        end.drawn = true;
        return end;
    }

    const TPDFDisplayList &list_;
    TPDFRenderTarget &target_;
    const TPDFPageFrame frame_;
    const std::int64_t top_, bandRows_;
    const TPDFWorkBudget budget_;
    const std::size_t window_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<TBandSlot> slots_;
    std::size_t next_ = 0, handed_ = 0;
    bool stop_ = false;
    // stop_ as the replays read it between their steps.
    std::atomic<bool> stopping_{false};
    // The first band in the page's order that ran out or was refused.
    std::unique_ptr<TBandSlot> failure_;
    std::size_t failedAt_ = 0;
};

}  // namespace

TPDFSeparateBandsEnd DrawSeparateBands(const TPDFDisplayList &list, TPDFRenderTarget &target, const TPDFPageFrame &frame,
                                       std::int64_t top, std::int64_t bandRows, const TPDFWorkBudget &budget,
                                       TWorkerPool &pool) {
    TPDFSeparateBandsEnd end;
    end.drawn = true;
    // An empty range, with bandRows of 0 or less or top past the last row, counts as drawn and
    // nothing is replayed.
    if (bandRows <= 0 || top >= frame.height)
        return end;
    end.drawn = false;
    // Each worker draws one band while as many wait for the encoder, which takes one.
    TBandRun run(list, target, frame, top, bandRows, budget, pool.Threads() + 1);
    pool.Run([&run](int) { run.Work(); }, [&run, &end] { end = run.HandOn(); });
    return end;
}

}  // namespace pdf
