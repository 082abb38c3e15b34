#include "support/update_fixtures.hpp"

#include "app/encoding.hpp"
#include "app/json.hpp"
#include "platform/process.hpp"
#include "platform/system.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <httplib.h>
#include <sodium.h>

#include <condition_variable>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/types.h>
#include <thread>

namespace fs = std::filesystem;

namespace testing_support {

struct ReleaseServer::State {
    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    int port = 0;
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
    if (!made || *made != 0)
        throw std::runtime_error("openssl could not make a test certificate");
}

void answer(const Reply& reply, httplib::Response& res,
            const std::shared_ptr<ReleaseServer::State>& state) {
    res.status = reply.status;
    const auto body = std::make_shared<std::string>(reply.body);
    switch (reply.send) {
    case Send::Whole:
        res.set_content(*body, "application/octet-stream");
        return;
    case Send::NoLength:
        res.set_chunked_content_provider(
            "application/octet-stream", [body](size_t offset, httplib::DataSink& sink) {
                const size_t n = std::min<size_t>(16 * 1024, body->size() - offset);
                sink.write(body->data() + offset, n);
                if (offset + n == body->size())
                    sink.done();
                return true;
            });
        return;
    case Send::Cut:
        res.set_content_provider(body->size(), "application/octet-stream",
                                 [body](size_t offset, size_t, httplib::DataSink& sink) {
                                     if (offset >= body->size() / 2)
                                         return false; // drops the connection
                                     sink.write(body->data() + offset, body->size() / 2 - offset);
                                     return true;
                                 });
        return;
    case Send::Endless:
        res.set_chunked_content_provider("application/octet-stream",
                                         [](size_t, httplib::DataSink& sink) {
                                             static const std::string zeros(64 * 1024, '\0');
                                             return sink.write(zeros.data(), zeros.size());
                                         });
        return;
    case Send::Announces:
        res.set_content_provider(
            reply.announced, "application/octet-stream",
            [](size_t, size_t length, httplib::DataSink& sink) {
                static const std::string zeros(64 * 1024, '\0');
                return sink.write(zeros.data(), std::min(length, zeros.size()));
            });
        return;
    case Send::Held:
        res.set_content_provider(body->size(), "application/octet-stream",
                                 [body, state](size_t offset, size_t, httplib::DataSink& sink) {
                                     const size_t half = body->size() / 2;
                                     if (offset < half) {
                                         sink.write(body->data() + offset, half - offset);
                                         return true;
                                     }
                                     std::unique_lock lock(state->mutex);
                                     state->released_cv.wait(lock, [&] { return state->released; });
                                     lock.unlock();
                                     sink.write(body->data() + offset, body->size() - offset);
                                     return true;
                                 });
        return;
    }
}

} // namespace

ReleaseServer::ReleaseServer(const fs::path& dir)
    : m_cert(dir / "server.pem"), m_state(std::make_shared<State>()) {
    const fs::path key = dir / "server.key";
    make_certificate(m_cert, key);
    m_state->server = std::make_unique<httplib::SSLServer>(m_cert.c_str(), key.c_str());
    auto state = m_state;
    m_state->server->Get(".*", [state](const httplib::Request& req, httplib::Response& res) {
        Reply reply{404, "not found", Send::Whole};
        {
            std::lock_guard guard(state->mutex);
            state->requests.push_back(req.path);
            if (auto it = state->replies.find(req.path); it != state->replies.end())
                reply = it->second;
        }
        answer(reply, res, state);
    });
    m_state->port = m_state->server->bind_to_any_port("127.0.0.1");
    m_state->thread = std::thread([state] { state->server->listen_after_bind(); });
    // A stop before the server runs would be lost, and it would run for ever.
    while (!m_state->server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

ReleaseServer::~ReleaseServer() {
    release();
    m_state->server->stop();
    m_state->thread.join();
}

void ReleaseServer::set(const std::string& path, Reply reply) {
    std::lock_guard guard(m_state->mutex);
    m_state->replies[path] = std::move(reply);
}

std::string ReleaseServer::base() const {
    return "https://127.0.0.1:" + std::to_string(m_state->port);
}

void ReleaseServer::release() {
    std::lock_guard guard(m_state->mutex);
    m_state->released = true;
    m_state->released_cv.notify_all();
}

std::vector<std::string> ReleaseServer::requests() {
    std::lock_guard guard(m_state->mutex);
    return m_state->requests;
}

SigningKey make_signing_key() {
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium failed to start");
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    SigningKey key;
    key.id.resize(8);
    randombytes_buf(key.id.data(), key.id.size());
    key.secret.assign(reinterpret_cast<char*>(sk), sizeof sk);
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
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(data.data()),
                       data.size(), nullptr, 0);
    const auto* sk = reinterpret_cast<const unsigned char*>(key.secret.data());
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, hash, sizeof hash, sk);
    const std::string comment = "timestamp:1700000000\tfile:" + file.filename().string();
    std::string global_input(reinterpret_cast<char*>(sig), sizeof sig);
    global_input += comment;
    unsigned char global[crypto_sign_BYTES];
    crypto_sign_detached(global, nullptr,
                         reinterpret_cast<const unsigned char*>(global_input.data()),
                         global_input.size(), sk);
    return "untrusted comment: signature from a test key\n" +
           base64("ED" + key.id + std::string(reinterpret_cast<char*>(sig), sizeof sig)) +
           "\ntrusted comment: " + comment + "\n" +
           base64(std::string(reinterpret_cast<char*>(global), sizeof global)) + "\n";
}

void write_tar_gz(const fs::path& file, const std::vector<TarEntry>& entries) {
    archive* a = archive_write_new();
    archive_write_add_filter_gzip(a);
    archive_write_set_format_pax_restricted(a);
    archive_write_open_filename(a, file.c_str());
    for (const TarEntry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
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
    platforms[std::string(platform::update_platform())] = {{"url", url}, {"signature", signature}};
    return Json{{"version", version},
                {"notes", "Faster start."},
                {"pub_date", "2026-12-01T10:00:00Z"},
                {"platforms", platforms}}
        .dump();
}

} // namespace testing_support
