/*
 * Starts a child process with pipes on its standard streams, feeds and drains them together, and
 * turns its ending into a result that can be printed. The constructor forks and returns once exec
 * has succeeded, or throws. After that, write() and closeStdin() mostly record what is wanted, and
 * waitForExit() moves the bytes. A descriptor member of -1 means closed or not ours, and the wait
 * loop relies on that to know which streams are left. finish() gives the result away, so it comes
 * last.
 */
#include "tests/cli/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace e2e {
namespace {

[[noreturn]] void failSystem(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

struct Pipe {
  int readEnd = -1;
  int writeEnd = -1;
};

// Both ends close on exec, so the child holds only the copies placed at 0, 1 and 2.
Pipe makePipe() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) failSystem("pipe2");
  return {fds[0], fds[1]};
}

void setNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) failSystem("fcntl");
}

void ignoreSigpipeHere() {
  // A static initializer runs once even with several threads, so later calls cost nothing.
  static const bool done = [] {
    ::signal(SIGPIPE, SIG_IGN);
    return true;
  }();
  (void)done;
}

}  // namespace

std::string escapeBytes(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  // The unsigned type keeps bytes from 0x80 up positive, as the range test and the table index
  // need. Byte 0xE9 gives indexes 14 and 9, so it prints as \xE9.
  for (unsigned char c : bytes) {
    if (c == '\n') {
      escaped += "\\n";
    } else if (c == '\\') {
      escaped += "\\\\";
    } else if (c >= 0x20 && c < 0x7F) {
      escaped += static_cast<char>(c);
    } else {
      escaped += {'\\', 'x', kHex[c >> 4], kHex[c & 0xF]};
    }
  }
  return escaped;
}

std::ostream& operator<<(std::ostream& os, const ProcessResult& result) {
  if (result.timedOut) {
    os << "still running at the time limit (killed)";
  } else if (result.signal != 0) {
    os << "ended by signal " << result.signal << " (" << strsignal(result.signal) << ")";
  } else {
    os << "exit status " << result.exitStatus;
  }
  // The cut is made on raw bytes before escaping, so 400 NUL bytes still print as 1600 characters.
  constexpr std::size_t kShown = 400;
  for (auto [name, text] :
       {std::pair<const char*, const std::string&>{"stdout", result.out}, {"stderr", result.err}}) {
    os << "; " << name << " (" << text.size() << " bytes): \""
       << escapeBytes(std::string_view(text).substr(0, kShown))
       << (text.size() > kShown ? "\"..." : "\"");
  }
  return os;
}

Process::Process(const ProcessSpec& spec) {
  ignoreSigpipeHere();

  Pipe err = makePipe();
  Pipe in;
  Pipe out;
  if (spec.stdinFd < 0) in = makePipe();
  if (spec.stdoutFd < 0) out = makePipe();
  // With the read end gone before the child starts, its very first write meets a broken pipe.
  if (spec.brokenStdout) closeFd(out.readEnd);
  const int childIn = spec.stdinFd >= 0 ? spec.stdinFd : in.readEnd;
  const int childOut = spec.stdoutFd >= 0 ? spec.stdoutFd : out.writeEnd;

  // Both pointer arrays are built before the fork because allocating memory is not
  // async-signal-safe. They borrow the strings in `spec`, which outlive the constructor call.
  std::vector<char*> argv;
  for (const std::string& arg : spec.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& entry : spec.environment) {
    envp.push_back(const_cast<char*>(entry.c_str()));
  }
  envp.push_back(nullptr);

  // The child reports a failed set-up or exec as its errno on this pipe; a successful exec
  // closes the child's end, so the parent reads nothing.
  Pipe setup = makePipe();
  pid_ = fork();
  if (pid_ == 0) {
    // Only async-signal-safe calls between fork and exec.
    auto fail = [&] {
      const int error = errno;
      (void)!::write(setup.writeEnd, &error, sizeof error);
      _exit(127);
    };
    if (dup2(childIn, STDIN_FILENO) < 0 || dup2(childOut, STDOUT_FILENO) < 0 ||
        dup2(err.writeEnd, STDERR_FILENO) < 0) {
      fail();
    }
    // The signal mask and ignored signals survive exec. Without these resets the child would
    // inherit the caller's mask and the ignored SIGPIPE set above.
    sigset_t none;
    sigemptyset(&none);
    if (sigprocmask(SIG_SETMASK, &none, nullptr) != 0) fail();
    if (::signal(SIGPIPE, spec.ignoreSigpipe ? SIG_IGN : SIG_DFL) == SIG_ERR) fail();
    if (spec.addressSpaceLimit > 0) {
      const rlimit limit{spec.addressSpaceLimit, spec.addressSpaceLimit};
      if (setrlimit(RLIMIT_AS, &limit) != 0) fail();
    }
    execve(spec.path.c_str(), argv.data(), envp.data());
    fail();
  }
  // Saved now, since the closes below may overwrite errno.
  const int forkError = pid_ < 0 ? errno : 0;
  // Must come before the read: while the parent holds a write end, the pipe never reaches its end
  // and a successful exec would leave the read blocked.
  closeFd(setup.writeEnd);
  int childError = 0;
  if (pid_ > 0) {
    ssize_t n;
    do {
      n = read(setup.readEnd, &childError, sizeof childError);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) childError = 0;
  }
  closeFd(setup.readEnd);

  // The child's ends belong to the child alone: a write end of its output pipes left open here
  // would keep them from ever reaching their end.
  closeFd(in.readEnd);
  closeFd(out.writeEnd);
  closeFd(err.writeEnd);
  stdinFd_ = in.writeEnd;
  stdoutFd_ = out.readEnd;
  stderrFd_ = err.readEnd;

  if (forkError != 0 || childError != 0) {
    // A child that reported an error goes straight to _exit, so this blocking wait is short and
    // leaves no zombie.
    if (pid_ > 0) reap(true);
    pid_ = -1;
    // The destructor does not run when a constructor throws, so the descriptors are released here.
    // errno is set afterwards because closing may change it.
    closeFd(stdinFd_);
    closeFd(stdoutFd_);
    closeFd(stderrFd_);
    errno = forkError != 0 ? forkError : childError;
    failSystem((forkError != 0 ? "fork for " : "cannot start ") + spec.path);
  }
  // POLLOUT promises only some room. A blocking write of a large input could stall here while the
  // child stalls on a full output pipe.
  if (stdinFd_ >= 0) setNonBlocking(stdinFd_);
}

Process::~Process() {
  if (pid_ > 0 && !ended_) {
    kill(pid_, SIGKILL);
    reap(true);
  }
  closeFd(stdinFd_);
  closeFd(stdoutFd_);
  closeFd(stderrFd_);
}

// Resetting to -1 makes a second close harmless; otherwise it could hit an unrelated descriptor
// that reused the number.
void Process::closeFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

void Process::write(std::string_view bytes) {
  if (stdinFd_ >= 0 && !closeStdinRequested_) pending_.append(bytes);
}

void Process::closeStdin() {
  closeStdinRequested_ = true;
  // With bytes still queued, the pipe stays open and waitForExit() closes it after the last one is
  // delivered.
  if (allDelivered()) closeFd(stdinFd_);
}

// Collects the exit status, waiting for it only if `block` is set; false means there is none yet.
// Once it succeeds the pid may be reused by the system, so `ended_` must stop further waits and
// kills.
bool Process::reap(bool block) {
  int status = 0;
  pid_t got;
  do {
    got = waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (got < 0 && errno == EINTR);
  if (got != pid_) return false;
  ended_ = true;
  if (WIFEXITED(status)) {
    result_.exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result_.signal = WTERMSIG(status);
  }
  return true;
}

bool Process::waitForExit(std::chrono::milliseconds limit) {
  using Clock = std::chrono::steady_clock;
  // One deadline covers both the polling and the final wait for the status.
  const Clock::time_point deadline = Clock::now() + limit;
  auto remainingMs = [&] {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Clamped at 0 because a negative timeout makes poll wait forever. Fractions are cut, so 0.4
    // ms left counts as 0.
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
  };

  // While the child holds an output pipe open it is running (it ends them by ending), so poll
  // until both pipes reach their end; then wait for the exit status itself.
  while (!ended_ && (stdoutFd_ >= 0 || stderrFd_ >= 0)) {
    if (stdinFd_ >= 0 && allDelivered() && closeStdinRequested_) closeFd(stdinFd_);
    std::vector<pollfd> fds;
    // Polled only while bytes are queued; an idle pipe with room is always writable and would turn
    // the loop into a busy spin.
    if (stdinFd_ >= 0 && !allDelivered()) fds.push_back({stdinFd_, POLLOUT, 0});
    if (stdoutFd_ >= 0) fds.push_back({stdoutFd_, POLLIN, 0});
    if (stderrFd_ >= 0) fds.push_back({stderrFd_, POLLIN, 0});
    const int ready = poll(fds.data(), fds.size(), remainingMs());
    if (ready < 0) {
      if (errno == EINTR) continue;
      failSystem("poll");
    }
    // Pipes and queue are left as they are, so a later call carries on from here.
    if (ready == 0) return false;
    for (const pollfd& p : fds) {
      if (p.revents == 0) continue;
      if (p.fd == stdinFd_) {
        const ssize_t n =
            ::write(stdinFd_, pending_.data() + delivered_, pending_.size() - delivered_);
        if (n > 0) {
          // A write may be partial: if 65536 of 100000 bytes are taken, the next round starts at
          // offset 65536 with 34464 to go.
          delivered_ += static_cast<std::size_t>(n);
          if (allDelivered()) dropPending();
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
          // The child has closed its standard input (EPIPE): the rest is never taken.
          dropPending();
          closeFd(stdinFd_);
        }
        continue;
      }
      // A reference to the member, so that closing it stores the -1 that ends the outer loop.
      int& fd = p.fd == stdoutFd_ ? stdoutFd_ : stderrFd_;
      std::string& sink = p.fd == stdoutFd_ ? result_.out : result_.err;
      char buffer[65536];
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n > 0) {
        sink.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        closeFd(fd);
      }
    }
  }
  // A child can close its outputs and keep running, and waitpid has no timeout, hence the short
  // sleeps. Reaping before checking the time lets even a zero limit notice a child that has ended.
  while (!ended_) {
    if (reap(false)) break;
    if (remainingMs() == 0) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  dropPending();
  closeFd(stdinFd_);
  return true;
}

// After a kill, output still in the pipes is not read; the result holds what was collected before
// the limit.
ProcessResult Process::finish(std::chrono::milliseconds limit) {
  if (!waitForExit(limit)) {
    kill(pid_, SIGKILL);
    reap(true);
    result_.timedOut = true;
  }
  return std::move(result_);
}

ProcessResult runProcess(const ProcessSpec& spec, std::string_view input, bool keepStdinOpen,
                         std::chrono::milliseconds limit) {
  Process process(spec);
  // This only queues the input; delivery happens inside finish(), together with reading the
  // output.
  process.write(input);
  if (!keepStdinOpen) process.closeStdin();
  return process.finish(limit);
}

}  // namespace e2e
