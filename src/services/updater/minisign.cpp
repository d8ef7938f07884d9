/*
 * Turns base64-wrapped minisign key and signature files into fixed-size structs and decides
 * whether a package is the one its signature was made for. Both parsers unwrap the outer base64,
 * split the text into lines and decode the base64 inside, refusing what does not fit the layout. A
 * PackageVerifier then takes the chunks in order, hashing them for the prehashed form and ignoring
 * them for the legacy one, and finish() gives the verdict. verify_file() drives the same class
 * from a file on disk, so both routes apply the same checks.
 */
#include "services/updater/minisign.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cstring>
#include <optional>
#include <vector>

#include "services/updater/update_texts.hpp"

namespace zendaro::updater {

namespace {
constexpr std::string_view kUntrustedPrefix = "untrusted comment:";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
// A two-byte algorithm tag, the eight-byte key id, then the 32-byte key: 42 bytes, with the key at
// offset 10. A signature has the same head, so its 64 bytes also start at 10.
constexpr std::size_t kKeyFileBytes = 2 + 8 + 32;
constexpr std::size_t kSignatureBytes = 2 + 8 + 64;

void ensure_sodium() {
  // Thread-safe and idempotent; it fails only without a random source, which signatures need not.
  static const int ready = sodium_init();
  (void)ready;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && std::strchr(" \t\r\n", text.front())) text.remove_prefix(1);
  while (!text.empty() && std::strchr(" \t\r\n", text.back())) text.remove_suffix(1);
  return text;
}

// Strict base64 (standard alphabet, padded): nothing but the encoding itself.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  ensure_sodium();
  // Four characters carry three bytes, and the extra three make up for the division rounding down:
  // 56 characters get room for 45 bytes, of which at most 42 are used.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium stops at the first character that does not belong and can
  // still report success, so the comparison with the text's end is what refuses trailing junk. No
  // characters are set to be ignored, so a line break inside the text is refused too.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

// The file's lines without their line ends; a file written with CRLF reads the same.
std::vector<std::string_view> lines_of(std::string_view text) {
  // The views point into text, so the caller's string must outlive them. A final line end adds no
  // empty line: "a\nb\n" gives two lines, while "a\n\n" gives "a" and an empty one.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string refused(std::string_view why) { return fmt::format("{}{}", kSignatureInvalidPrefix, why); }
}  // namespace

std::expected<PublicKey, std::string> parse_public_key(std::string_view configured) {
  const std::string invalid(kKeyInvalidText);
  auto file = decode_base64(trim(configured));
  if (!file) return std::unexpected(invalid);
  const std::string text(file->begin(), file->end());
  const auto lines = lines_of(text);
  if (lines.size() < 2 || lines[0].substr(0, kUntrustedPrefix.size()) != kUntrustedPrefix) {
    return std::unexpected(invalid);
  }
  auto raw = decode_base64(lines[1]);
  // The size is tested before the tag bytes are indexed, and the exact length keeps both copies
  // below within the buffer.
  if (!raw || raw->size() != kKeyFileBytes || (*raw)[0] != 'E' || (*raw)[1] != 'd') return std::unexpected(invalid);
  PublicKey key;
  std::memcpy(key.key_id.data(), raw->data() + 2, key.key_id.size());
  std::memcpy(key.key.data(), raw->data() + 10, key.key.size());
  return key;
}

std::expected<Signature, std::string> parse_signature(std::string_view base64_file) {
  const std::string malformed = refused(kSignatureMalformed);
  auto file = decode_base64(trim(base64_file));
  if (!file) return std::unexpected(malformed);
  const std::string text(file->begin(), file->end());
  const auto lines = lines_of(text);
  if (lines.size() < 4 || lines[0].substr(0, kUntrustedPrefix.size()) != kUntrustedPrefix ||
      lines[2].substr(0, kTrustedPrefix.size()) != kTrustedPrefix) {
    return std::unexpected(malformed);
  }
  // Blank lines after the fourth are tolerated, so extra line ends at the end of the file do no
  // harm; other text there is refused.
  for (std::size_t i = 4; i < lines.size(); ++i) {
    if (!lines[i].empty()) return std::unexpected(malformed);
  }
  auto raw = decode_base64(lines[1]);
  auto global = decode_base64(lines[3]);
  if (!raw || raw->size() != kSignatureBytes || !global || global->size() != crypto_sign_BYTES) {
    return std::unexpected(malformed);
  }
  Signature signature;
  // Only the case of the second letter tells the two forms apart. The flag later decides whether
  // update() hashes the chunks or finish() maps the file.
  if ((*raw)[0] == 'E' && (*raw)[1] == 'D') {
    signature.prehashed = true;
  } else if ((*raw)[0] == 'E' && (*raw)[1] == 'd') {
    signature.prehashed = false;
  } else {
    return std::unexpected(malformed);
  }
  std::memcpy(signature.key_id.data(), raw->data() + 2, signature.key_id.size());
  std::memcpy(signature.signature.data(), raw->data() + 10, signature.signature.size());
  // Stored without its prefix because the global signature covers just the text after it; finish()
  // appends this string exactly as it stands.
  signature.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
  std::memcpy(signature.global_signature.data(), global->data(), signature.global_signature.size());
  return signature;
}

// Walks the words between spaces and tabs, and the first that begins with the key wins:
// "timestamp:5 version:0.10.0" gives "0.10.0". A bare "version:" gives the same empty answer as no
// such word.
std::string signed_version(std::string_view trusted_comment) {
  constexpr std::string_view kVersionKey = "version:";
  while (!trusted_comment.empty()) {
    const auto start = trusted_comment.find_first_not_of(" \t");
    if (start == std::string_view::npos) break;
    trusted_comment.remove_prefix(start);
    // The last word has no blank after it, so the search gives npos; clamping to the size keeps
    // remove_prefix() within the view.
    const auto end = std::min(trusted_comment.find_first_of(" \t"), trusted_comment.size());
    const std::string_view token = trusted_comment.substr(0, end);
    if (token.substr(0, kVersionKey.size()) == kVersionKey) return std::string(token.substr(kVersionKey.size()));
    trusted_comment.remove_prefix(end);
  }
  return {};
}

struct PackageVerifier::Hash {
  crypto_generichash_state state;
};

PackageVerifier::PackageVerifier(PublicKey key, Signature signature, std::string version)
    : key_(key), signature_(std::move(signature)), version_(std::move(version)), hash_(std::make_unique<Hash>()) {
  ensure_sodium();
  // Unkeyed, with the longest digest, 64 bytes. finish() must ask for the same length, or the
  // digest would not be the one that was signed.
  crypto_generichash_init(&hash_->state, nullptr, 0, crypto_generichash_BYTES_MAX);
}

// Defined here, where Hash is complete, because the unique_ptr in the class needs the full type to
// delete it.
PackageVerifier::~PackageVerifier() = default;

void PackageVerifier::update(std::span<const std::byte> chunk) {
  if (!signature_.prehashed) return;
  crypto_generichash_update(&hash_->state, reinterpret_cast<const unsigned char*>(chunk.data()), chunk.size());
}

namespace {
// The legacy form signs the whole file: read through a private read-only mapping.
bool verify_mapped(const std::filesystem::path& file, const Signature& signature, const PublicKey& key) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return false;
  }
  const auto size = static_cast<std::size_t>(st.st_size);
  // mmap() rejects a zero length, so an empty file is checked as an empty message with no mapping.
  // A mapping stays valid after its descriptor is closed.
  void* map = size ? ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0) : nullptr;
  ::close(fd);
  if (size && map == MAP_FAILED) return false;
  const bool good = crypto_sign_verify_detached(signature.signature.data(), static_cast<const unsigned char*>(map),
                                                size, key.key.data()) == 0;
  if (map) ::munmap(map, size);
  return good;
}
}  // namespace

std::expected<void, std::string> PackageVerifier::finish(const std::filesystem::path& file) {
  if (signature_.key_id != key_.key_id) return std::unexpected(refused(kSignatureOtherKey));
  bool package_good = false;
  if (signature_.prehashed) {
    unsigned char digest[crypto_generichash_BYTES_MAX];
    // Finalising ends the hash state, so finish() is good for one call and no update() may follow
    // it.
    crypto_generichash_final(&hash_->state, digest, sizeof digest);
    package_good =
        crypto_sign_verify_detached(signature_.signature.data(), digest, sizeof digest, key_.key.data()) == 0;
  } else {
    package_good = verify_mapped(file, signature_, key_);
  }
  if (!package_good) return std::unexpected(refused(kSignaturePackageMismatch));

  // The signed message is the 64 signature bytes followed by the comment, which ties the comment
  // to this one package signature. Until this check passes, nothing in the comment may be relied
  // on, the version included.
  std::vector<unsigned char> global(signature_.signature.begin(), signature_.signature.end());
  global.insert(global.end(), signature_.trusted_comment.begin(), signature_.trusted_comment.end());
  if (crypto_sign_verify_detached(signature_.global_signature.data(), global.data(), global.size(),
                                  key_.key.data()) != 0) {
    return std::unexpected(refused(kSignatureCommentChanged));
  }
  // The manifest is unsigned: without this an old, properly signed package would pass as new.
  const std::string named = signed_version(signature_.trusted_comment);
  // Compared as text, not as numbers: a comment naming "1.2" is refused for a manifest that says
  // "1.2.0".
  if (named != version_) {
    return std::unexpected(refused(named.empty() ? std::string(kSignatureNoVersion)
                                                 : fmt::format("it was made for version {}, not {}", named, version_)));
  }
  return {};
}

std::expected<void, std::string> verify_file(const PublicKey& key, const Signature& signature,
                                             const std::string& version, const std::filesystem::path& file) {
  PackageVerifier verifier(key, signature, version);
  // The legacy form skips the reading loop, since update() would drop the chunks and finish() maps
  // the file itself.
  if (signature.prehashed) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(fmt::format("{}{}", kDownloadedFileUnreadable, std::strerror(errno)));
    std::vector<std::byte> buffer(1 << 16);
    for (;;) {
      const ssize_t n = ::read(fd, buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        // Saved first, because close() may overwrite errno before the message is built.
        const int error = errno;
        ::close(fd);
        return std::unexpected(fmt::format("{}{}", kDownloadedFileUnreadable, std::strerror(error)));
      }
      if (n == 0) break;
      verifier.update(std::span(buffer.data(), static_cast<std::size_t>(n)));
    }
    ::close(fd);
  }
  return verifier.finish(file);
}

}  // namespace zendaro::updater
