#pragma once

#include <string_view>

namespace zendaro::updater {

// The updater's answers to the web side. None of the texts below but the transport's own holds
// a network word, so the page stays quiet only about what really is the network.
inline constexpr std::string_view kNotConfiguredText = "Updates unavailable: not configured in this build";
inline constexpr std::string_view kCannotReplaceItselfText =
    "Updates unavailable: this installation can't replace itself";
inline constexpr std::string_view kKeyInvalidText = "the update key is not a minisign public key";

inline constexpr std::string_view kManifestTooLargeText = "The update manifest is larger than 64 KiB";
inline constexpr std::string_view kManifestMalformedPrefix = "The update manifest is malformed: ";
inline constexpr std::string_view kPackageAddressRefusedText = "The update package must come from an https address";

inline constexpr std::string_view kSignatureInvalidPrefix = "The update's signature is not valid: ";
inline constexpr std::string_view kSignatureMalformed = "the signature file is malformed";
inline constexpr std::string_view kSignatureOtherKey = "it was made with another key";
inline constexpr std::string_view kSignaturePackageMismatch = "the package does not match it";
inline constexpr std::string_view kSignatureCommentChanged = "its trusted comment was changed";
inline constexpr std::string_view kSignatureNoVersion = "it names no version";

inline constexpr std::string_view kTooLargePrefix = "The update is larger than the limit of ";  // + "512 MiB"
inline constexpr std::string_view kDownloadedFileUnreadable = "The downloaded update could not be read: ";
inline constexpr std::string_view kTempFileFailedPrefix = "The update could not be saved: ";
inline constexpr std::string_view kInstallFailedPrefix = "The update could not be installed: ";

inline constexpr std::string_view kNothingToDownloadText = "There is no update to download: check first";
inline constexpr std::string_view kNothingToInstallText = "There is no downloaded update to install";
inline constexpr std::string_view kBusyText = "The updater is already at work";
// The file changed since its download: the handle is dropped and the next check downloads anew.
inline constexpr std::string_view kNoLongerVerifiesPrefix = "The downloaded update no longer verifies: ";

}  // namespace zendaro::updater
