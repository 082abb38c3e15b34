#pragma once
// The server side of TLS for the loopback HTTP server, through OpenSSL's C
// interface: a context made from a certificate and key in PEM files, and one
// transport per accepted connection.
#include "app/result.hpp"
#include "support/http_stream.hpp"

#include <filesystem>
#include <memory>

typedef struct ssl_ctx_st SSL_CTX;

namespace http {

class TlsContext {
  public:
    static Result<std::shared_ptr<const TlsContext>>
    from_files(const std::filesystem::path& certificate, const std::filesystem::path& key);
    ~TlsContext();
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;

    /// TLS over an accepted socket; its handshake is the stream's start.
    Result<std::unique_ptr<Transport>> accept(int socket) const;

  private:
    explicit TlsContext(SSL_CTX* context) : m_context(context) {}
    SSL_CTX* m_context;
};

} // namespace http
