#pragma once
// Ed25519 signatures in minisign's format, checked with libsodium.
#include "app/result.hpp"

#include <filesystem>
#include <string_view>

/// Checks the file against a minisign signature and public key. The
/// signature is the text of a .minisig file or that text in base64 (as
/// release manifests carry it); the key is its base64 line (a whole .pub
/// file is accepted too). Both the signature of the file (plain or, as
/// minisign makes by default, over its BLAKE2b-512 hash) and the signature of
/// the trusted comment must hold.
Result<void> verify_minisign(const std::filesystem::path& file, std::string_view signature,
                             std::string_view public_key);
