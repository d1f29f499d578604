#include "unwritten_fifo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

UnwrittenFifo::UnwrittenFifo(std::string path, std::chrono::milliseconds release_after) : path_(std::move(path)) {
  made_ = mkfifo(path_.c_str(), 0644) == 0;
  if (!made_) return;
  writer_ = std::thread([this, release_after] {
    std::unique_lock<std::mutex> lock(mutex_);
    auto done = [this] { return done_; };
    if (done_cv_.wait_for(lock, release_after, done)) return;
    do {
      // Opens only while some reader has the FIFO open: that reader's open
      // returns, and its reads end once this side is closed again.
      const int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        close(fd);
        ++releases_;
      }
    } while (!done_cv_.wait_for(lock, std::chrono::milliseconds(100), done));
  });
}

UnwrittenFifo::~UnwrittenFifo() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
  }
  done_cv_.notify_all();
  if (writer_.joinable()) writer_.join();
  if (made_) unlink(path_.c_str());
}
