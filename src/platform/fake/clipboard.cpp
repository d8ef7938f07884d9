/*
 * Keeps a copy of the latest image and counts the writes.
 */
#include "platform/fake/clipboard.hpp"

namespace zendaro::platform {

Status FakeClipboard::write_image(const PngImage& written) {
  image = written;
  ++writes;
  return {};
}

}  // namespace zendaro::platform
