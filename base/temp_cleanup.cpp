// The registry is a list that the handler may walk at any moment: it is only
// changed with the caught signals blocked, and holds plain nodes whose names
// were copied in before they were linked.
#include "base/temp_cleanup.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <new>

namespace base {
namespace {

struct Node {
  Node* next;
  int dir_fd;
  char name[1];  // allocated to the name's length
};

Node* volatile registry = nullptr;
bool handlers_installed = false;

// The signals that end a process by default and can be caught. The faults
// (SIGSEGV, SIGBUS ...) are among them: a crash leaves no temporary either.
constexpr int kNamedSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,  SIGFPE,
    SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGVTALRM
    SIGVTALRM,
#endif
#ifdef SIGPROF
    SIGPROF,
#endif
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSYS
    SIGSYS,
#endif
};

sigset_t caught_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kNamedSignals) sigaddset(&set, s);
#if defined(SIGRTMIN) && defined(SIGRTMAX)
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaddset(&set, s);
#endif
  return set;
}

void remove_all_and_reraise(int sig, siginfo_t* info, void*) {
  // The kernel's own SIGXFSZ at the size limit comes as if the process had
  // sent it itself; the write that crossed the limit fails with EFBIG.
  if (sig == SIGXFSZ && info != nullptr && info->si_code == SI_USER && info->si_pid == getpid()) {
    return;
  }
  for (Node* n = registry; n != nullptr; n = n->next) unlinkat(n->dir_fd, n->name, 0);
  registry = nullptr;
  struct sigaction dfl = {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(sig);
}

// Only where the program left the default action: an ignored signal stays
// ignored (nohup), and a handler of the program's own stays its own.
void install_handlers() {
  if (handlers_installed) return;
  handlers_installed = true;
  const sigset_t all = caught_signals();
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sigismember(&all, sig) != 1) continue;
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) != 0 ||
        old.sa_handler != SIG_DFL) {
      continue;
    }
    struct sigaction act = {};
    act.sa_sigaction = remove_all_and_reraise;
    act.sa_flags = SA_SIGINFO;
    act.sa_mask = all;
    sigaction(sig, &act, nullptr);
  }
}

}  // namespace

void catch_ending_signals() {
  const SignalsDeferred blocked;
  install_handlers();
}

SignalsDeferred::SignalsDeferred() {
  // A fault of the run's own cannot wait: blocked, it would end the run at
  // once without the handler.
  sigset_t set = caught_signals();
  for (int s : {SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV}) sigdelset(&set, s);
  pthread_sigmask(SIG_BLOCK, &set, &old_);
}

SignalsDeferred::~SignalsDeferred() {
  pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}

void* remember_temporary(int dir_fd, const std::string& name) {
  void* memory = ::operator new(sizeof(Node) + name.size());
  Node* node = static_cast<Node*>(memory);
  node->dir_fd = dir_fd;
  std::memcpy(node->name, name.c_str(), name.size() + 1);
  const SignalsDeferred blocked;
  install_handlers();
  node->next = registry;
  registry = node;
  return node;
}

void forget_temporary(void* token) {
  if (token == nullptr) return;
  {
    const SignalsDeferred blocked;
    Node* node = static_cast<Node*>(token);
    if (registry == node) {
      registry = node->next;
    } else {
      for (Node* p = registry; p != nullptr; p = p->next) {
        if (p->next == node) {
          p->next = node->next;
          break;
        }
      }
    }
  }
  ::operator delete(token);
}

}  // namespace base
