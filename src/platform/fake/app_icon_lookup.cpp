/*
 * Answers icon lookups from tables filled by a test, recording each request before its outcome is
 * known.
 */
#include "platform/fake/app_icon_lookup.hpp"

#include <algorithm>
#include <fstream>

namespace zendaro::platform {

AppIconLookup::Answer FakeAppIconLookup::save_png(const Request& request) {
  requests.push_back(request);
  const std::string exe = request.exe_path.string();
  const std::string entry = "fake/" + request.app_name + ".desktop";
  // Checked before icons, so an executable in both tables reports NoUsableIcon.
  if (std::find(without_icon.begin(), without_icon.end(), exe) != without_icon.end())
    return {Found::NoUsableIcon, entry, {}};
  auto icon = icons.find(exe);
  if (icon == icons.end()) return {Found::NoDesktopEntry, {}, {}};
  std::ofstream out(request.target, std::ios::binary);
  out << icon->second;
  // A target that could not be opened also fails here.
  if (!out) return {Found::WriteFailed, entry, "cannot write"};
  return {Found::Saved, entry, {}};
}

}  // namespace zendaro::platform
