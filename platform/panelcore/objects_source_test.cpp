// The automatic source test of test builds: the selected layer is sent
// through the inputs one after another, for as long as the program runs.
#include "uiproc_objects.h"

namespace {

constexpr int kSources = 5;  // inputs 1-5, the sources layers A and B take

}  // namespace

void CUiInputSet_VESK_Desktop::td_testAutoChangeSource() {
  call("td_testAutoChangeSource");
  if (autoChangeSource_) return;
  autoChangeSource_ = new QTimer(this);
  connect(autoChangeSource_, &QTimer::timeout, this, [this] {
    autoChangedSource_ = (autoChangedSource_ + 1) % kSources;
    emit sigTestChangeSourceIndex(autoChangedSource_);
  });
  autoChangeSource_->start(autoChangeSourceMs);
}
