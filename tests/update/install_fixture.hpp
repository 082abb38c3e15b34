#pragma once
// The self-update tests' package and install fixture: an old package
// unpacked in a temporary folder, a local HTTPS release server, a signing key.
#include "support/support.hpp"
#include "support/update_fixtures.hpp"
#include "update/install.hpp"
#include "update/package_swap.hpp"
#include "update/unpack.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace testing_support {

inline std::string file_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A small package as the launcher's: its program and identity file.
inline std::vector<TarEntry> package_entries(const std::string& top, const std::string& marker) {
    return {
        {top + "/", TarEntry::Kind::Folder},
        {top + "/bin/vesperun1-launcher", TarEntry::Kind::File, "#!/bin/sh\necho " + marker + "\n", "", 0755},
        {top + "/share/vesperun1-launcher/app.json", TarEntry::Kind::File,
         R"({"id": "t", "version": "9.0"})"}};
}

// The same package as a macOS application bundle.
inline std::vector<TarEntry> app_entries(const std::string& top, const std::string& marker) {
    return {
        {top + "/", TarEntry::Kind::Folder},
        {top + "/Contents/MacOS/vesperun1-launcher", TarEntry::Kind::File,
         "#!/bin/sh\necho " + marker + "\n", "", 0755},
        {top + "/Contents/Info.plist", TarEntry::Kind::File, "<plist version=\"1.0\"/>"}};
}

class Install : public ::testing::Test {
  protected:
    void SetUp() override {
        write_tar_gz(dir / "old.tar.gz", package_entries("pkg", "old"));
        ASSERT_TRUE(unpack_archive(dir / "old.tar.gz", dir.path()));
    }

    // Serves the archive at /u.tar.gz and installs it; the progress seen lands in `seen`.
    Result<void> install(const std::vector<TarEntry>& entries, Send send = Send::Whole,
                         std::string signature = {}) {
        write_tar_gz(dir / "new.tar.gz", entries);
        if (signature.empty())
            signature = sign_file(key, dir / "new.tar.gz");
        server.set("/u.tar.gz", {200, file_bytes(dir / "new.tar.gz"), send});
        return install_release(package, {"9.0", server.base() + "/u.tar.gz", signature},
                               key.public_line, [&](const Progress& p) { seen.push_back(p); });
    }

    void expect_untouched() {
        EXPECT_EQ(read_text(package / "bin/vesperun1-launcher"), "#!/bin/sh\necho old\n");
        EXPECT_FALSE(fs::exists(staging_of(package)));
        EXPECT_FALSE(fs::exists(previous_of(package)));
    }

    TempDir dir;
    TempDir certs;
    ReleaseServer server{certs.path()};
    ScopedEnv ca{"VESPERUN1_TEST_CA", server.certificate().string()};
    SigningKey key = make_signing_key();
    fs::path package = dir / "pkg";
    std::vector<Progress> seen;
};


} // namespace testing_support
