// The cost of one permission check on the real main-window authority, beside
// a bare ordered-map search for the same name (the floor a check cannot beat:
// it does that search, a label match, and copies the grants it returns).
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "capability.hpp"

namespace {

using trellis::acl::CallOrigin;
using trellis::acl::LocalOrigin;
using trellis::acl::RemoteOrigin;

constexpr std::string_view kGranted = "plugin:window|title";
constexpr std::string_view kRefused = "plugin:window|set_title";

const trellis::acl::PermissionAuthority& mainAuthority() {
  static const auto authority = larkspan::buildPermissionAuthority();
  return *authority;
}

// The same 94 names in a plain map, for the baseline search.
const std::map<std::string, int, std::less<>>& plainTable() {
  static const auto table = [] {
    std::map<std::string, int, std::less<>> names;
    for (const auto& [name, grants] : mainAuthority().table().allowed) names.emplace(name, 0);
    return names;
  }();
  return table;
}

void BaselineMapFindGranted(benchmark::State& state) {
  const auto& table = plainTable();
  for (auto _ : state) benchmark::DoNotOptimize(table.find(kGranted));
}

void BaselineMapFindRefused(benchmark::State& state) {
  const auto& table = plainTable();
  for (auto _ : state) benchmark::DoNotOptimize(table.find(kRefused));
}

void CheckCallGranted(benchmark::State& state) {
  const auto& authority = mainAuthority();
  const CallOrigin origin = LocalOrigin{};
  for (auto _ : state) {
    auto grants = authority.checkCall(kGranted, "main", "main", origin);
    benchmark::DoNotOptimize(grants);
  }
}

void CheckCallRefused(benchmark::State& state) {
  const auto& authority = mainAuthority();
  const CallOrigin origin = LocalOrigin{};
  for (auto _ : state) {
    auto grants = authority.checkCall(kRefused, "main", "main", origin);
    benchmark::DoNotOptimize(grants);
  }
}

// A granted name from the hosted dashboard: found, label matched, refused
// because every grant is local.
void CheckCallRemoteRefused(benchmark::State& state) {
  const auto& authority = mainAuthority();
  const CallOrigin origin = RemoteOrigin{"https://app.larkspan.com/dashboard"};
  for (auto _ : state) {
    auto grants = authority.checkCall(kGranted, "main", "main", origin);
    benchmark::DoNotOptimize(grants);
  }
}

// As the bridge does it: take the authority's lock around the check.
void CheckCallGrantedUnderLock(benchmark::State& state) {
  const auto& authority = mainAuthority();
  const CallOrigin origin = LocalOrigin{};
  for (auto _ : state) {
    const auto guard = authority.lock();
    auto grants = authority.checkCall(kGranted, "main", "main", origin);
    benchmark::DoNotOptimize(grants);
  }
}

constexpr int kRepetitions = 10;

}  // namespace

BENCHMARK(BaselineMapFindGranted)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BaselineMapFindRefused)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(CheckCallGranted)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(CheckCallRefused)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(CheckCallRemoteRefused)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(CheckCallGrantedUnderLock)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
