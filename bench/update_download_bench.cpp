// Download and verification of a 100 MB installer over loopback HTTPS: throughput (bytes
// per second) and the peak resident size of the process, which the streamed download
// keeps flat. The server makes the body on the fly, so neither side holds it whole.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <httplib.h>

#include "codec/hex.h"
#include "crypto/sha256.h"
#include "loopback_https_server.h"
#include "quillstone/update/update_download.h"

namespace {

constexpr size_t kInstallerBytes = 100u << 20;
constexpr size_t kChunkBytes = 1 << 16;

/// Chunk `index` of the installer: bytes of a fixed xorshift sequence.
void fill_chunk(size_t index, std::string &out) {
  out.resize(kChunkBytes);
  uint64_t x = 0x9E3779B97F4A7C15ull ^ index;
  for (size_t i = 0; i < kChunkBytes; i += 8) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    std::memcpy(out.data() + i, &x, 8);
  }
}

std::string installer_checksum() {
  crypto::Sha256 hash;
  std::string chunk;
  for (size_t i = 0; i < kInstallerBytes / kChunkBytes; ++i) {
    fill_chunk(i, chunk);
    hash.update(chunk);
  }
  return codec::encode_hex(hash.finish());
}

void BM_DownloadAndVerify100MB(benchmark::State &state) {
  https_testing::bypass_proxies();
  https_testing::LoopbackHttpsServer server([](httplib::Server &s) {
    s.Get("/Setup.exe", [](const httplib::Request &, httplib::Response &res) {
      res.set_content_provider(kInstallerBytes, "application/octet-stream",
                               [](size_t offset, size_t, httplib::DataSink &sink) {
                                 std::string chunk;
                                 fill_chunk(offset / kChunkBytes, chunk);
                                 return sink.write(chunk.data(), chunk.size());
                               });
    });
  });
  https_testing::TempDir dir;
  quillstone::update::UpdateInfo info;
  info.download_url = server.url("/Setup.exe");
  info.file_name = "Setup.exe";
  info.file_size = kInstallerBytes;
  info.checksum = installer_checksum();
  quillstone::update::DownloadOptions options;
  options.extra_ca_file = server.ca_file();
  for (auto _ : state) {
    auto r = quillstone::update::download_update(dir.path() / "Setup.exe", info, options);
    if (!r)
      state.SkipWithError(r.error().display_chain().c_str());
    auto v = quillstone::update::verify_update_file(dir.path() / "Setup.exe", info);
    if (!v)
      state.SkipWithError(v.error().display_chain().c_str());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kInstallerBytes));
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_DownloadAndVerify100MB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
