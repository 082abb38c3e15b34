// The self-update on a disk that fills up, in a user and mount namespace of
// its own: only Linux has them.
#include "support/support.hpp"
#include "support/update_fixtures.hpp"
#include "update/install_fixture.hpp"

#include <gtest/gtest.h>

#include <sched.h>
#include <sodium.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace testing_support;
using Kind = TarEntry::Kind;

namespace {

// In a child of its own: a user and mount namespace with a small tmpfs
// (`size` as mount's option gives it) holding the package, so the update
// meets a really small disk. Gives the child's exit code: 0 when the install
// failed, left the package as it was and gave all the space it took back; 77
// when the system offers no such namespace.
int install_on_a_small_disk(const fs::path& mount_point, const std::string& size,
                            const std::string& url, const std::string& signature,
                            const std::string& key, const fs::path& report) {
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    const pid_t child = ::fork();
    if (child != 0) {
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
    }
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        ::_exit(77);
    write_text("/proc/self/setgroups", "deny");
    write_text("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
    write_text("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", mount_point.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0)
        ::_exit(77);
    const fs::path package = mount_point / "pkg";
    // The old package, written as it is (the update's own unpacking keeps
    // more room free than this disk has).
    for (const TarEntry& entry : package_entries("pkg", "old")) {
        if (entry.kind == Kind::Folder)
            fs::create_directories(mount_point / entry.name);
        else
            write_text(mount_point / entry.name, entry.data);
    }
    fs::permissions(package / "bin/vesperun1-launcher", fs::perms::owner_all);
    const auto free_before = fs::space(mount_point).available;
    const auto result =
        install_release(package, {"9.0", url, signature}, key, [](const Progress&) {});
    write_text(report, result ? std::string("installed") : result.error());
    const bool untouched =
        read_text(package / "bin/vesperun1-launcher") == "#!/bin/sh\necho old\n" &&
        !fs::exists(staging_of(package)) && !fs::exists(previous_of(package)) &&
        fs::space(mount_point).available == free_before;
    ::_exit(!result && untouched ? 0 : 1);
}

TEST_F(Install, a_full_disk_leaves_the_package_untouched) {
    // An archive larger than the whole disk: refused before it is written.
    auto entries = package_entries("pkg", "new");
    std::string noise(1 << 20, '\0');
    randombytes_buf(noise.data(), noise.size());
    entries.push_back({"pkg/share/noise.bin", Kind::File, noise});
    write_tar_gz(dir / "new.tar.gz", entries);
    server.set("/u.tar.gz", {200, file_bytes(dir / "new.tar.gz")});
    fs::create_directories(dir / "disk");
    const int code = install_on_a_small_disk(dir / "disk", "256k", server.base() + "/u.tar.gz",
                                             sign_file(key, dir / "new.tar.gz"), key.public_line,
                                             dir / "report");
    if (code == 77)
        GTEST_SKIP() << "no user and mount namespaces here";
    EXPECT_EQ(code, 0) << read_text(dir / "report");
    EXPECT_NE(read_text(dir / "report").find("not enough free space for the update"),
              std::string::npos)
        << read_text(dir / "report");
}

// A small signed archive that unpacks to far more than the disk can take is
// refused before that entry is written, and the space comes back.
TEST_F(Install, an_archive_that_expands_past_the_free_space_is_refused_before_it_is_written) {
    auto entries = package_entries("pkg", "new");
    entries.push_back({"pkg/share/zeros.bin", Kind::File, std::string(96u << 20, '\0')});
    write_tar_gz(dir / "new.tar.gz", entries);
    ASSERT_LT(fs::file_size(dir / "new.tar.gz"), 1u << 20);
    server.set("/u.tar.gz", {200, file_bytes(dir / "new.tar.gz")});
    fs::create_directories(dir / "disk");
    // 256 MB stay free after an update: this disk can take 64 more.
    const int code = install_on_a_small_disk(dir / "disk", "320m", server.base() + "/u.tar.gz",
                                             sign_file(key, dir / "new.tar.gz"), key.public_line,
                                             dir / "report");
    if (code == 77)
        GTEST_SKIP() << "no user and mount namespaces here";
    EXPECT_EQ(code, 0) << read_text(dir / "report");
    EXPECT_NE(read_text(dir / "report").find("not enough free space to unpack the update"),
              std::string::npos)
        << read_text(dir / "report");
}

} // namespace
