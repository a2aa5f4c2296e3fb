// Local-scheme throughput: requests per second through the whole handler
// (address -> path -> lookup -> decode -> type -> headers) against decoding
// the same stored Brotli bytes alone with libbrotli, measured in one run.
// Goal: the handler costs at most 1.3 times the bare decode.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include <brotli/decode.h>

#include "embedded_assets.hpp"
#include "trellis/assets/local_scheme.hpp"

namespace {

// CPU time of this thread, so other processes on a shared machine do not
// count against either side.
struct ThreadClock {
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<ThreadClock>;
  static constexpr bool is_steady = true;
  static time_point now() noexcept {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return time_point(duration(std::int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec));
  }
};
using Clock = ThreadClock;
using trellis::assets::AssetTable;

constexpr int kRounds = 9;
constexpr auto kRoundTime = std::chrono::milliseconds(150);

volatile std::size_t sink = 0;  // keeps the work observable

// Runs `work` repeatedly for about kRoundTime and returns calls per second.
template <typename Work>
double rate(Work&& work) {
  std::size_t calls = 0;
  const auto start = Clock::now();
  auto now = start;
  while (now - start < kRoundTime) {
    for (int i = 0; i < 64; ++i) work();
    calls += 64;
    now = Clock::now();
  }
  return static_cast<double>(calls) / std::chrono::duration<double>(now - start).count();
}

double median(std::vector<double> values) {
  std::ranges::sort(values);
  return values[values.size() / 2];
}

void measure(const AssetTable& table, const std::string& key) {
  const std::string url = std::string(trellis::assets::kLocalOrigin) + key;
  const trellis::SecuritySettings security;
  const auto* entry = table.find(key);
  const auto decoded = table.lookup(key);
  if (entry == nullptr || !decoded) {
    std::fprintf(stderr, "missing asset %s\n", key.c_str());
    return;
  }
  const std::size_t decodedSize = decoded->size();

  const auto handler = [&] {
    const auto response = trellis::assets::serveLocal(table, url, "https://app.larkspan.com/dashboard", security);
    sink = sink + response.body.size();
  };
  const auto decodeOnly = [&] {
    std::vector<std::uint8_t> out(decodedSize);
    std::size_t size = out.size();
    BrotliDecoderDecompress(entry->brotli.size(), entry->brotli.data(), &size, out.data());
    sink = sink + size;
  };

  handler();
  decodeOnly();
  std::vector<double> handlerRates, decodeRates, ratios;
  for (int round = 0; round < kRounds; ++round) {  // interleaved, so drift hits both alike
    const double h = rate(handler);
    const double d = rate(decodeOnly);
    handlerRates.push_back(h);
    decodeRates.push_back(d);
    ratios.push_back(d / h);
  }
  std::printf("%-20s %6zu -> %5zu bytes  handler %9.0f req/s  decode only %9.0f req/s  cost ratio %.3fx (goal <= 1.30x)\n",
              key.c_str(), entry->brotli.size(), decodedSize, median(handlerRates), median(decodeRates),
              median(ratios));
}

}  // namespace

int main() {
  const AssetTable table(larkspan::embeddedAssets());
  std::printf("local scheme: median of %d interleaved rounds of %lld ms thread CPU time each\n", kRounds,
              static_cast<long long>(kRoundTime.count()));
  for (const char* key : {"/index.html", "/assets/shell.svg"}) measure(table, key);
  return 0;
}
