/*
 * Checks that two callers in one folder both hold the running mutex, and that only the second sees
 * it already existed.
 */
#include "foundation/running_mutex.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

TEST(CreateRunningMutex, EveryRunningExplorerHoldsIt) {
    testsupport::TempDir dir;
    platform::NamedMutex first = foundation::CreateRunningMutex(dir.path());
    platform::NamedMutex second = foundation::CreateRunningMutex(dir.path());
    EXPECT_TRUE(first.Held());
    EXPECT_TRUE(second.Held());
    EXPECT_FALSE(first.AlreadyExisted());
    EXPECT_TRUE(second.AlreadyExisted());
}
