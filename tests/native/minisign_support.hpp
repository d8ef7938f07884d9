#pragma once

#include <sodium.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "temp_dir_support.hpp"

namespace zendaro::test_support {

inline std::string base64(const std::string& bytes) {
  [[maybe_unused]] const int ready = sodium_init();
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A key pair made by Debian's minisign in a private folder: no private key lives in the tree.
class MinisignKeys {
 public:
  explicit MinisignKeys(const std::string& name = "key") : dir_("zendaro-minisign") {
    pub_ = dir_.path() / (name + ".pub");
    sec_ = dir_.path() / (name + ".key");
    const std::string command = "minisign -G -f -W -p '" + pub_.string() + "' -s '" + sec_.string() + "' >/dev/null 2>&1";
    ok_ = std::system(command.c_str()) == 0;
  }
  bool ok() const { return ok_; }
  // The configured form: base64 of the public-key file.
  std::string configured_key() const { return base64(read_all(pub_)); }

  // The signature file's text for file, with this trusted comment.
  std::string sign(const std::filesystem::path& file, const std::string& trusted_comment, bool legacy = false) const {
    const auto sig = dir_.path() / "out.minisig";
    std::filesystem::remove(sig);
    const std::string command = std::string("minisign -S ") + (legacy ? "-l " : "") + "-s '" + sec_.string() +
                                "' -x '" + sig.string() + "' -t '" + trusted_comment + "' -m '" + file.string() +
                                "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return {};
    return read_all(sig);
  }

 private:
  TempDir dir_;
  std::filesystem::path pub_, sec_;
  bool ok_ = false;
};

}  // namespace zendaro::test_support
