// Linux's folders follow the XDG base directories.
#include "platform/folders.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

using namespace testing_support;

TEST(Folders, XdgVariablesAndTheirEmptyForm) {
    ScopedEnv home("HOME", "/home/tester");
    {
        ScopedEnv data("XDG_DATA_HOME", "");
        ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
        EXPECT_EQ(platform::data_root(), "/home/tester/.local/share/vesperun1-recomp");
        EXPECT_EQ(platform::rpcs3_default_dir(), "/home/tester/.config/rpcs3");
    }
    {
        ScopedEnv data("XDG_DATA_HOME", "/x/data");
        ScopedEnv config("XDG_CONFIG_HOME", "/x/config");
        EXPECT_EQ(platform::data_root(), "/x/data/vesperun1-recomp");
        EXPECT_EQ(platform::rpcs3_default_dir(), "/x/config/rpcs3");
    }
    EXPECT_EQ(platform::steam_dir(), "/home/tester/.local/share/Steam");
    ScopedEnv no_home("HOME", std::nullopt);
    {
        ScopedEnv profile("USERPROFILE", "/profile");
        EXPECT_EQ(platform::home_dir(), "/profile");
    }
    ScopedEnv no_profile("USERPROFILE", std::nullopt);
    EXPECT_EQ(platform::home_dir(), ".");
}
