/*
 * Shows desktop notifications from one dedicated thread that runs its own GLib main loop. Callers
 * on other threads put jobs in a queue guarded by mutex_ and wake the loop; drain runs them, and
 * show makes the libnotify calls. A waiting post gets its result back through a promise. The
 * constructor returns once the loop's pointers are published, and shut_down lets the queue run
 * empty before it quits the loop and joins the thread.
 */
#include "platform/linux/notifier.hpp"

#include <gio/gio.h>
#include <libnotify/notify.h>

#include <cstring>
#include <memory>

namespace zendaro::platform {

namespace {

constexpr const char* kServiceName = "org.freedesktop.Notifications";
constexpr const char* kShutDownText = "Notifications are shut down";

bool lists_body_markup(GList* caps) {
  for (GList* cap = caps; cap; cap = cap->next) {
    if (std::strcmp(static_cast<const char*>(cap->data), "body-markup") == 0) return true;
  }
  return false;
}

}  // namespace

LibnotifyNotifier::LibnotifyNotifier(std::string app_name) : app_name_(std::move(app_name)) {
  thread_ = std::thread([this] { run(); });
  // Set before the constructor returns, so before any job exists that could reach the comparison
  // in post.
  thread_id_ = thread_.get_id();
  std::unique_lock lock(mutex_);
  // enqueue hands context_ to GLib unchecked, so no caller may get in before run has set it.
  started_.wait(lock, [this] { return running_; });
}

LibnotifyNotifier::~LibnotifyNotifier() { shut_down(); }

void LibnotifyNotifier::run() {
  GMainContext* context = g_main_context_new();
  // The name watch below delivers its callbacks to this thread's default context, so they run
  // here, between jobs, and markup_ needs no lock.
  g_main_context_push_thread_default(context);
  GMainLoop* loop = g_main_loop_new(context, FALSE);
  notify_init(app_name_.c_str());
  // A new service owner may render differently: ask its capabilities again.
  const guint watch = g_bus_watch_name(
      G_BUS_TYPE_SESSION, kServiceName, G_BUS_NAME_WATCHER_FLAGS_NONE,
      +[](GDBusConnection*, const gchar*, const gchar*, gpointer self) {
        static_cast<LibnotifyNotifier*>(self)->markup_.reset();
      },
      +[](GDBusConnection*, const gchar*, gpointer self) { static_cast<LibnotifyNotifier*>(self)->markup_.reset(); },
      this, nullptr);
  {
    std::lock_guard lock(mutex_);
    context_ = context;
    loop_ = loop;
    running_ = true;
  }
  started_.notify_all();
  g_main_loop_run(loop);

  g_bus_unwatch_name(watch);
  notify_uninit();
  // Whatever the watch or libnotify's proxy still has queued here.
  while (g_main_context_iteration(context, FALSE)) {
  }
  g_main_loop_unref(loop);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
}

bool LibnotifyNotifier::enqueue(std::function<void()> job) {
  std::lock_guard lock(mutex_);
  if (stopped_) return false;
  jobs_.push_back(std::move(job));
  // Each wake-up runs every job queued by then, oldest first.
  g_main_context_invoke(
      context_,
      +[](gpointer self) -> gboolean {
        static_cast<LibnotifyNotifier*>(self)->drain();
        return G_SOURCE_REMOVE;
      },
      this);
  return true;
}

PortStatus LibnotifyNotifier::post(const std::string& title, const std::string& body) {
  // A command body already running here posts at once, after whatever ran before it.
  if (std::this_thread::get_id() == thread_id_) return show(title, body);
  // std::function needs a copyable callable and a promise can only be moved, hence the shared
  // pointer.
  auto done = std::make_shared<std::promise<PortStatus>>();
  auto answer = done->get_future();
  if (!enqueue([this, title, body, done] { done->set_value(show(title, body)); }))
    return std::unexpected(std::string(kShutDownText));
  return answer.get();
}

bool LibnotifyNotifier::run_on_post_thread(std::function<void()> task) { return enqueue(std::move(task)); }

void LibnotifyNotifier::drain() {
  // The lock is dropped while a job runs, so other threads can queue meanwhile. If three jobs are
  // queued before the first wake-up, that one runs all three and the other two find the queue
  // empty.
  for (;;) {
    std::function<void()> job;
    {
      std::lock_guard lock(mutex_);
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

// A null list is not cached, so the next post asks again.
bool LibnotifyNotifier::body_is_markup() {
  if (!markup_) {
    GList* caps = notify_get_server_caps();
    // Unanswered: the post below fails too and says why.
    if (!caps) return false;
    markup_ = lists_body_markup(caps);
    g_list_free_full(caps, g_free);
  }
  return *markup_;
}

PortStatus LibnotifyNotifier::show(const std::string& title, const std::string& body) {
  // Names and titles come from the person's data: shown as typed, never as markup.
  gchar* escaped = body_is_markup() ? g_markup_escape_text(body.c_str(), -1) : nullptr;
  NotifyNotification* notification = notify_notification_new(title.c_str(), escaped ? escaped : body.c_str(), nullptr);
  // The notification holds its own copy of the text; freeing null is fine when nothing was
  // escaped.
  g_free(escaped);
  GError* error = nullptr;
  const gboolean shown = notify_notification_show(notification, &error);
  g_object_unref(notification);
  if (shown) return {};
  // The service may have gone away or changed, so the next post asks for its capabilities afresh.
  markup_.reset();
  std::string text = error && error->message ? error->message : "The notification service did not answer";
  if (error) g_error_free(error);
  return std::unexpected(std::move(text));
}

void LibnotifyNotifier::shut_down() {
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    // Set under the lock that enqueue checks it with: no job can follow the final drain, so no
    // post is left waiting for an answer.
    stopped_ = true;
    // After the jobs queued before it.
    g_main_context_invoke(
        context_,
        +[](gpointer self) -> gboolean {
          auto* notifier = static_cast<LibnotifyNotifier*>(self);
          notifier->drain();
          g_main_loop_quit(notifier->loop_);
          return G_SOURCE_REMOVE;
        },
        this);
  }
  if (thread_.joinable()) thread_.join();
}

}  // namespace zendaro::platform
