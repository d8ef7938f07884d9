#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace zendaro::updater {

// The configured key: base64 of a minisign public-key file (its comment line and the base64
// line of "Ed", the key id and the Ed25519 key), 152 characters.
struct PublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};
std::expected<PublicKey, std::string> parse_public_key(std::string_view configured);

// A minisign signature file. "ED" signs the BLAKE2b-512 of the package, legacy "Ed" its bytes.
struct Signature {
  bool prehashed = true;
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;  // without "trusted comment: "
  std::array<std::uint8_t, 64> global_signature{};
};
// The manifest carries the file as base64; this takes that text.
std::expected<Signature, std::string> parse_signature(std::string_view base64_file);

// The `version:` the trusted comment names, or empty.
std::string signed_version(std::string_view trusted_comment);

// Checks one package as it streams by: update() with every chunk in order, then finish() with
// the file the chunks were written to (the legacy form signs the bytes, so it maps the file).
class PackageVerifier {
 public:
  PackageVerifier(PublicKey key, Signature signature, std::string version);
  ~PackageVerifier();
  PackageVerifier(const PackageVerifier&) = delete;
  PackageVerifier& operator=(const PackageVerifier&) = delete;

  void update(std::span<const std::byte> chunk);
  // Key id, package signature, global signature, then the signed version against the
  // manifest's. Answers the refusal's text.
  std::expected<void, std::string> finish(const std::filesystem::path& file);

 private:
  struct Hash;
  PublicKey key_;
  Signature signature_;
  std::string version_;
  std::unique_ptr<Hash> hash_;
};

// Reads the file through a fresh verifier: the install's second look at what it will run.
std::expected<void, std::string> verify_file(const PublicKey& key, const Signature& signature,
                                             const std::string& version, const std::filesystem::path& file);

}  // namespace zendaro::updater
