/*
 * Turns an Announce into a datagram and back. Both directions walk the fields in the same order,
 * so a change to one must be mirrored in the other. Parsing fills a local object and moves it out
 * only after the last check, so a rejected datagram leaves the caller's object untouched.
 */
#include "announce.h"

#include "byte_io.h"

namespace ndi_rt {
namespace {

// Three texts at the limit encode to 16 + 3 + 3 * (2 + 4096) = 12313 bytes, which stays under
// kAnnounceMaxSize.
std::string cut(const std::string& s) { return s.size() > kAnnounceMaxText ? s.substr(0, kAnnounceMaxText) : s; }

}  // namespace

std::vector<uint8_t> encodeAnnounce(const Announce& a) {
  std::vector<uint8_t> out;
  ByteWriter w(out);
  w.u32(kAnnounceMagic);
  w.u8(1);
  w.u8(uint8_t(a.kind));
  w.u16(0);
  w.u64(a.id);
  // A query ends after the id, at 4 + 1 + 1 + 2 + 8 = 16 bytes.
  if (a.kind != AnnounceKind::kQuery) {
    w.u16(a.port);
    w.u8(a.ptz ? 1 : 0);
    w.text(cut(a.name));
    w.text(cut(a.url));
    w.text(cut(a.groups));
  }
  return out;
}

bool parseAnnounce(const uint8_t* p, size_t n, Announce* out) {
  if (n > kAnnounceMaxSize) return false;
  ByteReader r(p, n);
  Announce a;
  const uint32_t magic = r.u32();
  const uint8_t version = r.u8();
  const uint8_t kind = r.u8();
  const uint16_t zero = r.u16();
  a.id = r.u64();
  if (!r.ok() || magic != kAnnounceMagic || version != 1 || zero != 0) return false;
  if (kind < uint8_t(AnnounceKind::kAnnounce) || kind > uint8_t(AnnounceKind::kGoodbye)) return false;
  a.kind = AnnounceKind(kind);
  if (a.kind != AnnounceKind::kQuery) {
    a.port = r.u16();
    const uint8_t ptz = r.u8();
    a.name = r.text();
    a.url = r.text();
    a.groups = r.text();
    if (ptz > 1 || a.name.size() > kAnnounceMaxText || a.url.size() > kAnnounceMaxText ||
        a.groups.size() > kAnnounceMaxText)
      return false;
    a.ptz = ptz == 1;
  }
  // Leftover bytes reject the datagram just as a short read does.
  if (!r.ok() || r.remaining() != 0) return false;
  *out = std::move(a);
  return true;
}

}  // namespace ndi_rt
