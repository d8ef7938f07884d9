#pragma once

#include <glib.h>

#include <filesystem>

#include "platform/single_instance.hpp"

namespace zendaro::platform {

// flock on a lock file in the runtime folder; the holder listens on a Unix socket beside it,
// and a later launch writes "show" there and ends.
class LinuxSingleInstance final : public SingleInstance {
 public:
  ~LinuxSingleInstance() override;
  InstanceRole claim() override;
  void on_second_launch(std::function<void()> callback) override;

 private:
  static gboolean on_incoming(gint fd, GIOCondition condition, gpointer self);

  int lock_fd_ = -1;
  int listen_fd_ = -1;
  guint watch_ = 0;
  std::filesystem::path socket_path_;
  std::function<void()> callback_;
};

}  // namespace zendaro::platform
