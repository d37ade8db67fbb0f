// The register behind pending_files.h: a fixed array of paths that a signal
// handler reads with async-signal-safe calls only (unlink, sigaction,
// raise). A slot's path is written before its flag is set, and its flag
// cleared before the slot is reused.
#include "pending_files.h"

#include <atomic>
#include <csignal>
#include <cstring>

#if !defined(_WIN32)
#include <signal.h>
#include <unistd.h>
#endif

namespace brevimo_files {
namespace {

// A run writes a handful of files at once; each needs a slot, and another
// for the old file a group keeps aside.
constexpr int kSlots = 16;
constexpr std::size_t kMaxPathBytes = 4096;

struct Slot {
  char path[kMaxPathBytes];
  volatile std::sig_atomic_t in_use;
};

Slot slots[kSlots];

#if !defined(_WIN32)

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void RemovePendingThenEnd(int signal_number) {
  for (Slot& slot : slots) {
    if (slot.in_use != 0) unlink(slot.path);
  }
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  // Blocked while this handler runs; delivered, with its default action,
  // as soon as it returns.
  raise(signal_number);
}

void InstallHandlersOnce() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction action {};
  action.sa_handler = RemovePendingThenEnd;
  sigemptyset(&action.sa_mask);
  for (const int signal_number : kEndingSignals) sigaddset(&action.sa_mask, signal_number);
  for (const int signal_number : kEndingSignals) {
    struct sigaction previous {};
    if (sigaction(signal_number, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) {
      continue;
    }
    sigaction(signal_number, &action, nullptr);
  }
}

#else

// Windows ends a program on Ctrl-C from a thread of its own, which may not
// remove files under the writer's feet; the temporary files stay, private
// and named for what they are, as after a kill.
void InstallHandlersOnce() {}

#endif

}  // namespace

int RegisterPendingFile(const std::string& path) {
  if (path.size() >= kMaxPathBytes || path.find('\0') != std::string::npos) return -1;
  InstallHandlersOnce();
  for (int i = 0; i < kSlots; ++i) {
    Slot& slot = slots[i];
    if (slot.in_use != 0) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slot.in_use = 1;
    return i;
  }
  return -1;
}

void ForgetPendingFile(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  slots[slot].in_use = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

}  // namespace brevimo_files
