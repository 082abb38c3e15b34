/*
 * Builds the fixtures for the update tests: an HTTPS release server on the loopback address with a
 * freshly made self-signed certificate, Ed25519 signing keys and signature files, tar.gz archives
 * and a release manifest. The server, its thread, the reply table, the request log and the release
 * flag all live in one shared `State`. Its single route records each path and answers from the
 * table, which `set` fills from the test thread. A reply can be sent whole, chunked, cut short,
 * held halfway until `release`, endlessly, or as zeros up to an announced length.
 */
#include "support/update_fixtures.hpp"

#include "app/encoding.hpp"
#include "app/json.hpp"
#include "platform/process.hpp"
#include "platform/system.hpp"
#include "support/loopback_http.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <sodium.h>

#include <condition_variable>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <sys/types.h>
#include <thread>

namespace fs = std::filesystem;

namespace testing_support {

// Shared between the test thread and the server's connection threads; `mutex` guards `replies`,
// `requests` and `released`.
struct ReleaseServer::State {
    explicit State(http::ServerOptions options) : server(std::move(options)) {}

    http::Server server;
    std::thread thread;
    uint16_t port = 0;
    std::mutex mutex;
    std::map<std::string, Reply> replies;
    std::vector<std::string> requests;
    std::condition_variable released_cv;
    bool released = false;
};

namespace {

void make_certificate(const fs::path& cert, const fs::path& key) {
    const auto made = platform::run(platform::Command(
        "openssl",
        {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
         "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
         "-keyout", key.string(), "-out", cert.string()}));
    // Fails both when openssl cannot start and when it exits non-zero.
    if (!made || *made != 0)
        throw std::runtime_error("openssl could not make a test certificate");
}

const std::string& zeros() {
    // One 64 KiB block of zeros, built once and shared by every stream that pads with zeros.
    static const std::string block(64 * 1024, '\0');
    return block;
}

// A streamed body: `make` writes it and says whether it is whole.
http::Response streamed(int status, std::optional<uint64_t> length,
                        std::function<bool(http::BodyWriter&)> make) {
    http::Response response;
    response.status = status;
    response.headers.add("Content-Type", "application/octet-stream");
    // Without a length, the server sends the body chunked.
    response.length = length;
    response.stream = std::move(make);
    return response;
}

http::Response answer(const Reply& reply, ReleaseServer::State* state) {
    // The body is copied into a shared string that the stream lambdas keep alive after `answer`
    // returns. `first_half` points into that string and stays valid for as long as they hold it.
    const auto body = std::make_shared<const std::string>(reply.body);
    const std::string_view first_half = std::string_view(*body).substr(0, body->size() / 2);
    switch (reply.send) {
    case Send::Whole:
        return http::Response::text(reply.status, reply.body, "application/octet-stream");
    case Send::NoLength:
        return streamed(reply.status, std::nullopt, [body](http::BodyWriter& out) {
            // The body goes out in 16 KiB pieces, so a 40 KiB body is sent as 16, 16 and 8 KiB;
            // the first refused write ends the stream.
            for (size_t at = 0; at < body->size(); at += 16 * 1024) {
                if (!out.write(std::string_view(*body).substr(at, 16 * 1024)))
                    return false;
            }
            return true;
        });
    case Send::Cut:
        // Half of what it announced, then the connection drops.
        return streamed(reply.status, body->size(), [body, first_half](http::BodyWriter& out) {
            // The full size was announced, so returning false after half leaves the client with a
            // body that ends early; the write's own result does not matter.
            out.write(first_half);
            return false;
        });
    case Send::Held:
        return streamed(reply.status, body->size(),
                        [body, first_half, state](http::BodyWriter& out) {
                            // The rest waits until `release` is called. `released` is never
                            // cleared, so after one release every held reply goes straight
                            // through.
                            if (!out.write(first_half))
                                return false;
                            std::unique_lock lock(state->mutex);
                            state->released_cv.wait(lock, [&] { return state->released; });
                            lock.unlock();
                            return out.write(std::string_view(*body).substr(first_half.size()));
                        });
    case Send::Endless:
        return streamed(reply.status, std::nullopt, [](http::BodyWriter& out) {
            // Writes until one is refused, which happens when the peer goes or the server stops;
            // it returns false because such a body is never whole.
            while (out.write(zeros())) {
            }
            return false;
        });
    case Send::Announces:
        // Zeros towards the announced length, for as long as the client takes them.
        return streamed(reply.status, reply.announced,
                        [left = reply.announced](http::BodyWriter& out) mutable {
                            while (left > 0) {
                                // Each piece is the smaller of what is left and the zero block, so
                                // 100000 announced bytes go out as 65536 and then 34464.
                                const auto piece = std::string_view(zeros()).substr(
                                    0, std::min<uint64_t>(left, zeros().size()));
                                if (!out.write(piece))
                                    return false;
                                left -= piece.size();
                            }
                            return true;
                        });
    }
    // Reached only for a `Send` value outside the cases above.
    return http::Response::text(500, "unknown way of sending", "text/plain");
}

http::ServerOptions tls_options(const fs::path& cert, const fs::path& key) {
    auto tls = http::TlsContext::from_files(cert, key);
    if (!tls)
        throw std::runtime_error("the release server's TLS: " + tls.error());
    http::ServerOptions options;
    // Only TLS is set; every limit and timeout keeps its default.
    options.tls = std::move(*tls);
    return options;
}

} // namespace

ReleaseServer::ReleaseServer(const fs::path& dir) : m_cert(dir / "server.pem") {
    const fs::path key = dir / "server.key";
    make_certificate(m_cert, key);
    m_state = std::make_shared<State>(tls_options(m_cert, key));
    // The state owns the server, so it outlives every handler's call.
    State* state = m_state.get();
    // A GET route at any path also answers HEAD, so every such request reaches this handler.
    m_state->server.route("GET", "*", [state](const http::Request& req) {
        Reply reply{404, "not found", Send::Whole};
        {
            std::lock_guard guard(state->mutex);
            // Every path is logged, whether or not a reply is set for it, in order of arrival;
            // paths with no reply get the 404 above.
            state->requests.push_back(req.path);
            if (auto it = state->replies.find(req.path); it != state->replies.end())
                reply = it->second;
        }
        // The reply is a copy taken under the lock, so the response is built with the lock free
        // and a concurrent `set` cannot change it.
        return answer(reply, state);
    });
    // Binding happens before `run` starts, so `base` is usable as soon as the constructor returns.
    const auto port = m_state->server.bind_loopback();
    if (!port)
        throw std::runtime_error("the release server cannot listen: " + port.error());
    m_state->port = *port;
    m_state->thread = std::thread([state] { state->server.run(); });
}

ReleaseServer::~ReleaseServer() {
    // Releases any held stream first. Its wait is one the server cannot interrupt, so otherwise
    // its connection thread would stay blocked and `run` could not finish joining it.
    release();
    m_state->server.stop();
    m_state->thread.join();
}

void ReleaseServer::set(const std::string& path, Reply reply) {
    std::lock_guard guard(m_state->mutex);
    // Replaces any earlier reply for the path, for requests that arrive afterwards.
    m_state->replies[path] = std::move(reply);
}

std::string ReleaseServer::base() const {
    // The scheme is https because every connection uses TLS; the result has no trailing slash.
    return "https://127.0.0.1:" + std::to_string(m_state->port);
}

void ReleaseServer::release() {
    std::lock_guard guard(m_state->mutex);
    m_state->released = true;
    // Wakes every held stream at once.
    m_state->released_cv.notify_all();
}

std::vector<std::string> ReleaseServer::requests() {
    std::lock_guard guard(m_state->mutex);
    // Returns a copy, so the caller can read it while requests keep arriving.
    return m_state->requests;
}

SigningKey make_signing_key() {
    // sodium_init returns 1 when it is already initialised, which is accepted; only a negative
    // result fails.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium failed to start");
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    SigningKey key;
    key.id.resize(8);
    // An 8-byte random key id, carried both in the public line and in each signature.
    randombytes_buf(key.id.data(), key.id.size());
    key.secret.assign(reinterpret_cast<char*>(sk), sizeof sk);
    // The public line is base64 of "Ed", the 8-byte id and the 32-byte public key: 42 bytes in
    // all.
    std::string raw = "Ed" + key.id + std::string(reinterpret_cast<char*>(pk), sizeof pk);
    key.public_line = base64(raw);
    return key;
}

std::string sign_file(const SigningKey& key, const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string data = buffer.str();
    unsigned char hash[crypto_generichash_BYTES_MAX];
    // The file is hashed with BLAKE2b at its largest length, 64 bytes, and that hash is signed
    // rather than the file itself.
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(data.data()),
                       data.size(), nullptr, 0);
    const auto* sk = reinterpret_cast<const unsigned char*>(key.secret.data());
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, hash, sizeof hash, sk);
    const std::string comment = "timestamp:1700000000\tfile:" + file.filename().string();
    // The second signature covers the first signature followed by the trusted comment, so changing
    // the comment makes it fail.
    std::string global_input(reinterpret_cast<char*>(sig), sizeof sig);
    global_input += comment;
    unsigned char global[crypto_sign_BYTES];
    crypto_sign_detached(global, nullptr,
                         reinterpret_cast<const unsigned char*>(global_input.data()),
                         global_input.size(), sk);
    // Four lines: an untrusted comment; base64 of "ED", the id and the file signature; the trusted
    // comment; and base64 of the second signature.
    return "untrusted comment: signature from a test key\n" +
           base64("ED" + key.id + std::string(reinterpret_cast<char*>(sig), sizeof sig)) +
           "\ntrusted comment: " + comment + "\n" +
           base64(std::string(reinterpret_cast<char*>(global), sizeof global)) + "\n";
}

void write_tar_gz(const fs::path& file, const std::vector<TarEntry>& entries) {
    archive* a = archive_write_new();
    archive_write_add_filter_gzip(a);
    // The gzip filter and the restricted pax format apply to the whole file, so both are set
    // before it is opened.
    archive_write_set_format_pax_restricted(a);
    archive_write_open_filename(a, file.c_str());
    for (const TarEntry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        // Each entry's permission bits come from its `mode`; only file entries carry a size and
        // data.
        archive_entry_set_perm(entry, e.mode);
        switch (e.kind) {
        case TarEntry::Kind::File:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, static_cast<la_int64_t>(e.data.size()));
            break;
        case TarEntry::Kind::Folder:
            archive_entry_set_filetype(entry, AE_IFDIR);
            break;
        case TarEntry::Kind::Symlink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, e.target.c_str());
            break;
        case TarEntry::Kind::Hardlink:
            // A hard link is a regular-file entry naming its target, with no data of its own.
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_hardlink(entry, e.target.c_str());
            break;
        case TarEntry::Kind::Device:
            archive_entry_set_filetype(entry, AE_IFCHR);
            archive_entry_set_rdevmajor(entry, 1);
            archive_entry_set_rdevminor(entry, 3);
            break;
        case TarEntry::Kind::Fifo:
            archive_entry_set_filetype(entry, AE_IFIFO);
            break;
        }
        archive_write_header(a, entry);
        // Data follows its header, and an empty file gets a header only.
        if (e.kind == TarEntry::Kind::File && !e.data.empty())
            archive_write_data(a, e.data.data(), e.data.size());
        archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);
}

std::string manifest_json(const std::string& version, const std::string& url,
                          const std::string& signature) {
    Json platforms = Json::object();
    // Only this host's update platform gets an entry, holding the archive URL and its signature.
    platforms[std::string(platform::update_platform())] = {{"url", url}, {"signature", signature}};
    // Serialised to a compact JSON string with fixed release notes.
    return Json{{"version", version},
                {"notes", "Faster start."},
                {"pub_date", "2026-12-01T10:00:00Z"},
                {"platforms", platforms}}
        .dump();
}

} // namespace testing_support
