#include "framework/platform/descriptor.h"

#include "framework/platform/syscalls.h"

namespace platform {

Descriptor::~Descriptor() {
  Close();  // Ignore error: an owner that cares calls Close itself
}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) {
    Close();  // Ignore error
    fd_ = other.Release();
  }
  return *this;
}

bool Descriptor::Close() {
  if (fd_ < 0) return false;
  const int fd = Release();
  return sys::Close(fd) == 0;
}

}  // namespace platform
