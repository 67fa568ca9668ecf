/*
 * Gives a run sole use of its build folder and the means to work in it: programs run with their
 * output in a log, content files rewritten only on change, and the room figures read back from a
 * generated header. The lock comes first and must outlive the other calls, since they do no
 * locking themselves.
 */
#include "content_build.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <regex>
#include <stdexcept>

#include "tools/fileio/files.h"

namespace makeintro {

BuildFolderLock::BuildFolderLock(const std::string& folder)
    : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (fd_ < 0) throw fileio::FileError(folder, fileio::system_reason());
  // LOCK_NB makes a second run fail at once with EWOULDBLOCK, where it would otherwise wait
  // silently.
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    const bool held = errno == EWOULDBLOCK;
    // Taken before close, which may overwrite errno.
    const std::string reason = held ? "" : fileio::system_reason();
    ::close(fd_);
    if (held) {
      throw std::runtime_error("build folder " + folder +
                               ": another make-intro run is building there; wait for it or give another --build-dir");
    }
    throw fileio::FileError(folder, "cannot lock it (" + reason + ")");
  }
}

BuildFolderLock::~BuildFolderLock() { ::close(fd_); }

int run_logged(const std::vector<std::string>& argv, const std::string& log) {
  const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) throw fileio::FileError(log, fileio::system_reason());
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fd);
    throw fileio::FileError(argv[0], fileio::system_reason());
  }
  if (pid == 0) {
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // execvp needs a null pointer after the last argument. If it cannot start the program, the
    // child exits with 127, which the caller sees as an ordinary failure code.
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(fd);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void write_if_changed(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  if (::access(path.c_str(), F_OK) == 0 && fileio::read_file(path) == bytes) return;
  fileio::write_file(path, bytes);
}

MeasuredRoom read_room_header(const std::string& path) {
  const std::string text = fileio::read_text_file(path);
  const auto constant = [&](const char* name) {
    std::smatch m;
    // The match wants one space on each side of '=' and a plain decimal number followed at once by
    // ';'.
    if (!std::regex_search(text, m, std::regex(std::string(name) + R"( = (\d+);)"))) {
      throw fileio::FileError(path, std::string("has no ") + name);
    }
    return static_cast<std::uint32_t>(std::stoul(m[1]));
  };
  return {constant("DOS_BLOCK_BYTES"), constant("BESIDES_MODULE_BYTES"), constant("MODULE_IMAGE_ROOM"),
          constant("PLACED_BYTES")};
}

}  // namespace makeintro
