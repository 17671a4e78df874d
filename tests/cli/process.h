// Runs a program as a child process with its standard streams connected to pipes, for the
// end-to-end tests. Input is fed and output collected through one poll() loop, so neither side
// blocks the other however much either writes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

// What a child process is started with.
struct ProcessSpec {
  // The file to execute; no PATH search.
  std::string path;
  // The argument vector, argv[0] included; it need not name `path`.
  std::vector<std::string> argv;
  // The child's whole environment, as "NAME=value" entries; nothing is inherited.
  std::vector<std::string> environment;
  // When >= 0, the child's standard input is a duplicate of this descriptor instead of a pipe.
  // The caller keeps it and may inspect it afterwards (its offset, for instance).
  int stdinFd = -1;
  // When >= 0, the child's standard output is a duplicate of this descriptor instead of a pipe.
  int stdoutFd = -1;
  // When true (and stdoutFd < 0), standard output is a pipe whose read end is closed before the
  // child starts, so every write to it meets a broken pipe.
  bool brokenStdout = false;
  // When false the child starts with SIGPIPE at its default action (as from a shell); when true,
  // with SIGPIPE ignored.
  bool ignoreSigpipe = false;
  // When > 0, the child's address space is limited to this many bytes (RLIMIT_AS, soft and
  // hard), set in the child before it executes `path`.
  std::size_t addressSpaceLimit = 0;
};

// How a child ended and what it wrote. Exactly one of three endings holds: it exited
// (exitStatus >= 0), a signal ended it (signal > 0), or the runner killed it at its time limit
// (timedOut, with signal SIGKILL).
struct ProcessResult {
  std::string out;  // everything read from its standard output pipe (empty if not a pipe)
  std::string err;  // everything read from its standard error pipe
  int exitStatus = -1;
  int signal = 0;
  bool timedOut = false;
};

// `bytes` for failure messages: printable ASCII as itself, LF as \n, backslash doubled, every
// other byte as \xNN.
std::string escapeBytes(std::string_view bytes);

// Describes a result for failure messages: the ending and both outputs, non-printable bytes as
// \xNN escapes.
std::ostream& operator<<(std::ostream& os, const ProcessResult& result);

// A running child. The constructor starts it; it runs until it ends by itself, or until
// finish() reaches its limit or the destructor runs, which kill it with SIGKILL. The standard
// input pipe stays open until closeStdin(), so a test can tell "ended by itself" from "ended
// because its input ended". Starting the first Process sets SIGPIPE to be ignored in this
// (the test) process, so that feeding a child that has stopped reading cannot kill the tests.
class Process {
 public:
  // Starts the child. Throws std::runtime_error when a pipe or the child cannot be created, or
  // the child cannot be set up or cannot execute `path`.
  explicit Process(const ProcessSpec& spec);
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process();

  // Queues bytes for the child's standard input; they are delivered while waiting. Bytes that
  // the child does not take before it ends are dropped. No effect when stdin is not our pipe.
  void write(std::string_view bytes);

  // Closes the standard input pipe once every queued byte has been delivered (or the child has
  // ended). Further writes are dropped.
  void closeStdin();

  // Delivers input and collects output for at most `limit`. Returns true once the child has
  // ended (its status is then known), false if it is still running when the limit passes.
  bool waitForExit(std::chrono::milliseconds limit);

  // What the child has written to its standard output pipe so far (as collected by the last
  // waitForExit).
  const std::string& outSoFar() const { return result_.out; }

  // Waits up to `limit` for the child to end, kills it if it has not, and gives the result.
  // Call once; the object is done afterwards.
  ProcessResult finish(std::chrono::milliseconds limit);

 private:
  void closeFd(int& fd);
  bool reap(bool block);

  pid_t pid_ = -1;
  bool ended_ = false;
  int stdinFd_ = -1;
  int stdoutFd_ = -1;
  int stderrFd_ = -1;
  bool closeStdinRequested_ = false;
  // Queued for stdin: the bytes from `delivered_` on are still to be delivered.
  std::string pending_;
  std::size_t delivered_ = 0;
  bool allDelivered() const { return delivered_ == pending_.size(); }
  void dropPending() {
    pending_.clear();
    delivered_ = 0;
  }
  ProcessResult result_;
};

// The limit that tells a hung child from one that is merely slow: far above the time any run
// of the tests takes, even under sanitizers, and short enough that a hang fails quickly.
inline constexpr std::chrono::milliseconds kHangLimit{5000};

// Runs a child to its end: feeds it `input`, then closes its standard input unless
// `keepStdinOpen` (in which case it stays open until the child ends or is killed at `limit`).
ProcessResult runProcess(const ProcessSpec& spec, std::string_view input,
                         bool keepStdinOpen = false, std::chrono::milliseconds limit = kHangLimit);

}  // namespace e2e
