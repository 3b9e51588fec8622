#include "shell/run.hpp"

#include <pthread.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <thread>

#include "base/crypto_exit.hpp"
#include "shell/main_loop.hpp"
#include "shell/packed_assets.hpp"
#include "shell/shell.hpp"
#include "storage/left_over_writes.hpp"

namespace tavro {
namespace {

constexpr std::size_t kContextStack = 8 * 1024 * 1024;

// As many as the page keeps images in flight for: a core each but one, which
// draws, and no more than eight (each holds an image's pixels twice over).
std::size_t encoder_threads() {
  const std::size_t cores = std::thread::hardware_concurrency();
  return std::clamp<std::size_t>(cores > 1 ? cores - 1 : 1, 1, 8);
}

struct ContextBuild {
  bool automation = false;
  std::optional<AppContext> context;
};

void* app_context_thread_body(void* data) {
  pthread_setname_np(pthread_self(), "gen-app-context");
  auto* build = static_cast<ContextBuild*>(data);
  try {
    build->context = build_app_context(packed_asset_table(), packed_window_icon(), build->automation);
  } catch (...) {
    build->context.reset();
  }
  return nullptr;
}

AppContext build_context_on_startup_thread(bool automation) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextStack);
  ContextBuild build{automation, std::nullopt};
  pthread_t thread;
  const int error = pthread_create(&thread, &attr, app_context_thread_body, &build);
  pthread_attr_destroy(&attr);
  if (error != 0) fatal(std::string("unable to create thread with 8MiB stack: ") + std::strerror(error));
  pthread_join(thread, nullptr);
  if (!build.context) fatal("the generated application context failed during its creation");
  return std::move(*build.context);
}

}  // namespace

void fatal(const std::string& message) {
  std::fprintf(stderr, "tavro: fatal: %s\n", message.c_str());
  std::fflush(stderr);
  std::exit(EXIT_FAILURE);
}

int run(int argc, char** argv) {
  keep_crypto_until_exit();
  // The builder with its defaults, then the services in their order; the
  // command handler is the bridge, installed with the window's view.
  std::vector<std::string> args(argv, argv + argc);
  bool automation = false;
  for (std::size_t i = 1; i < args.size(); ++i) automation = automation || args[i] == "--automation";
  std::vector<std::string> services = {"opener", "dialog", "fs", "updater", "process"};
  std::vector<std::string> scripts = service_page_scripts();

  Shell shell{
      .context = build_context_on_startup_thread(automation),
      .app = AppHandle{},
      .workers = WorkerPool(kStandingWorkers, kMostWorkers),
      .encoders = WorkerPool(encoder_threads(), encoder_threads()),
      .automation = automation,
      .argv = std::move(args),
      .services = std::move(services),
      .page_scripts = std::move(scripts),
  };
  shell.app.identifier = shell.context.config.identifier;
  // Before this window writes anything: what saves killed mid-write left.
  remove_left_over_writes(shell.app);
  std::error_code no_link;
  shell.executable = std::filesystem::read_symlink("/proc/self/exe", no_link);
  if (no_link) shell.executable = std::filesystem::absolute(shell.argv.front());

  // The web view encodes H.264 through GStreamer and picks the encoder by
  // rank: x264enc ignores the bit rate the page asks for (files two to five
  // times too large), openh264enc keeps it at the same speed. Raising the
  // latter changes nothing where it is not installed; the user's own ranks win.
  g_setenv("GST_PLUGIN_FEATURE_RANK", "openh264enc:MAX", FALSE);

  // A write past the file-size limit must fail like a full disk (its error
  // shown, the last save kept), not end the program with the session in it.
  std::signal(SIGXFSZ, SIG_IGN);

  if (!gtk_init_check(&argc, &argv)) fatal("running the application failed: cannot open the display");
  if (std::string error = open_main_window(shell); !error.empty()) {
    fatal("running the application failed: " + error);
  }
  gtk_main();
  // The window is gone, and with it the page that awaited the answers still
  // to come: none is given from here on, and none runs on another thread.
  // Then the writes that wait for pieces the page will never send give up
  // (removing their temporary files), and the encodes under way end in their
  // files; both use the context, which goes with the shell. The network
  // calls end with the process, unanswered.
  close_main_loop();
  shell.uploads.clear();
  shell.encoders.finish();
  if (shell.restart_requested) start_again(shell);
  return 0;
}

}  // namespace tavro
