// Runs a command and prints its wall time and peak resident memory:
//
//   measure [--repeat N] [--input FILE] [--pipe-writes BYTES] -- COMMAND [ARGUMENT...]
//
// Standard input is FILE (default /dev/null), opened directly, or with --pipe-writes sent
// through a pipe in writes of BYTES each; standard output and standard error go to
// /dev/null. With --repeat,
// the command runs N times one after another and the figures are the mean time per run and
// the largest peak. Prints "SECONDS KIB" on one line; exits non-zero if the command could
// not be run.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Run {
  double seconds;
  long peakKib;
};

[[noreturn]] void die(const char* what) {
  std::perror(what);
  std::exit(2);
}

Run runOnce(char** command, const char* input, std::size_t pipeWrites) {
  int inputFd = -1, pipeFds[2] = {-1, -1};
  if (pipeWrites != 0) {
    if (::pipe(pipeFds) != 0) die("pipe");
    inputFd = ::open(input, O_RDONLY);
  } else {
    inputFd = ::open(input, O_RDONLY);
  }
  if (inputFd < 0) die(input);
  const int devNull = ::open("/dev/null", O_WRONLY);

  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child < 0) die("fork");
  if (child == 0) {
    ::dup2(pipeWrites != 0 ? pipeFds[0] : inputFd, 0);
    ::dup2(devNull, 1);
    ::dup2(devNull, 2);
    if (pipeWrites != 0) ::close(pipeFds[1]);
    ::execvp(command[0], command);
    _exit(127);
  }
  if (pipeWrites != 0) {
    ::close(pipeFds[0]);
    std::vector<char> block(pipeWrites);
    for (;;) {
      const ssize_t got = ::read(inputFd, block.data(), block.size());
      if (got <= 0) break;
      // The command may end before it has read everything: a broken pipe ends the feeding.
      if (::write(pipeFds[1], block.data(), static_cast<std::size_t>(got)) != got) break;
    }
    ::close(pipeFds[1]);
  }
  int status = 0;
  rusage usage{};
  if (::wait4(child, &status, 0, &usage) != child) die("wait4");
  const auto end = std::chrono::steady_clock::now();
  ::close(inputFd);
  ::close(devNull);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
    std::fprintf(stderr, "measure: cannot run %s\n", command[0]);
    std::exit(2);
  }
  return {std::chrono::duration<double>(end - start).count(), usage.ru_maxrss};
}

}  // namespace

int main(int argc, char** argv) {
  int repeat = 1;
  const char* input = "/dev/null";
  std::size_t pipeWrites = 0;
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; i += 2) {
    if (i + 1 >= argc) break;
    if (std::strcmp(argv[i], "--repeat") == 0)
      repeat = std::atoi(argv[i + 1]);
    else if (std::strcmp(argv[i], "--input") == 0)
      input = argv[i + 1];
    else if (std::strcmp(argv[i], "--pipe-writes") == 0)
      pipeWrites = std::strtoull(argv[i + 1], nullptr, 10);
    else
      break;
  }
  if (i >= argc - 1 || std::strcmp(argv[i], "--") != 0 || repeat < 1) {
    std::fprintf(
        stderr, "usage: measure [--repeat N] [--input FILE] [--pipe-writes BYTES] -- COMMAND...\n");
    return 2;
  }
  std::signal(SIGPIPE, SIG_IGN);
  double seconds = 0;
  long peak = 0;
  for (int r = 0; r < repeat; ++r) {
    const Run run = runOnce(argv + i + 1, input, pipeWrites);
    seconds += run.seconds;
    if (run.peakKib > peak) peak = run.peakKib;
  }
  std::printf("%.6f %ld\n", seconds / repeat, peak);
  return 0;
}
