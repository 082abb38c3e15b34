#pragma once
// Fixtures of the update tests: a loopback HTTPS server with a certificate
// made at test time, minisign keys and signatures, and tar.gz archives with
// chosen (also hostile) entries.
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

/// How the server sends a body.
enum class Send {
    Whole,    ///< with its Content-Length
    NoLength, ///< chunked, no length announced
    Cut,      ///< announces the whole length, sends half, then drops the connection
    Held,     ///< announces the whole length, sends half, then waits for `release()`
    Endless,  ///< chunked, no length announced, zeros for as long as the client reads
    Announces, ///< announces `announced` bytes and sends zeros towards them
};

struct Reply {
    int status = 200;
    std::string body;
    Send send = Send::Whole;
    uint64_t announced = 0; ///< for Send::Announces
};

/// An HTTPS server on 127.0.0.1 with a certificate made for it; paths
/// answer as set, others 404. The certificate's file is what clients trust.
class ReleaseServer {
  public:
    explicit ReleaseServer(const std::filesystem::path& dir);
    ~ReleaseServer();
    ReleaseServer(const ReleaseServer&) = delete;
    ReleaseServer& operator=(const ReleaseServer&) = delete;

    void set(const std::string& path, Reply reply);
    /// "https://127.0.0.1:PORT".
    std::string base() const;
    const std::filesystem::path& certificate() const { return m_cert; }
    /// The paths asked for so far, in order.
    std::vector<std::string> requests();
    /// Lets held bodies go on.
    void release();

    struct State; ///< shared with the server's handler threads

  private:
    std::filesystem::path m_cert;
    std::shared_ptr<State> m_state;
};

/// A minisign key pair made with libsodium.
struct SigningKey {
    std::string public_line; ///< the base64 line of a .pub file
    std::string secret;      ///< the Ed25519 secret key bytes
    std::string id;          ///< the 8-byte key id
};
SigningKey make_signing_key();
/// A .minisig text for the file (prehashed, as minisign signs by default).
std::string sign_file(const SigningKey& key, const std::filesystem::path& file);

/// One entry of a test archive.
struct TarEntry {
    std::string name;
    enum class Kind { File, Folder, Symlink, Hardlink, Device, Fifo } kind = Kind::File;
    std::string data{};   ///< file contents
    std::string target{}; ///< link target
    int mode = 0644;
};
/// Writes a gzip-compressed tar archive of the entries, as they are (no name checks).
void write_tar_gz(const std::filesystem::path& file, const std::vector<TarEntry>& entries);

/// A release manifest with one entry for this host.
std::string manifest_json(const std::string& version, const std::string& url,
                          const std::string& signature);

} // namespace testing_support
