/*
 * Implements SpiPort by forwarding each call to one DeviceNode, kept in a static object that is
 * built on first use.
 */
#include "device_node.h"
#include "spi_port.h"

namespace {

class LinuxSpiPort : public SpiPort {
 public:
  int open(const std::string& node) override { return node_.open(node); }
  void close() override { node_.close(); }
  int ioctl(unsigned long request, void* arg) override { return node_.ioctl(request, arg); }

 private:
  DeviceNode node_;
};

}  // namespace

SpiPort& SpiPort_Linux() {
  static LinuxSpiPort port;
  return port;
}
