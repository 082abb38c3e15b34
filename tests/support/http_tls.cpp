/*
 * Adapts an OpenSSL session to the Transport interface so that Stream can drive a server-side TLS
 * connection. TlsContext::from_files builds one shared server context from PEM files. accept gives
 * each accepted socket its own SSL object in accept state, and that object's handshake runs in the
 * first start call. Each OpenSSL call comes after ERR_clear_error, so that SSL_get_error and
 * openssl_error see only that call's errors. failure maps OpenSSL results to Transport statuses
 * and marks fatal ones so that close_notify is skipped.
 */
#include "support/http_tls.hpp"

#include <openssl/err.h>
#include <openssl/ssl.h>

namespace http {

namespace {

// The oldest error OpenSSL has queued on this thread, as text.
std::string openssl_error() {
    // ERR_get_error removes the code from the queue; 0 means the queue was empty.
    const unsigned long code = ERR_get_error();
    if (code == 0)
        return "unknown error";
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

class TlsTransport final : public Transport {
  public:
    explicit TlsTransport(SSL* ssl) : m_ssl(ssl) {}
    // Owns the SSL object and frees it with the transport, also when accept fails after making it.
    ~TlsTransport() override { SSL_free(m_ssl); }
    TlsTransport(const TlsTransport&) = delete;
    TlsTransport& operator=(const TlsTransport&) = delete;

    Io start() override {
        ERR_clear_error();
        const int done = SSL_do_handshake(m_ssl);
        return done == 1 ? Io{} : failure(done);
    }

    Io read(char* into, std::size_t size) override {
        ERR_clear_error();
        std::size_t bytes = 0;
        const int done = SSL_read_ex(m_ssl, into, size, &bytes);
        return done == 1 ? Io{Status::Done, bytes} : failure(done);
    }

    Io write(const char* from, std::size_t size) override {
        ERR_clear_error();
        std::size_t bytes = 0;
        const int done = SSL_write_ex(m_ssl, from, size, &bytes);
        return done == 1 ? Io{Status::Done, bytes} : failure(done);
    }

    // Once; never after a broken session, where OpenSSL forbids it. A
    // close_notify that cannot go out at once is left unsent.
    void close_notify() override {
        if (m_broken)
            return;
        // Set before the call, so a second close_notify does nothing.
        m_broken = true;
        ERR_clear_error();
        SSL_shutdown(m_ssl);
    }

  private:
    // A clean close by the peer (ZERO_RETURN) is Closed but leaves the session fit for a
    // close_notify. Any other error, such as SSL_ERROR_SYSCALL or SSL_ERROR_SSL, marks the session
    // broken.
    Io failure(int result) {
        switch (SSL_get_error(m_ssl, result)) {
        case SSL_ERROR_WANT_READ:
            return {Status::WantRead};
        case SSL_ERROR_WANT_WRITE:
            return {Status::WantWrite};
        case SSL_ERROR_ZERO_RETURN:
            return {Status::Closed};
        default:
            m_broken = true;
            return {Status::Closed};
        }
    }

    SSL* m_ssl;
    bool m_broken = false;
};

} // namespace

Result<std::shared_ptr<const TlsContext>>
TlsContext::from_files(const std::filesystem::path& certificate, const std::filesystem::path& key) {
    ERR_clear_error();
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (context == nullptr)
        return fail("TLS: " + openssl_error());
    // Owned from here on, so each early return below frees the context through the destructor.
    std::shared_ptr<const TlsContext> owner(new TlsContext(context));
    // Refuses handshakes below TLS 1.2.
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    // Writes may end part way on a full socket and go on from another place
    // in the same bytes, as Stream::write_all does.
    SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // The chain file's leaf certificate is sent together with any intermediates that follow it.
    if (SSL_CTX_use_certificate_chain_file(context, certificate.c_str()) != 1)
        return fail(certificate.string() + ": " + openssl_error());
    // check_private_key confirms that the key matches the loaded certificate.
    if (SSL_CTX_use_PrivateKey_file(context, key.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(context) != 1)
        return fail(key.string() + ": " + openssl_error());
    return owner;
}

TlsContext::~TlsContext() {
    SSL_CTX_free(m_context);
}

Result<std::unique_ptr<Transport>> TlsContext::accept(int socket) const {
    ERR_clear_error();
    SSL* ssl = SSL_new(m_context);
    if (ssl == nullptr)
        return fail("TLS: " + openssl_error());
    auto transport = std::make_unique<TlsTransport>(ssl);
    if (SSL_set_fd(ssl, socket) != 1)
        return fail("TLS: " + openssl_error());
    SSL_set_accept_state(ssl);
    return std::unique_ptr<Transport>(std::move(transport));
}

} // namespace http
