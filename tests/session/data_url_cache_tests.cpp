// The status's picture cache.
#include "session/data_url_cache.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <utime.h>

using namespace testing_support;

namespace {

void set_mtime_secs(const fs::path& path, time_t secs) {
    const struct utimbuf when { secs, secs };
    ASSERT_EQ(::utime(path.c_str(), &when), 0);
}

} // namespace

// The status's pictures are kept between calls; a file that changes in size
// or time, or goes, must never be answered from what was kept.

TEST(DataUrlCache, FollowsTheFile) {
    TempDir dir;
    const fs::path png = dir / "bg.png";
    write_text(png, "abc");
    set_mtime_secs(png, 1700000000);
    EXPECT_EQ(cached_data_url(png, "image/png", 3), "data:image/png;base64,YWJj");
    EXPECT_EQ(cached_data_url(png, "image/png", 3), "data:image/png;base64,YWJj");
    EXPECT_EQ(cached_data_url(png, "image/png", 2), std::nullopt); // the limit is part of the key
    write_text(png, "abd");                                        // same size, new time
    set_mtime_secs(png, 1700000100);
    EXPECT_EQ(cached_data_url(png, "image/png", 3), "data:image/png;base64,YWJk");
    write_text(png, "abcd"); // new size, same time
    set_mtime_secs(png, 1700000100);
    EXPECT_EQ(cached_data_url(png, "image/png", 8), "data:image/png;base64,YWJjZA==");
    EXPECT_EQ(cached_data_url(png, "image/jpeg", 8), "data:image/jpeg;base64,YWJjZA==");
    fs::remove(png);
    EXPECT_EQ(cached_data_url(png, "image/png", 8), std::nullopt);
    EXPECT_EQ(cached_data_url(dir.path(), "image/png", 8), std::nullopt);
}
