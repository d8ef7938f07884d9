/*
 * Keeps one running copy per runtime folder: the launch that gets the exclusive flock is Primary
 * and listens on a Unix socket, while a later one sends it a message and is Secondary. claim has
 * to come first, since on_second_launch adds its GLib watch only when claim left a listening
 * descriptor. From then on an incoming connection wakes on_incoming on the main loop, which checks
 * the sender and runs the callback. The lock decides the role, so a failing socket costs only the
 * wake-up.
 */
#include "platform/linux/single_instance.hpp"

#include <fcntl.h>
#include <glib-unix.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/app_paths.hpp"
#include "util/log.hpp"

namespace zendaro::platform {

namespace {
constexpr std::string_view kShowMessage = "show\n";

bool fill_address(const std::filesystem::path& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof(address));
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  // The copy below includes the terminating zero, so a path as long as sun_path is refused: of its
  // 108 bytes on Linux, 107 are for characters.
  if (text.size() >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return true;
}

bool send_show(const std::filesystem::path& path) {
  sockaddr_un address{};
  if (!fill_address(path, address)) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool sent = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
              ::write(fd, kShowMessage.data(), kShowMessage.size()) == static_cast<ssize_t>(kShowMessage.size());
  ::close(fd);
  return sent;
}
}  // namespace

// Socket first, lock last: were the lock freed earlier, a new launch could bind its own socket at
// this path and lose it to the unlink here.
LinuxSingleInstance::~LinuxSingleInstance() {
  if (watch_) g_source_remove(watch_);
  if (listen_fd_ >= 0) {
    ::close(listen_fd_);
    ::unlink(socket_path_.c_str());
  }
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

InstanceRole LinuxSingleInstance::claim() {
  auto folder = app_runtime_folder();
  if (!folder) {
    // Without a place for the lock the app still starts; only the second-launch check is lost.
    log::error("[APP] single instance unavailable: {}", folder.error().message());
    return InstanceRole::Primary;
  }
  ::mkdir(folder->c_str(), 0700);
  const auto lock_path = *folder / (std::string(kAppIdentifier) + ".lock");
  socket_path_ = *folder / (std::string(kAppIdentifier) + ".sock");
  lock_fd_ = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock_fd_ < 0) {
    log::error("[APP] single instance unavailable: {}: {}", lock_path.string(), std::strerror(errno));
    return InstanceRole::Primary;
  }
  if (::flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
    ::close(lock_fd_);
    lock_fd_ = -1;
    // The running copy binds its socket right after taking the lock; give it a moment.
    for (int attempt = 0; attempt < 50; ++attempt) {
      if (send_show(socket_path_)) return InstanceRole::Secondary;
      // 50 tries with 100 ms after each wait about 5 seconds; after that this launch still ends as
      // Secondary.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    log::error("[APP] Zendaro is already running but did not answer");
    return InstanceRole::Secondary;
  }
  // Holding the lock proves any socket file left here is stale.
  ::unlink(socket_path_.c_str());
  sockaddr_un address{};
  // Non-blocking, so that the accept loop in on_incoming ends instead of waiting once the queue is
  // empty.
  listen_fd_ = fill_address(socket_path_, address) ? ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0) : -1;
  if (listen_fd_ >= 0 && (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
                          ::listen(listen_fd_, 8) != 0)) {
    log::error("[APP] single instance socket unavailable: {}", std::strerror(errno));
    ::close(listen_fd_);
    listen_fd_ = -1;
  }
  if (listen_fd_ >= 0) ::chmod(socket_path_.c_str(), 0600);
  return InstanceRole::Primary;
}

void LinuxSingleInstance::on_second_launch(std::function<void()> callback) {
  callback_ = std::move(callback);
  // A second call only swaps the callback. The watch holds a bare this, so the destructor has to
  // remove it.
  if (listen_fd_ >= 0 && !watch_) watch_ = g_unix_fd_add(listen_fd_, G_IO_IN, &LinuxSingleInstance::on_incoming, this);
}

gboolean LinuxSingleInstance::on_incoming(gint fd, GIOCondition, gpointer data) {
  auto* self = static_cast<LinuxSingleInstance*>(data);
  for (;;) {
    const int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) break;
    // Only the same user may ask this copy to show itself.
    ucred peer{};
    socklen_t length = sizeof(peer);
    bool same_user = ::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::getuid();
    // On Linux an accepted socket does not inherit the listener's non-blocking mode, so a silent
    // client would hold up the main loop; the read gives up after 500000 microseconds, half a
    // second.
    timeval timeout{0, 500000};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    char buffer[16] = {};
    const ssize_t got = same_user ? ::read(client, buffer, sizeof(buffer) - 1) : -1;
    ::close(client);
    if (got > 0 && std::string_view(buffer, static_cast<size_t>(got)).starts_with("show") && self->callback_) {
      self->callback_();
    }
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace zendaro::platform
