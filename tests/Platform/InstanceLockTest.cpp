/*
 * Checks a named lock, backed by a file, that one holder at a time can have, within a process or
 * across two. Tests that take a lock declare the PlatformTestFolder first, so it is destroyed
 * after the locks.
 */
#include "Platform/InstanceLock.h"
#include "Support/PlatformTestFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Result = plat::InstanceLock::Result;

TEST(InstanceLockTest, SecondLockFailsUntilTheFirstIsReleased) {
    PlatformTestFolder dir;
    plat::InstanceLock first;
    plat::InstanceLock second;
    EXPECT_EQ(first.Acquire("QUILLFIRE#"), Result::Acquired);
    EXPECT_EQ(second.Acquire("QUILLFIRE#"), Result::HeldElsewhere);
    EXPECT_FALSE(second.IsHeld());
    // A refused object is not used up; it can still take a different name.
    EXPECT_EQ(second.Acquire("another name"), Result::Acquired);
    first.Release();
    plat::InstanceLock third;
    EXPECT_EQ(third.Acquire("QUILLFIRE#"), Result::Acquired);
}

TEST(InstanceLockTest, ReleasedWhenTheOwnerGoesAway) {
    PlatformTestFolder dir;
    {
        plat::InstanceLock first;
        ASSERT_EQ(first.Acquire("game"), Result::Acquired);
    }
    plat::InstanceLock again;
    EXPECT_EQ(again.Acquire("game"), Result::Acquired);
}

TEST(InstanceLockTest, AnotherProcessSeesTheLock) {
    PlatformTestFolder dir;
    plat::InstanceLock mine;
    ASSERT_EQ(mine.Acquire("game"), Result::Acquired);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        plat::InstanceLock theirs;
        // The child leaves through _exit so that its copy of mine is not destroyed and the test
        // runner does not continue twice. The exit status carries the answer back.
        _exit(theirs.Acquire("game") == Result::HeldElsewhere ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(InstanceLockTest, FileNameStaysInTheCurrentDirectory) {
    EXPECT_EQ(plat::InstanceLock::LockFileName("QUILLFIRE#"), ".QUILLFIRE#.lock");
    // The name gets a dot in front and ".lock" behind, and each slash becomes an underscore:
    // "../x/y" turns into "..._x_y.lock", which has no path separator left.
    EXPECT_EQ(plat::InstanceLock::LockFileName("../x/y"), "..._x_y.lock");
    EXPECT_EQ(plat::InstanceLock::LockFileName(""), "..lock");
    EXPECT_EQ(plat::InstanceLock::LockFileName(nullptr), "..lock");
    EXPECT_EQ(plat::InstanceLock::LockFileName("a b\n"), ".a_b_.lock");
}

TEST(InstanceLockTest, ASymbolicLinkInPlaceOfTheFileIsRefused) {
    PlatformTestFolder dir;
    ASSERT_EQ(symlink("target", plat::InstanceLock::LockFileName("game").c_str()), 0);
    plat::InstanceLock lock;
    EXPECT_EQ(lock.Acquire("game"), Result::Failed);
    struct stat st {};
    // The link dangles, so a target that now existed would have been created through it.
    EXPECT_NE(lstat("target", &st), 0);
}

} // namespace
