// A file descriptor that this program owns: closed when its owner goes, moved but never copied,
// so that no path of a function leaves it open and no two owners close it.
#pragma once

namespace platform {

class Descriptor {
 public:
  Descriptor() = default;
  // Owns `fd` (-1: none).
  explicit Descriptor(int fd) : fd_(fd) {}
  // Closes the descriptor it owns; a failure of that close goes unreported (Close reports one).
  ~Descriptor();
  Descriptor(Descriptor&& other) noexcept : fd_(other.Release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  // The descriptor for a system call; -1 when none is owned.
  int get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  // Closes now; false when there was none or the close reported a failure.
  bool Close();
  // Hands the descriptor over to the caller, who closes it; -1 when none is owned.
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

}  // namespace platform
