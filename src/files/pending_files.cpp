// The register behind pending_files.h: a fixed array of folder descriptors
// and names that a signal handler reads with async-signal-safe calls only
// (unlinkat, sigaction, raise). A slot's name is written before its flag is
// set, and its flag cleared before the slot is reused.
#include "pending_files.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace brevimo_files {
namespace {

// A run writes a handful of files at once; each needs a slot.
constexpr int kSlots = 16;
constexpr std::size_t kMaxNameBytes = 4096;

struct Slot {
  int folder;
  char name[kMaxNameBytes];
  volatile std::sig_atomic_t in_use;
};

Slot slots[kSlots];

#if !defined(_WIN32)

// Every signal whose default action ends the program and that a handler
// can catch: the user's (Ctrl-C, Ctrl-\, kill, a closed terminal), the
// timers and user signals, a broken pipe, the resource limits, the faults.
constexpr int kEndingSignals[] = {SIGINT,    SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                                  SIGVTALRM, SIGPROF, SIGPIPE, SIGXCPU, SIGXFSZ, SIGABRT, SIGBUS,
                                  SIGFPE,    SIGILL,  SIGSEGV, SIGSYS,  SIGTRAP};
constexpr std::size_t kSignalCount = sizeof(kEndingSignals) / sizeof(kEndingSignals[0]);

// A fault the processor raised comes back when its instruction runs again;
// one sent by kill is gone once caught, so it is raised anew.
bool IsFault(int signal_number) {
  return signal_number == SIGSEGV || signal_number == SIGBUS || signal_number == SIGFPE ||
         signal_number == SIGILL;
}

struct sigaction previous_actions[kSignalCount];

extern "C" void RemovePendingThenEnd(int signal_number, siginfo_t* info, void* /*context*/) {
  const int saved_errno = errno;
  for (Slot& slot : slots) {
    if (slot.in_use != 0) unlinkat(slot.folder, slot.name, 0);
  }
  // What the program had before (the default action, or a sanitizer's
  // report) takes the signal next. It is blocked while this handler runs,
  // and delivered as soon as the handler returns.
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    if (kEndingSignals[i] == signal_number) sigaction(signal_number, &previous_actions[i], nullptr);
  }
  if (!IsFault(signal_number) || info == nullptr || info->si_code <= 0) raise(signal_number);
  errno = saved_errno;
}

#endif

}  // namespace

#if !defined(_WIN32)

void InstallPendingFileHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction action {};
  action.sa_sigaction = RemovePendingThenEnd;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  for (const int signal_number : kEndingSignals) sigaddset(&action.sa_mask, signal_number);
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    struct sigaction& previous = previous_actions[i];
    if (sigaction(kEndingSignals[i], nullptr, &previous) != 0 ||
        ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_IGN)) {
      continue;
    }
    sigaction(kEndingSignals[i], &action, nullptr);
  }
}

EndingSignalsHeld::EndingSignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  // The faults stay open: held back, a fault would end the program at once.
  for (const int signal_number : kEndingSignals) {
    if (!IsFault(signal_number)) sigaddset(&held, signal_number);
  }
  pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

EndingSignalsHeld::~EndingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

#else

// Windows ends a program on Ctrl-C from a thread of its own, which may not
// remove files under the writer's feet; the temporary files stay, private
// and named for what they are, as after a kill.
void InstallPendingFileHandlers() {}
EndingSignalsHeld::EndingSignalsHeld() = default;
EndingSignalsHeld::~EndingSignalsHeld() = default;

#endif

int RegisterPendingFile(const Folder& folder, const std::string& name) {
  if (name.size() >= kMaxNameBytes || name.find('\0') != std::string::npos) return -1;
  InstallPendingFileHandlers();
  for (int i = 0; i < kSlots; ++i) {
    Slot& slot = slots[i];
    if (slot.in_use != 0) continue;
    slot.folder = static_cast<int>(folder.native_handle());
    std::memcpy(slot.name, name.c_str(), name.size() + 1);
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
