/*
 * Checks an update archive against a minisign signature with libsodium's Ed25519. verify_minisign
 * decodes the key and the signature text from base64, splits each into a two-byte algorithm tag,
 * an eight-byte key id and the raw key or signature, and refuses a key id mismatch. It then checks
 * the file signature (over the bytes, or over their BLAKE2b-512 hash when prehashed) and the
 * global signature over the trusted comment. Each failure becomes a message for the user.
 */
#include "update/minisign.hpp"

#include "app/files.hpp"
#include "app/text.hpp"

#include <sodium.h>

#include <array>
#include <cstring>
#include <optional>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kUnreadable = "the update's signature can't be read";
constexpr std::string_view kInvalid = "the update's signature does not match: it was not installed";
// The largest archive a plain (not prehashed) signature is checked over in memory.
constexpr uint64_t kMaxPlainBytes = 256ull * 1024 * 1024;

using KeyId = std::array<uint8_t, 8>;

// After the "Ed" tag, the first eight bytes identify the key and the rest is the Ed25519 public
// key.
struct PublicKey {
    KeyId id{};
    std::array<uint8_t, crypto_sign_PUBLICKEYBYTES> key{};
};

struct Signature {
    // Set by the "ED" tag: the file signature then covers the file's BLAKE2b-512 hash, not its
    // bytes.
    bool prehashed = false;
    KeyId id{};
    std::array<uint8_t, crypto_sign_BYTES> sig{};
    std::string trusted_comment;
    std::array<uint8_t, crypto_sign_BYTES> global_sig{};
};

std::optional<std::vector<uint8_t>> from_base64(std::string_view text) {
    text = trim(text);
    // Base64 never decodes to more bytes than it has characters, so the text's length is room
    // enough; the vector is cut to the decoded length afterwards.
    std::vector<uint8_t> bytes(text.size());
    size_t length = 0;
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                          nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;
    bytes.resize(length);
    return bytes;
}

// The last line that is not a comment: a .pub file's key line, or the key line itself.
std::string_view key_line(std::string_view text) {
    std::string_view found;
    for (std::string_view line : split_lines(text)) {
        line = trim(line);
        if (!line.empty() && !line.starts_with("untrusted comment:"))
            found = line;
    }
    return found;
}

std::optional<PublicKey> parse_key(std::string_view text) {
    const auto bytes = from_base64(key_line(text));
    // Only tag "Ed" followed by exactly eight id bytes and one full key is accepted; any other
    // length or tag is refused.
    if (!bytes || bytes->size() != 2 + 8 + crypto_sign_PUBLICKEYBYTES || (*bytes)[0] != 'E' ||
        (*bytes)[1] != 'd')
        return std::nullopt;
    PublicKey key;
    std::memcpy(key.id.data(), bytes->data() + 2, 8);
    std::memcpy(key.key.data(), bytes->data() + 10, key.key.size());
    return key;
}

// A .minisig text, or that text in base64.
std::string signature_text(std::string_view given) {
    given = trim(given);
    if (given.starts_with("untrusted comment:"))
        return std::string(given);
    // Input that does not start with the untrusted comment line is taken as base64 of the whole
    // text. Undecodable input gives an empty string, which parse_signature then refuses.
    const auto decoded = from_base64(given);
    if (!decoded)
        return {};
    return std::string(decoded->begin(), decoded->end());
}

std::optional<Signature> parse_signature(std::string_view given) {
    const std::string text = signature_text(given);
    const auto lines = split_lines(text);
    // Expected order: untrusted comment, signature, trusted comment, global signature; any lines
    // after the fourth are ignored.
    if (lines.size() < 4 || !lines[0].starts_with("untrusted comment:"))
        return std::nullopt;
    constexpr std::string_view kTrusted = "trusted comment: ";
    std::string_view comment = lines[2];
    // The trusted comment is signed byte for byte, so a carriage return left at the end of a CRLF
    // line must not become part of it.
    if (comment.ends_with('\r'))
        comment.remove_suffix(1);
    if (!comment.starts_with(kTrusted))
        return std::nullopt;
    const auto sig = from_base64(lines[1]);
    const auto global = from_base64(lines[3]);
    if (!sig || sig->size() != 2 + 8 + crypto_sign_BYTES || !global ||
        global->size() != crypto_sign_BYTES || (*sig)[0] != 'E')
        return std::nullopt;
    Signature out;
    // The second tag byte selects the mode: "d" for plain, "D" for prehashed; any other value is
    // refused.
    if ((*sig)[1] == 'D')
        out.prehashed = true;
    else if ((*sig)[1] != 'd')
        return std::nullopt;
    std::memcpy(out.id.data(), sig->data() + 2, 8);
    std::memcpy(out.sig.data(), sig->data() + 10, out.sig.size());
    out.trusted_comment = std::string(comment.substr(kTrusted.size()));
    std::memcpy(out.global_sig.data(), global->data(), out.global_sig.size());
    return out;
}

// Streams the file through an unkeyed BLAKE2b with the 64-byte maximum output, in 64 KiB reads, so
// the archive is never held whole in memory.
Result<std::array<uint8_t, crypto_generichash_BYTES_MAX>> blake2b_of(const fs::path& file) {
    auto input = TRY(open_input(file));
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    std::vector<uint8_t> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(input.fd(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(file_error(file, errno));
        if (n == 0)
            break;
        crypto_generichash_update(&state, buffer.data(), static_cast<size_t>(n));
    }
    std::array<uint8_t, crypto_generichash_BYTES_MAX> hash{};
    crypto_generichash_final(&state, hash.data(), hash.size());
    return hash;
}

Result<bool> file_signature_holds(const fs::path& file, const Signature& sig,
                                  const PublicKey& key) {
    if (sig.prehashed) {
        const auto hash = TRY(blake2b_of(file));
        return crypto_sign_verify_detached(sig.sig.data(), hash.data(), hash.size(),
                                           key.key.data()) == 0;
    }
    // A plain signature needs the whole file in memory, so the read is capped at kMaxPlainBytes.
    const std::string bytes = TRY(read_file(file, kMaxPlainBytes));
    return crypto_sign_verify_detached(sig.sig.data(),
                                       reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                       key.key.data()) == 0;
}

bool comment_signature_holds(const Signature& sig, const PublicKey& key) {
    // The global signature covers the 64 signature bytes followed by the comment text, which ties
    // the comment to this one signature.
    std::vector<uint8_t> signed_bytes(sig.sig.begin(), sig.sig.end());
    signed_bytes.insert(signed_bytes.end(), sig.trusted_comment.begin(), sig.trusted_comment.end());
    return crypto_sign_verify_detached(sig.global_sig.data(), signed_bytes.data(),
                                       signed_bytes.size(), key.key.data()) == 0;
}

} // namespace

Result<void> verify_minisign(const fs::path& file, std::string_view signature,
                             std::string_view public_key) {
    if (sodium_init() < 0)
        return fail("the signature checker could not start");
    const auto key = parse_key(public_key);
    if (!key)
        return fail("this build's update key can't be read");
    const auto sig = parse_signature(signature);
    if (!sig)
        return fail(std::string(kUnreadable));
    // The key ids are compared before the archive is read, so a file signed with another key gets
    // its own message.
    if (sig->id != key->id)
        return fail("the update is signed with another key: it was not installed");
    // Because of ||, the trusted comment is only checked once the file signature holds.
    if (!TRY(file_signature_holds(file, *sig, *key)) || !comment_signature_holds(*sig, *key))
        return fail(std::string(kInvalid));
    return {};
}
