// The process entry of kestrum-exe: the locale, the standard descriptors, and the one place
// where the run's ending becomes an exit status and a message on standard error.

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/front_end.h"
#include "cli/locale_encoding.h"

namespace {

// The last component of the path the program was invoked by.
std::string_view programName(int argc, char** argv) {
  std::string_view path = argc > 0 && argv[0] != nullptr ? argv[0] : "";
  const std::size_t slash = path.find_last_of('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  return path.empty() ? "kestrum-exe" : path;
}

void report(std::string_view program, const cli::Failure& failure) {
  const std::string message = std::string(program) + ": " + failure.description + "\n";
  std::string_view rest = message;
  while (!rest.empty()) {
    const ssize_t written = ::write(STDERR_FILENO, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;  // standard error itself failed: nowhere left to tell
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Runs the command on the standard descriptors and writes its output out; gives the failure
// that ends the run, if any, with advice on the locale for a failure of its encoding.
std::optional<cli::Failure> run(int argc, char** argv) {
  const cli::LocaleEncoding locale = cli::setLocaleFromEnvironment();
  // A closed reader shows up as EPIPE from write, which ends the output quietly.
  std::signal(SIGPIPE, SIG_IGN);

  cli::DescriptorReader input(STDIN_FILENO);
  cli::DescriptorWriter descriptor(STDOUT_FILENO);
  cli::Output output(descriptor, locale.codeset);
  cli::Streams streams{input, output, locale.codeset};
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);

  std::optional<cli::Failure> failure = cli::main(arguments, streams);
  const bool finished = streams.output.finish();
  if (!failure && !finished) failure = streams.output.failure();
  if (failure && failure->unconvertible && !locale.advice.empty()) {
    failure->description += ": " + locale.advice;
  }
  return failure;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<cli::Failure> failure;
  try {
    failure = run(argc, argv);
  } catch (const std::bad_alloc&) {
    // The unwinding has freed what the run held, its output buffer too: what was not yet
    // written out is dropped, not flushed.
    failure = cli::Failure{"out of memory"};
  }
  if (failure) {
    report(programName(argc, argv), *failure);
    return 1;
  }
  return 0;
}
