/*
 * Answers item reads and writes by parsing the backing file into a map on every request; a write
 * changes that map and rewrites the file from it. No items are cached, so a change made to the
 * file between two requests is seen by the second. open() sets the path and the flag that ioctl()
 * requires, and one mutex per instance guards both as well as the file access.
 */
#include "vendor_storage_sim.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

namespace {

using Items = std::map<uint16_t, std::vector<uint8_t>>;

// Items are taken in file order, so a repeated id keeps its last data. Bytes 05 00 02 00 41 42
// give id 5, length 2 and data 41 42.
bool load(const std::string& file, Items* items) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (size_t at = 0; at + 4 <= bytes.size();) {
    const uint16_t id = uint16_t(bytes[at] | bytes[at + 1] << 8);
    const size_t len = size_t(bytes[at + 2] | bytes[at + 3] << 8);
    at += 4;
    if (at + len > bytes.size()) break;  // a cut-off last item is not there
    (*items)[id].assign(bytes.begin() + long(at), bytes.begin() + long(at + len));
    at += len;
  }
  return true;
}

bool save(const std::string& file, const Items& items) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  for (const auto& [id, data] : items) {
    const uint8_t head[4] = {uint8_t(id), uint8_t(id >> 8), uint8_t(data.size()), uint8_t(data.size() >> 8)};
    out.write(reinterpret_cast<const char*>(head), 4);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
  }
  return bool(out);
}

}  // namespace

int VendorStorageSim::open(const std::string& node) {
  std::lock_guard<std::mutex> g(lock_);
  if (!std::ifstream(node)) return -ENOENT;
  file_ = node;
  open_ = true;
  return 0;
}

void VendorStorageSim::close() {
  std::lock_guard<std::mutex> g(lock_);
  open_ = false;
}

int VendorStorageSim::ioctl(unsigned long request, VendorRequest* req) {
  std::lock_guard<std::mutex> g(lock_);
  // Counted before the checks, so refused requests count too.
  ++requests_;
  if (!open_) return -EBADF;
  if (fail_err_) return -fail_err_;
  if (req->tag != kVendorRequestTag || req->len > kVendorItemMax) return -EINVAL;
  Items items;
  if (!load(file_, &items)) return -EIO;
  if (request == kVendorReadRequest) {
    const auto found = items.find(req->id);
    if (found == items.end()) return -EINVAL;
    // Copies the smaller of the caller's room and the stored size, then reports it in len: 10
    // stored bytes read with len 4 give 4.
    const size_t n = std::min<size_t>(req->len, found->second.size());
    std::memcpy(req->data, found->second.data(), n);
    req->len = uint16_t(n);
    return 0;
  }
  if (request == kVendorWriteRequest) {
    // Adds or replaces this item; the others survive the rewrite because they were loaded first.
    items[req->id].assign(req->data, req->data + req->len);
    return save(file_, items) ? 0 : -EIO;
  }
  return -ENOTTY;
}

void VendorStorageSim::failRequests(int err) {
  std::lock_guard<std::mutex> g(lock_);
  fail_err_ = err;
}

int VendorStorageSim::requests() const {
  std::lock_guard<std::mutex> g(lock_);
  return requests_;
}

VendorStorageSim& VendorStorageSim_Board() {
  static VendorStorageSim board;
  return board;
}
