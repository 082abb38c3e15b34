// Report folders on disk: their files, the list, and lookups by id.
#include "report/listing.hpp"
#include "report/report.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

using namespace testing_support;

TEST(ReportListing, FilesAreRegularFilesSortedByPath) {
    TempDir root;
    write_text(root / "b.txt", "");
    write_text(root / "a/z.ppm", "");
    write_text(root / "a/b/c", "");
    write_text(root / "a-b", "");
    fs::create_directories(root / "empty");
    fs::create_symlink(root / "b.txt", root / "link.txt");
    fs::create_directory_symlink(root / "a", root / "linked");
    // Only regular files are listed, including those in subfolders; the two symlinks and the empty
    // folder give nothing. The order compares path parts, so "a" sorts before "a-b" and a/b/c and
    // a/z.ppm come first, although '-' is below '/' as a character.
    EXPECT_EQ(report::files(root.path()), (std::vector<fs::path>{root / "a/b/c", root / "a/z.ppm",
                                                                 root / "a-b", root / "b.txt"}));
    EXPECT_TRUE(report::files(root / "none").empty());
}

TEST(ReportListing, NewestFirstWithTakenNamesAfterTheirBase) {
    TempDir root;
    const fs::path reports = root / "reports";
    EXPECT_TRUE(report::list(reports, 40).empty());
    EXPECT_EQ(report::latest(reports), std::nullopt);

    const auto a = report::create(reports, "20240101-000000");
    const auto b = report::create(reports, "20240101-000000");
    const auto c = report::create(reports, "20240101-000000");
    const auto older = report::create(reports, "20231231-235959");
    ASSERT_TRUE(a && b && c && older);
    // A taken name gets -2, then -3, after the base stamp.
    EXPECT_EQ(b->filename(), "20240101-000000-2");
    EXPECT_EQ(c->filename(), "20240101-000000-3");
    // A fresh folder holds its three dump folders and nothing else.
    EXPECT_EQ(std::distance(fs::directory_iterator(*a), fs::directory_iterator()), 3);
    EXPECT_TRUE(report::files(*a).empty());

    fs::create_directories(reports / "notes");
    write_text(reports / "20990101-000000.zip", "");
    fs::create_directory_symlink(*older, reports / "19990101-000000");
    // Newest first puts the suffixed folders ahead of their base, -3 before -2. The notes folder
    // and the .zip file are left out, while the symlink to a folder is listed last as the oldest
    // name.
    EXPECT_EQ(report::list(reports, 40),
              (std::vector<fs::path>{*c, *b, *a, *older, reports / "19990101-000000"}));
    // The second argument caps the length of the list.
    EXPECT_EQ(report::list(reports, 2), (std::vector<fs::path>{*c, *b}));
    EXPECT_EQ(report::latest(reports), *c);
}

TEST(ReportListing, ByIdAcceptsOnlyPlainNamesOfExistingFolders) {
    TempDir root;
    fs::create_directories(root / "20240101-000000_a");
    fs::create_directories(root / "sub/x");
    // A plain name of an existing folder, underscore included, maps to that folder under the root.
    EXPECT_EQ(report::by_id(root.path(), "20240101-000000_a"), root / "20240101-000000_a");

    const struct {
        std::string id;
        std::string error;
    } refused[] = {
        {"", R"(no report "")"},
        {"sub/x", R"(no report "sub/x")"},
        {"..", R"(no report "..")"},
        {".", R"(no report ".")"},
        {"a b", R"(no report "a b")"},
        {"/tmp", R"(no report "/tmp")"},
        {"q\"\\\n", R"(no report "q\"\\\n")"},
        {"20240101-000001", R"(no report "20240101-000001")"},
    };
    // The error quotes the id with its quote, backslash and newline escaped, so the expected text
    // reads like the C++ source of the id.
    for (const auto& c : refused) {
        const auto result = report::by_id(root.path(), c.id);
        ASSERT_FALSE(result) << c.id;
        EXPECT_EQ(result.error(), c.error);
    }
}

TEST(ReportListing, ZipLiesBesideTheFolder) {
    // The zip sits in the folder's parent, named with a fixed prefix before the folder name.
    EXPECT_EQ(report::zip_path("/data/reports/20240101-000000"),
              "/data/reports/vesperun1-report-20240101-000000.zip");
}
