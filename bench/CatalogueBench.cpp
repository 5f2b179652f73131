// AddFile as the catalogue grows: random names, a third of them repeats of earlier ones.
// The cost per call should barely grow from 100,000 to 1,000,000 files.

#include "TwinlistDoc.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::vector<CString> MakeNames(int n)
{
    std::mt19937_64 rng(1);
    std::vector<CString> names;
    names.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        if (i > 0 && rng() % 3 == 0)
            names.push_back(names[rng() % names.size()]);
        else
            names.push_back(CString("f" + std::to_string(rng() % 1000000000) + ".dat"));
    }
    return names;
}

void BM_AddFile(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<CString> names = MakeNames(n);
    const CString dir("c:\\some\\directory\\");
    for (auto _ : state) {
        CTwinlistDoc doc;
        CFindRecord record;
        record.attrib = 0x20;
        for (const CString& name : names) {
            record.name = name;
            doc.AddFile(record, dir);
        }
        benchmark::DoNotOptimize(doc.m_duplicates.GetCount());
        state.PauseTiming(); // destroying the lists is not AddFile's cost
        doc.EmptyLists();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["ns_per_call"] =
        benchmark::Counter(static_cast<double>(state.iterations() * n), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_AddFile)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
