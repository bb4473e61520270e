/*
 * Checks the event, thread and recursive mutex wrappers, mostly through results that do not depend
 * on timing. A timeout of 0 polls a state without blocking, and waits without a limit are used
 * only where another thread is sure to set the event. Threads are joined, by call or by
 * destructor, before the locals their bodies capture go away.
 */
#include "Platform/Event.h"
#include "Platform/RecursiveMutex.h"
#include "Platform/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

TEST(EventTest, AutoResetIsConsumedByOneWait) {
    plat::Event e(plat::EventReset::Auto, true);
    EXPECT_TRUE(e.Wait(0));
    // The first wait took the signal, so an auto-reset event is unset again.
    EXPECT_FALSE(e.Wait(0));
    EXPECT_FALSE(e.IsSet());
}

TEST(EventTest, ManualResetStaysSetUntilReset) {
    plat::Event e(plat::EventReset::Manual);
    EXPECT_FALSE(e.Wait(0));
    e.Set();
    EXPECT_TRUE(e.Wait(0));
    EXPECT_TRUE(e.Wait(0));
    e.Reset();
    EXPECT_FALSE(e.Wait(0));
}

TEST(EventTest, WaitAnyPrefersTheFirstAndConsumesOnlyTheTakenOne) {
    plat::Event a(plat::EventReset::Auto);
    plat::Event b(plat::EventReset::Auto);
    EXPECT_EQ(plat::Event::WaitAny(a, b, 0), plat::Event::kTimedOut);
    b.Set();
    EXPECT_EQ(plat::Event::WaitAny(a, b, 0), 1);
    a.Set();
    b.Set();
    // Both are set, so the lower index wins. b must stay set, or its signal would be lost to a
    // later wait.
    EXPECT_EQ(plat::Event::WaitAny(a, b, 0), 0);
    EXPECT_FALSE(a.IsSet());
    EXPECT_TRUE(b.IsSet());
}

TEST(EventTest, AWaitWithoutLimitEndsWhenAnotherThreadSets) {
    plat::Event go(plat::EventReset::Auto);
    plat::Event done(plat::EventReset::Manual);
    plat::Thread worker;
    ASSERT_TRUE(worker.Start([&] {
        go.Wait(plat::Event::kInfinite);
        done.Set();
        return 0;
    }));
    // This may run before the worker reaches its wait; the event stays set until then, so the
    // wake-up is not lost.
    go.Set();
    EXPECT_TRUE(done.Wait(plat::Event::kInfinite));
    worker.Join();
}

TEST(ThreadTest, ReportsExitCodeAndFinishedFlag) {
    plat::Thread t;
    EXPECT_FALSE(t.IsStarted());
    ASSERT_TRUE(t.Start([] { return 3; }, plat::ThreadPriority::BelowNormal));
    // Refused whether or not the first body has already ended, and the exit code stays 3.
    EXPECT_FALSE(t.Start([] { return 4; }));
    EXPECT_EQ(t.Join(), 3);
    EXPECT_TRUE(t.IsFinished());
    EXPECT_EQ(t.ExitCode(), 3);
}

TEST(ThreadTest, FinishedEventComesAfterTheFinishedFlag) {
    plat::Event finished(plat::EventReset::Auto);
    plat::Thread t;
    ASSERT_TRUE(t.Start([] { return 5; }, plat::ThreadPriority::Normal, &finished));
    ASSERT_TRUE(finished.Wait(plat::Event::kInfinite));
    // No Join has happened yet: once the event is seen, the flag and the exit code must already be
    // readable.
    EXPECT_TRUE(t.IsFinished());
    EXPECT_EQ(t.ExitCode(), 5);
    t.Join();
}

int CurrentThreadNice() {
    // Linux keeps a nice value for each thread, so the kernel thread id is passed and not the
    // process id.
    return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
}

TEST(ThreadTest, BelowNormalRunsNicerThanItsStarter) {
    const int mine = CurrentThreadNice();
    plat::Thread low;
    plat::Thread normal;
    ASSERT_TRUE(low.Start([] { return CurrentThreadNice(); }, plat::ThreadPriority::BelowNormal));
    ASSERT_TRUE(normal.Start([] { return CurrentThreadNice(); }));
    // 19 is the highest nice value, so a starter already there leaves no room for a nicer thread.
    if (mine < 19) {
        EXPECT_GT(low.Join(), mine);
    }
    EXPECT_EQ(normal.Join(), mine);
    EXPECT_EQ(CurrentThreadNice(), mine);
}

TEST(ThreadTest, DestructorWaitsForTheBody) {
    std::atomic<bool> ran{false};
    plat::Event release(plat::EventReset::Manual);
    {
        plat::Thread t;
        ASSERT_TRUE(t.Start([&] {
            release.Wait(plat::Event::kInfinite);
            ran = true;
            return 0;
        }));
        // Must come before the scope ends, as the destructor of t waits for a body that is itself
        // waiting for this event.
        release.Set();
    }
    EXPECT_TRUE(ran.load());
}

TEST(RecursiveMutexTest, OwnerMayReenterOthersMayNot) {
    plat::RecursiveMutex m;
    m.Lock();
    EXPECT_TRUE(m.TryLock());
    bool otherGotIt = true;
    plat::Thread other;
    ASSERT_TRUE(other.Start([&] {
        otherGotIt = m.TryLockFor(0);
        return 0;
    }));
    // Joining first makes the plain bool written by the other thread ready to read.
    other.Join();
    EXPECT_FALSE(otherGotIt);
    // Lock and TryLock both counted, so it takes two unlocks before another thread can get in.
    m.Unlock();
    m.Unlock();

    ASSERT_TRUE(other.IsFinished());
    plat::Thread third;
    ASSERT_TRUE(third.Start([&] {
        const bool got = m.TryLockFor(0);
        if (got) {
            // Only the owning thread may unlock, so it gives the mutex back before it ends.
            m.Unlock();
        }
        return got ? 1 : 0;
    }));
    EXPECT_EQ(third.Join(), 1);
}

TEST(RecursiveMutexTest, InitiallyOwnedByTheConstructingThread) {
    plat::RecursiveMutex m(true);
    plat::Thread other;
    ASSERT_TRUE(other.Start([&] { return m.TryLock() ? 1 : 0; }));
    EXPECT_EQ(other.Join(), 0);
    m.Unlock();
}

} // namespace
