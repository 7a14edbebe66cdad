// The registry is a list that the handler may walk at any moment: it is only
// changed with the three signals blocked, and holds plain nodes whose names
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
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

void remove_all_and_reraise(int sig) {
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
  for (int sig : kSignals) {
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
    struct sigaction act = {};
    act.sa_handler = remove_all_and_reraise;
    sigemptyset(&act.sa_mask);
    for (int s : kSignals) sigaddset(&act.sa_mask, s);
    sigaction(sig, &act, nullptr);
  }
}

}  // namespace

SignalsDeferred::SignalsDeferred() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kSignals) sigaddset(&set, s);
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
