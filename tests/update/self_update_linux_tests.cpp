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
// holding the package, so the download meets a really full disk. Gives the
// child's exit code: 0 when the install failed and left the package as it
// was, 77 when the system offers no such namespace.
int install_on_a_full_disk(const fs::path& mount_point, const std::string& url,
                           const std::string& signature, const std::string& key,
                           const fs::path& report) {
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
        ::mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=256k") != 0)
        ::_exit(77);
    const fs::path package = mount_point / "pkg";
    write_tar_gz(mount_point / "old.tar.gz", package_entries("pkg", "old"));
    if (!unpack_archive(mount_point / "old.tar.gz", mount_point))
        ::_exit(3);
    fs::remove(mount_point / "old.tar.gz");
    const auto result =
        install_release(package, {"9.0", url, signature}, key, [](const Progress&) {});
    write_text(report, result ? std::string("installed") : result.error());
    const bool untouched =
        read_text(package / "bin/vesperun1-launcher") == "#!/bin/sh\necho old\n" &&
        !fs::exists(staging_of(package)) && !fs::exists(previous_of(package));
    ::_exit(!result && untouched ? 0 : 1);
}

TEST_F(Install, a_full_disk_leaves_the_package_untouched) {
    // An archive larger than the whole disk.
    auto entries = package_entries("pkg", "new");
    std::string noise(1 << 20, '\0');
    randombytes_buf(noise.data(), noise.size());
    entries.push_back({"pkg/share/noise.bin", Kind::File, noise});
    write_tar_gz(dir / "new.tar.gz", entries);
    server.set("/u.tar.gz", {200, file_bytes(dir / "new.tar.gz")});
    fs::create_directories(dir / "disk");
    const int code = install_on_a_full_disk(dir / "disk", server.base() + "/u.tar.gz",
                                            sign_file(key, dir / "new.tar.gz"), key.public_line,
                                            dir / "report");
    if (code == 77)
        GTEST_SKIP() << "no user and mount namespaces here";
    EXPECT_EQ(code, 0) << read_text(dir / "report");
    EXPECT_NE(read_text(dir / "report").find("No space left on device"), std::string::npos)
        << read_text(dir / "report");
}

} // namespace
