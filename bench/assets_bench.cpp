// Serving embedded files: the cost of one request when the stored Brotli bytes are decoded
// for every request, against handing out a copy decoded once and kept. The files are the
// page's real build output, compressed here as the build's embedding tool does (highest
// quality), so sizes and decode times match the launcher's table.
//   bench_assets [--benchmark options]   (TARNWICK_UI_DIST overrides the compiled-in folder)
#include <benchmark/benchmark.h>
#include <brotli/encode.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host_logic/embedded_asset.h"
#include "host_logic/file_lookup.h"

namespace {

namespace fs = std::filesystem;
using tarnwick::EmbeddedAsset;

struct StoredFile {
  std::string path;
  std::string compressed;
  std::size_t size = 0;
};

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string compress(const std::string& bytes) {
  std::string out(BrotliEncoderMaxCompressedSize(bytes.size()) + 16, '\0');
  std::size_t size = out.size();
  BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                        bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                        reinterpret_cast<std::uint8_t*>(out.data()));
  out.resize(size);
  return out;
}

class Table {
 public:
  explicit Table(const fs::path& dist) {
    for (const auto& entry : fs::recursive_directory_iterator(dist)) {
      if (!entry.is_regular_file()) continue;
      const std::string bytes = read_file(entry.path());
      files_.push_back(
          {fs::relative(entry.path(), dist).generic_string(), compress(bytes), bytes.size()});
    }
    for (const auto& file : files_) {
      assets_.push_back({file.path, "application/octet-stream",
                         reinterpret_cast<const unsigned char*>(file.compressed.data()),
                         file.compressed.size(), file.size});
    }
  }

  tarnwick::AssetTable assets() const { return assets_; }

  // The entry script: the largest script directly under assets/ named index-*.
  std::string entry_script() const {
    std::string best;
    std::size_t best_size = 0;
    for (const auto& file : files_) {
      if (file.path.rfind("assets/index-", 0) == 0 && file.path.ends_with(".js") &&
          file.size > best_size) {
        best = file.path;
        best_size = file.size;
      }
    }
    return best;
  }

 private:
  std::vector<StoredFile> files_;
  std::vector<EmbeddedAsset> assets_;
};

const Table& table() {
  static const Table instance([] {
    const char* dist = std::getenv("TARNWICK_UI_DIST");
    return fs::path(dist ? dist : TARNWICK_DEFAULT_UI_DIST);
  }());
  return instance;
}

std::string request_path_for(int which) {
  return which == 0 ? std::string("/") : "/" + table().entry_script();
}

// Decoded at every request, as serving without a cache would.
void BM_ServeDecodedPerRequest(benchmark::State& bench) {
  const std::string path = request_path_for(static_cast<int>(bench.range(0)));
  const EmbeddedAsset* asset = tarnwick::find_asset(table().assets(), path);
  if (asset == nullptr) {
    bench.SkipWithError("file not in the table");
    return;
  }
  for (auto _ : bench) {
    const EmbeddedAsset* found = tarnwick::find_asset(table().assets(), path);
    auto bytes = tarnwick::decompress_asset(*found);
    benchmark::DoNotOptimize(bytes->data());
  }
  bench.SetLabel(std::string(asset->path));
  bench.counters["served_bytes"] = static_cast<double>(asset->size);
  bench.counters["stored_bytes"] = static_cast<double>(asset->compressed_size);
}
BENCHMARK(BM_ServeDecodedPerRequest)
    ->ArgName("shell0_script1")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

// Decoded once and kept; a request looks the copy up.
void BM_ServeCachedCopy(benchmark::State& bench) {
  const std::string path = request_path_for(static_cast<int>(bench.range(0)));
  std::map<const EmbeddedAsset*, std::string> cache;
  const EmbeddedAsset* asset = tarnwick::find_asset(table().assets(), path);
  if (asset == nullptr) {
    bench.SkipWithError("file not in the table");
    return;
  }
  cache.emplace(asset, *tarnwick::decompress_asset(*asset));
  for (auto _ : bench) {
    const EmbeddedAsset* found = tarnwick::find_asset(table().assets(), path);
    const std::string& bytes = cache.find(found)->second;
    benchmark::DoNotOptimize(bytes.data());
  }
  bench.SetLabel(std::string(asset->path));
  bench.counters["served_bytes"] = static_cast<double>(asset->size);
}
BENCHMARK(BM_ServeCachedCopy)
    ->ArgName("shell0_script1")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

// Every embedded file decoded once: the whole cost a cache can save on a page load, and
// the memory a cache of every file keeps for the life of the process.
void BM_DecodeWholeTable(benchmark::State& bench) {
  std::size_t total = 0;
  for (auto _ : bench) {
    total = 0;
    for (const EmbeddedAsset& asset : table().assets()) {
      auto bytes = tarnwick::decompress_asset(asset);
      total += bytes->size();
      benchmark::DoNotOptimize(bytes->data());
    }
  }
  bench.counters["decoded_bytes"] = static_cast<double>(total);
  bench.counters["files"] = static_cast<double>(table().assets().size());
}
BENCHMARK(BM_DecodeWholeTable)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
