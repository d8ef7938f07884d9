/*
 * Decides whether an update manifest offers a release newer than the running version for a given
 * platform. read_manifest has three outcomes: an error text for a manifest it refuses, an empty
 * optional when there is nothing to offer, and a filled Release. The members shared by all
 * platforms are checked before the versions are compared, the platform's own entry only after
 * that. The signature is copied into the Release and not verified here.
 */
#include "services/updater/manifest.hpp"

#include <sys/utsname.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <charconv>

#include "services/updater/update_texts.hpp"
#include "util/time.hpp"

namespace zendaro::updater {

namespace {
using nlohmann::json;

// Nine digits always fit the value, so it cannot overflow. Leading zeros are accepted, and a sign
// or a letter makes the part invalid.
std::optional<std::uint64_t> number_part(std::string_view part) {
  // Digits only; a part this long is no version of ours.
  if (part.empty() || part.size() > 9) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (error != std::errc() || end != part.data() + part.size()) return std::nullopt;
  return value;
}

std::unexpected<std::string> malformed(std::string_view why) {
  return std::unexpected(fmt::format("{}{}", kManifestMalformedPrefix, why));
}

// An optional text member: absent is empty, anything but a text is malformed.
std::optional<std::string> text_member(const json& object, const char* key, bool& wrong) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::string();
  if (!it->is_string()) {
    // The flag is set but never cleared here, so one variable can gather the outcome of several
    // calls. A null member counts as absent and does not set it.
    wrong = true;
    return std::nullopt;
  }
  return it->get<std::string>();
}
}  // namespace

std::optional<Version> parse_version(std::string_view text) {
  Version v;
  std::uint64_t* parts[] = {&v.major, &v.minor, &v.patch};
  for (int i = 0; i < 3; ++i) {
    const auto dot = text.find('.');
    if ((i < 2) != (dot != std::string_view::npos)) return std::nullopt;
    auto part = number_part(text.substr(0, dot));
    if (!part) return std::nullopt;
    *parts[i] = *part;
    text = i < 2 ? text.substr(dot + 1) : std::string_view();
  }
  return v;
}

// Builds the key looked up under `platforms` from the machine name the kernel reports, such as
// "linux-x86_64".
std::string platform_key() {
  struct utsname names {};
  if (::uname(&names) != 0) return "linux-unknown";
  return std::string("linux-") + names.machine;
}

std::expected<std::optional<Release>, std::string> read_manifest(std::string_view body, std::string_view current,
                                                                 std::string_view platform,
                                                                 platform::UpdateAddressRule rule) {
  if (body.size() > kMaxManifestBytes) return std::unexpected(std::string(kManifestTooLargeText));
  // With exceptions turned off, a body that does not parse comes back as a discarded value.
  const json manifest = json::parse(body, nullptr, false);
  if (manifest.is_discarded() || !manifest.is_object()) return malformed("it is not a JSON object");

  auto version_it = manifest.find("version");
  if (version_it == manifest.end() || !version_it->is_string()) return malformed("`version` is missing");
  const std::string version = version_it->get<std::string>();
  const auto offered = parse_version(version);
  if (!offered) return malformed(fmt::format("`version` {} is not MAJOR.MINOR.PATCH", version));
  const auto running = parse_version(current);
  if (!running) return malformed(fmt::format("the running version {} is not MAJOR.MINOR.PATCH", current));

  bool wrong = false;
  Release release;
  release.version = version;
  release.notes = text_member(manifest, "notes", wrong).value_or("");
  release.pub_date = text_member(manifest, "pub_date", wrong).value_or("");
  if (wrong) return malformed("`notes` and `pub_date` must be texts");
  if (!release.pub_date.empty() && !time::parse_rfc3339(release.pub_date)) {
    return malformed("`pub_date` is not an RFC 3339 time");
  }
  auto platforms = manifest.find("platforms");
  if (platforms == manifest.end() || !platforms->is_object()) return malformed("`platforms` is missing");

  // An equal or older version is a normal empty answer. Coming after the checks above, it does not
  // hide a malformed manifest.
  if (*offered <= *running) return std::optional<Release>();
  auto entry = platforms->find(std::string(platform));
  // A release without a package for this platform is simply not offered.
  if (entry == platforms->end()) return std::optional<Release>();
  if (!entry->is_object()) return malformed(fmt::format("the {} entry is not an object", platform));
  auto url = entry->find("url");
  auto signature = entry->find("signature");
  if (url == entry->end() || !url->is_string() || signature == entry->end() || !signature->is_string()) {
    return malformed(fmt::format("the {} entry needs `url` and `signature` texts", platform));
  }
  release.url = url->get<std::string>();
  release.signature = signature->get<std::string>();
  // The address is checked before the Release is handed out, so callers never receive one whose
  // address the rule refuses.
  if (!platform::update_address_allowed(release.url, rule)) return std::unexpected(std::string(kPackageAddressRefusedText));
  return std::optional<Release>(std::move(release));
}

}  // namespace zendaro::updater
