/*
 * Tests queued jobs. JobQueue owns a global worker thread that it makes with the first queued job,
 * and TQueuedJob::Queue hands each job to that thread to run. A job's Execute posts its Results
 * text to its window as a message, and TQueuedExJob::CreateFromMessage rebuilds a job from that
 * message on the receiving side. Parameters and results are name=value text with escaping, and
 * integers are read back from that text. A virtual clock makes polls and the queue's minimum life
 * measurable without real waiting.
 */
#include "foundation/queue_thread.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <vector>

namespace {

using namespace foundation;
using platform::MessageEvent;

// A window that turns every WM_JOBRESULT back into a job.
class ResultWindow : public QObject {
public:
    // The rebuilt job, which is null when the message carries no results, and the thread that
    // delivered the event.
    struct Result {
        std::unique_ptr<TQueuedExJob> job;
        QThread *thread;
    };
    std::vector<Result> results;
    platform::WindowHandle window{this};

    // Pumps events in 10 ms slices until count results have arrived; it keeps waiting if fewer
    // ever come.
    void waitFor(std::size_t count) {
        while (results.size() < count)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

protected:
    // Other event types are ignored, and only WM_JOBRESULT messages are turned back into jobs.
    void customEvent(QEvent *event) override {
        if (event->type() != MessageEvent::eventType())
            return;
        auto *message = static_cast<MessageEvent *>(event);
        if (message->message() == platform::WM_JOBRESULT)
            results.push_back({TQueuedExJob::CreateFromMessage(*message), QThread::currentThread()});
    }
};

// A job whose work is given by the test; it notes whether it ran and when it is freed.
class TestJob : public TQueuedExJob {
public:
    // freed is an optional counter that the destructor bumps, so tests can see each job freed
    // exactly once.
    TestJob(platform::HWND wnd, std::function<void(TestJob &)> work, std::atomic<int> *freed = nullptr)
        : TQueuedExJob(wnd), work_(std::move(work)), freed_(freed) {}
    ~TestJob() override {
        if (freed_)
            ++*freed_;
    }
    // The work runs before the base Execute, so the results it sets are part of what gets posted.
    void Execute() override {
        if (work_)
            work_(*this);
        TQueuedExJob::Execute();
    }

private:
    std::function<void(TestJob &)> work_;
    std::atomic<int> *freed_;
};

// Virtual time keeps the 50 ms polls and the 2 s end of the job thread to milliseconds.
class QueuedJobTest : public testing::Test {
protected:
    platform::ManualClock clock;
    platform::ScopedClock scoped{clock};
};

// Posting to a window goes through Qt's event queue, which ThreadSanitizer cannot see into:
// suites whose names end in "Qt" stay out of the ThreadSanitizer run.
using QueuedJobTestQt = QueuedJobTest;

// Results must come back in queue order on the main thread, and the rebuilt jobs carry Wnd 0.
// waitFor runs inside the queue's scope, so all 30 results have arrived before the queue ends.
TEST_F(QueuedJobTestQt, ResultsArriveInOrderOnTheWindowsThread) {
    ResultWindow window;
    {
        JobQueue queue;
        // There is no worker thread until the first job is queued.
        EXPECT_EQ(queue.GlobalQueueThread(), nullptr) << "made with the first job";
        for (int i = 0; i < 30; ++i) {
            auto job = std::make_unique<TestJob>(window.window.handle(), [i](TestJob &self) {
                self.CopyParamsToResults();
                self.SetResult("Square", i * i);
            });
            job->Tag = i;
            job->SetParam("Name", "job " + std::to_string(i));
            TQueuedJob::Queue(std::move(job), false);
        }
        window.waitFor(30);
    }
    ASSERT_EQ(window.results.size(), 30u);
    for (int i = 0; i < 30; ++i) {
        const auto &[job, thread] = window.results[i];
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(job->Tag, i);
        EXPECT_EQ(job->Wnd, 0);
        EXPECT_EQ(job->GetResultStr("Name"), "job " + std::to_string(i));
        EXPECT_EQ(job->GetResultInt("Square", -1), i * i);
        EXPECT_EQ(thread, QThread::currentThread());
    }
}

// Every seventh job throws; that is 58 of the 400, ids 0 through 399. All 400 must still run once
// and be freed, so a failure must not stop the worker.
TEST_F(QueuedJobTest, ManyJobsRunOnceEachAndFailuresDoNotStopTheThread) {
    constexpr int Count = 400;
    std::vector<std::atomic<int>> runs(Count);
    std::atomic<int> freed = 0;
    {
        JobQueue queue;
        for (int i = 0; i < Count; ++i)
            TQueuedJob::Queue(std::make_unique<TestJob>(0, [&runs, i](TestJob &) {
                ++runs[i];
                if (i % 7 == 0)
                    throw std::runtime_error("job failed");
            }, &freed), false);
        // Spins until the waiting jobs are gone before the queue is destroyed.
        while (queue.GlobalQueueThread()->JobCount() > 0)
            std::this_thread::yield();
    }
    for (int i = 0; i < Count; ++i)
        EXPECT_EQ(runs[i], 1) << i;
    EXPECT_EQ(freed, Count);
}

// Job 1 blocks until released while jobs 2 and 3 wait behind it. Queueing job 4 with true frees 2
// and 3 at once without running them, which leaves one waiting job. After the release only 1 and 4
// run, and all four jobs are freed.
TEST_F(QueuedJobTest, ClearQueueFreesTheWaitingJobsUnrunAndRunsTheNewOneNext) {
    std::promise<void> firstRunning;
    std::promise<void> releaseFirst;
    auto release = releaseFirst.get_future().share();
    std::vector<int> order;
    std::mutex orderMutex;
    std::atomic<int> freed = 0;
    // Jobs run on the worker while the main thread later reads order, so each entry is recorded
    // under the mutex.
    const auto note = [&](int id) {
        return [&, id](TestJob &) {
            std::lock_guard guard(orderMutex);
            order.push_back(id);
        };
    };
    JobQueue queue;
    TQueuedJob::Queue(std::make_unique<TestJob>(0, [&](TestJob &self) {
        note(1)(self);
        firstRunning.set_value();
        release.wait();
    }, &freed), false);
    firstRunning.get_future().wait();
    TQueuedJob::Queue(std::make_unique<TestJob>(0, note(2), &freed), false);
    TQueuedJob::Queue(std::make_unique<TestJob>(0, note(3), &freed), false);
    EXPECT_EQ(queue.GlobalQueueThread()->JobCount(), 2);
    TQueuedJob::Queue(std::make_unique<TestJob>(0, note(4), &freed), true);
    EXPECT_EQ(freed, 2) << "the waiting jobs are freed at once";
    EXPECT_EQ(queue.GlobalQueueThread()->JobCount(), 1);
    releaseFirst.set_value();
    while (freed < 4)
        std::this_thread::yield();
    std::lock_guard guard(orderMutex);
    EXPECT_EQ(order, (std::vector<int>{1, 4}));
}

// The first job polls WaitCancelled without end until destroying the queue cancels it, and the
// second job is still freed. The queue must also live at least MinimumLife from its creation, in
// virtual time.
TEST_F(QueuedJobTest, ShutdownCancelsALongJobAndKeepsTheMinimumLife) {
    std::promise<void> running;
    std::atomic<bool> sawCancel = false;
    std::atomic<int> freed = 0;
    platform::Clock::TimePoint created;
    {
        JobQueue queue;
        TQueuedJob::Queue(std::make_unique<TestJob>(0, [&](TestJob &self) {
            running.set_value();
            // A job that would otherwise poll for ever, as a page request polls a dead server.
            while (!self.WaitCancelled(100)) {
            }
            sawCancel = true;
        }, &freed), false);
        TQueuedJob::Queue(std::make_unique<TestJob>(0, nullptr, &freed), false);
        created = queue.GlobalQueueThread()->CreateTime;
        running.get_future().wait();
    }
    EXPECT_TRUE(sawCancel);
    EXPECT_EQ(freed, 2);
    EXPECT_GE(clock.now() - created, JobQueue::MinimumLife);
}

// After only 500 ms, ending the queue waits out the rest of MinimumLife.
TEST_F(QueuedJobTest, EndingSoonAfterTheFirstJobWaitsForTheMinimumLife) {
    platform::Clock::TimePoint created;
    {
        JobQueue queue;
        TQueuedJob::Queue(std::make_unique<TestJob>(0, nullptr), false);
        created = queue.GlobalQueueThread()->CreateTime;
        clock.advance(std::chrono::milliseconds(500));
    }
    EXPECT_GE(clock.now() - created, JobQueue::MinimumLife);
}

TEST_F(QueuedJobTest, QueueingWithoutARunningUnitIsAnError) {
    // Queueing with no JobQueue alive is a logic_error, and so is making a second JobQueue while
    // one exists.
    EXPECT_THROW(TQueuedJob::Queue(std::make_unique<TestJob>(0, nullptr), false), std::logic_error);
    JobQueue queue;
    EXPECT_THROW(JobQueue second, std::logic_error);
}

TEST(QueuedJob, ValuesAreEscapedLinesAndNumbersReadBack) {
    TQueuedJob job(0);
    job.SetResult("Text", "line one\r\nline two 100%");
    job.SetResult("Count", 42);
    job.SetResult("Hex", "$1F");
    job.SetResult("Big", "99999999999");
    job.SetResult("Gone", "x");
    job.SetResult("Gone", "");
    // Entries are name=value lines ended by \r\n. CR becomes %c, LF becomes %n and % is doubled,
    // and setting an empty value removes the entry.
    EXPECT_EQ(job.Results.Text(), "Text=line one%c%nline two 100%%\r\nCount=42\r\nHex=$1F\r\nBig=99999999999\r\n");
    // Name lookups ignore case.
    EXPECT_EQ(job.GetResultStr("text"), "line one\r\nline two 100%") << "names ignore case";
    EXPECT_EQ(job.GetResultInt("Count", -1), 42);
    // "$1F" is read as hex, giving 31. A value beyond the int range, a non-numeric text and a
    // removed entry all give the default.
    EXPECT_EQ(job.GetResultInt("Hex", -1), 31);
    EXPECT_EQ(job.GetResultInt("Big", -1), -1);
    EXPECT_EQ(job.GetResultInt("Text", -1), -1);
    EXPECT_EQ(job.GetResultInt("Gone", -1), -1);
    job.SetParam("DPI", 150);
    job.CopyParamsToResults();
    // The earlier results are gone, so copying replaces the results rather than merging into them.
    EXPECT_EQ(job.Results.Text(), "DPI=150\r\n");
    EXPECT_EQ(job.GetParamInt("DPI", 72), 150);
}

// Execute on a plain TQueuedJob posts its results text as a byte block with lParam 0.
// sendPostedEvents delivers it at once, and feeding that text into another job's Results reads
// "a\nb" back.
TEST(QueuedJobQt, PostsItsResultsTextThatTheReceiverReadsBack) {
    class TextWindow : public QObject {
    public:
        std::string text;
        platform::LPARAM lParam = -1;
        platform::WindowHandle window{this};

    protected:
        void customEvent(QEvent *event) override {
            auto *message = static_cast<MessageEvent *>(event);
            const auto block = message->takeBlock();
            text.assign(block->bytes.begin(), block->bytes.end());
            lParam = message->lParam();
        }
    } window;
    TQueuedJob job(window.window.handle());
    job.SetResult("Error", "a\nb");
    job.Execute();
    QCoreApplication::sendPostedEvents(&window);
    EXPECT_EQ(window.text, "Error=a%nb\r\n");
    EXPECT_EQ(window.lParam, 0);
    TQueuedJob received(0);
    received.Results.SetText(window.text);
    EXPECT_EQ(received.GetResultStr("Error"), "a\nb");
}

// True only if SetResult accepts a bool, which lets the test check the refusal at compile time.
template <typename Job>
concept AcceptsBoolean = requires(Job &job) { job.SetResult("Flag", true); };

// Params and results are separate sets, so "DPI" holds 150 in one and 300 in the other, and a
// missing name gives the default. A double is stored as "1.5" and a date-time value reads back
// unchanged.
TEST(QueuedExJob, IntegersReadFromTheirOwnSet) {
    TQueuedExJob job(0);
    EXPECT_EQ(job.GetParamInt("DPI", 72), 72);
    job.SetParam("DPI", 150);
    job.SetResult("DPI", 300);
    EXPECT_EQ(job.GetParamInt("DPI", 72), 150);
    EXPECT_EQ(job.GetResultInt("DPI", 72), 300);
    job.SetResult("Scale", 1.5);
    EXPECT_EQ(job.GetResultStr("Scale"), "1.5");
    job.SetResultDateTime("When", 46000.5);
    EXPECT_EQ(job.Results.ReadDateTime("When"), 46000.5);
    static_assert(!AcceptsBoolean<TQueuedExJob>, "booleans are refused");
}

TEST(QueuedExJobQt, AnEmptyBlockYieldsNoJobAndAClosedWindowLosesTheResult) {
    ResultWindow window;
    // Posting an empty storage succeeds, but the receiver rebuilds no job from it.
    EXPECT_TRUE(TQueuedExJob::PostStorage(window.window.handle(), TStreamStorage{}, 5));
    window.waitFor(1);
    EXPECT_EQ(window.results[0].job, nullptr);

    platform::HWND closed;
    {
        ResultWindow gone;
        // The handle outlives its window object, so posting to it afterwards must fail and return
        // false.
        closed = gone.window.handle();
    }
    TStreamStorage results;
    results.WriteString("TempFileName", "/tmp/x.jpg");
    EXPECT_FALSE(TQueuedExJob::PostStorage(closed, results, 1));
}

}  // namespace
