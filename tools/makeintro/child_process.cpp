#include "child_process.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "tools/fileio/files.h"

namespace makeintro {

namespace {

volatile std::sig_atomic_t stopped_by = 0;
// The process group of the program running, 0 when none.
volatile std::sig_atomic_t child_group = 0;

constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

void on_stop(int by) {
  if (stopped_by == 0) stopped_by = by;
  const pid_t group = child_group;
  if (group > 0) ::kill(-group, by);
}

}  // namespace

Stopped::Stopped(int by)
    : std::runtime_error(std::string("stopped by ") + (by == SIGINT    ? "SIGINT"
                                                       : by == SIGTERM ? "SIGTERM"
                                                       : by == SIGHUP  ? "SIGHUP"
                                                                       : "a signal")),
      signal(by) {}

void catch_stop_signals() {
  // What a program of ours leaves running when it ends comes to us, so that
  // a stopped run can wait for all of it.
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  struct sigaction action {};
  action.sa_handler = on_stop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // waitpid returns early, so a child's end is seen at once
  for (const int s : STOP_SIGNALS) ::sigaction(s, &action, nullptr);
}

int stop_signal() { return stopped_by; }

void throw_if_stopped() {
  if (stopped_by != 0) throw Stopped(stopped_by);
}

int run_logged(const std::vector<std::string>& argv, const std::string& log) {
  throw_if_stopped();
  const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) throw fileio::FileError(log, fileio::system_reason());
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fd);
    throw fileio::FileError(argv[0], fileio::system_reason());
  }
  if (pid == 0) {
    ::setpgid(0, 0);
    for (const int s : STOP_SIGNALS) std::signal(s, SIG_DFL);
    const int none = ::open("/dev/null", O_RDONLY);
    if (none >= 0) ::dup2(none, 0);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    ::execvp(args[0], args.data());
    const char* reason = std::strerror(errno);
    (void)!::write(2, argv[0].c_str(), argv[0].size());
    (void)!::write(2, ": ", 2);
    (void)!::write(2, reason, std::strlen(reason));
    (void)!::write(2, "\n", 1);
    ::_exit(127);
  }
  ::close(fd);
  // Set from both sides, so the group exists before a signal is sent to it.
  ::setpgid(pid, pid);
  child_group = pid;
  if (const int s = stopped_by) ::kill(-pid, s);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  child_group = 0;
  if (stopped_by != 0) {
    // What it started and left behind: given a second to end, then killed,
    // and waited for.
    for (int tenths = 0;; ++tenths) {
      pid_t got = 0;
      while ((got = ::waitpid(-pid, nullptr, WNOHANG)) > 0) {
      }
      if (got < 0 && errno == ECHILD) break;
      if (tenths == 10) ::kill(-pid, SIGKILL);
      ::usleep(100000);
    }
    throw_if_stopped();
  }
  while (::waitpid(-pid, nullptr, WNOHANG) > 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace makeintro
