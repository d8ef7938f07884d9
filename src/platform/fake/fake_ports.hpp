/*
 * Gathers in-memory doubles for the platform interfaces, so code written against those can run
 * without a desktop. A test sets public fields or queues answers beforehand, runs the code, then
 * reads what was recorded. There is no locking, so a double shared between threads needs its own.
 */
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/app_lifecycle.hpp"
#include "platform/dialogs.hpp"
#include "platform/embedded_files.hpp"
#include "platform/input_sampler.hpp"
#include "platform/single_instance.hpp"
#include "platform/url_opener.hpp"

namespace zendaro {

// Reports whatever window the test last stored in active; none until one is set.
class FakeInputSampler final : public InputSampler {
 public:
  std::optional<ActiveAppWindow> active_app_window() override { return active; }
  std::optional<ActiveAppWindow> active;
};

// Records every dialog; a queued answer is taken by the next dialog that asks for one.
class FakeDialogs final : public Dialogs {
 public:
  struct Shown {
    DialogStyle style;
    std::string title;
    std::string text;
  };
  void message(DialogStyle style, const std::string& title, const std::string& text) override;
  // Answers leave in the order they were queued.
  void queue_answer(std::string answer) { answers_.push_back(std::move(answer)); }
  std::optional<std::string> next_answer();
  const std::vector<Shown>& shown() const { return shown_; }
  // Told about each dialog as it is shown (the test host prints them).
  std::function<void(const Shown&)> on_shown;

 private:
  std::vector<Shown> shown_;
  std::deque<std::string> answers_;
};

// Keeps the accepted URLs in call order.
class FakeUrlOpener final : public UrlOpener {
 public:
  Status open(const std::string& url) override;
  std::vector<std::string> opened;
};

class FakeLifecycle final : public AppLifecycle {
 public:
  void quit(int status) override;
  Status restart() override;
  // Empty until the first quit, which tells "not quit" apart from status 0.
  std::optional<int> quit_status;
  int restarts = 0;
  std::function<void(int)> on_quit;
};

// Primary unless told otherwise; a second launch is simulated with launch_again().
class FakeSingleInstance final : public SingleInstance {
 public:
  InstanceRole claim() override { return role; }
  // Holds one callback; a later one replaces it.
  void on_second_launch(std::function<void()> callback) override { callback_ = std::move(callback); }
  void launch_again() {
    // Without a callback a second launch does nothing.
    if (callback_) callback_();
  }
  // Set this before claim() to play the part of a later instance.
  InstanceRole role = InstanceRole::Primary;

 private:
  std::function<void()> callback_;
};

class MemoryEmbeddedFiles final : public EmbeddedFiles {
 public:
  explicit MemoryEmbeddedFiles(const std::map<std::string, std::string>& files) : files_(files.begin(), files.end()) {}
  std::vector<std::string> paths() const override;
  std::optional<EmbeddedFile> read(std::string_view path) const override;

 private:
  // std::less<> lets read() search by string_view without building a string.
  std::map<std::string, std::string, std::less<>> files_;
};

}  // namespace zendaro
