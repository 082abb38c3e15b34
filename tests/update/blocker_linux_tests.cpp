// The update's blockers where only Linux can show them.
#include "update/blocker.hpp"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

// A read-only file system refuses even the superuser, who may write into any
// folder of a writable one.
TEST(Blocker, a_read_only_file_system_blocks_the_update) {
    EXPECT_EQ(blocker_for(fs::path("/proc/self")), "readonly");
}
