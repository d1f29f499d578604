// LZMAT decoding of an FPGA configuration cut into 1024-byte blocks (the
// record stream the receiver takes, fed in its 1024-byte chunks) beside
// zlib's inflate of the same blocks, each deflated on its own at level 6
// (raw deflate, no checksum: zlib's fastest form). Both write every output
// byte into one destination buffer. The ratio line is zlib's time over
// LZMAT's: LZMAT's output rate over zlib's.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "lzmat_encoder.h"
#include "lzmat_records.h"
#include "ratio_reporter.h"

namespace {

constexpr size_t kBlock = 1024;
constexpr size_t kBlocks = 512;  // 512 KiB

// Blocks of the kinds a configuration holds: mostly zero with sparse bits,
// repeated frames with small changes, and some that do not compress.
std::vector<uint8_t> configuration() {
  std::vector<uint8_t> data;
  uint32_t x = 2024;
  auto next = [&] { return x = x * 1664525u + 1013904223u; };
  for (size_t b = 0; b < kBlocks; ++b) {
    const size_t kind = b % 8;
    for (size_t i = 0; i < kBlock; ++i) {
      uint8_t v;
      if (kind < 3)
        v = next() % 23 == 0 ? uint8_t(next() >> 24) : 0;
      else if (kind < 7)
        v = uint8_t((i % 101) * 7 + (next() % 61 == 0 ? next() >> 24 : 0) + b);
      else
        v = uint8_t(next() >> 24);
      data.push_back(v);
    }
  }
  return data;
}

const std::vector<uint8_t>& input() {
  static const std::vector<uint8_t> data = configuration();
  return data;
}

struct Destination {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(kBlocks * kBlock);
  size_t at = 0;
};

void intoDestination(void* context, const uint8_t* data, int length) {
  auto* d = static_cast<Destination*>(context);
  std::memcpy(d->bytes.data() + d->at, data, size_t(length));
  d->at += size_t(length);
}

void BM_LzmatRecords(benchmark::State& state) {
  const std::vector<uint8_t> records = LzmatEncodeRecords(input().data(), input().size());
  Destination out;
  LzmatRecordDecoder decoder;
  LzmatRecords_Init(&decoder, intoDestination, &out);
  for (auto _ : state) {
    out.at = 0;
    for (size_t at = 0; at < records.size(); at += kBlock) {
      const size_t n = std::min(kBlock, records.size() - at);
      if (LzmatRecords_Feed(&decoder, records.data() + at, int(n)) < 0) state.SkipWithError("decode error");
    }
    benchmark::DoNotOptimize(out.bytes.data());
  }
  if (out.at != input().size() || out.bytes != input()) state.SkipWithError("LZMAT output differs");
  state.SetBytesProcessed(int64_t(state.iterations() * input().size()));
  state.counters["compressed %"] = 100.0 * double(records.size()) / double(input().size());
}
BENCHMARK(BM_LzmatRecords)->Unit(benchmark::kMicrosecond);

void BM_ZlibInflate(benchmark::State& state) {
  std::vector<std::vector<uint8_t>> deflated;
  size_t total = 0;
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  for (size_t at = 0; at < input().size(); at += kBlock) {
    std::vector<uint8_t> out(deflateBound(&z, kBlock));
    deflateReset(&z);
    z.next_in = const_cast<Bytef*>(input().data() + at);
    z.avail_in = kBlock;
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(out.size() - z.avail_out);
    total += out.size();
    deflated.push_back(std::move(out));
  }
  deflateEnd(&z);
  Destination out;
  z_stream in{};
  inflateInit2(&in, -15);
  for (auto _ : state) {
    for (size_t b = 0; b < deflated.size(); ++b) {
      inflateReset(&in);
      in.next_in = deflated[b].data();
      in.avail_in = uInt(deflated[b].size());
      in.next_out = out.bytes.data() + b * kBlock;
      in.avail_out = kBlock;
      if (inflate(&in, Z_FINISH) != Z_STREAM_END) state.SkipWithError("inflate error");
    }
    benchmark::DoNotOptimize(out.bytes.data());
  }
  inflateEnd(&in);
  if (out.bytes != input()) state.SkipWithError("zlib output differs");
  state.SetBytesProcessed(int64_t(state.iterations() * input().size()));
  state.counters["compressed %"] = 100.0 * double(total) / double(input().size());
}
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter({{"BM_ZlibInflate", "BM_LzmatRecords"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}
