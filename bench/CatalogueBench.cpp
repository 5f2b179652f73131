// AddFile as the catalogue grows: random names, a third of them repeats of earlier ones, and the
// duplicate list put in order once at the end, as a search does. The cost per call should barely
// grow from 100,000 to 1,000,000 files.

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
        benchmark::DoNotOptimize(doc.m_duplicates.GetHeadPosition());
        state.PauseTiming(); // destroying the lists is not AddFile's cost
        doc.EmptyLists();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["ns_per_call"] =
        benchmark::Counter(static_cast<double>(state.iterations() * n), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// 10,000 more files of a name that already has 30,000, with the list view's cursor nowhere
// (argument 0) or near the end of that name's lines (1): the cost must not depend on it.
void BM_AddFileWithTheCursorInAGroup(benchmark::State& state)
{
    constexpr int kGroup = 30000;
    constexpr int kMore = 10000;
    const CString dir("c:\\d\\");
    CFindRecord record;
    record.attrib = 0x20;
    record.name = CString("same.dat");
    for (auto _ : state) {
        state.PauseTiming();
        CTwinlistDoc doc;
        for (int i = 0; i < kGroup; ++i)
            doc.AddFile(record, dir);
        if (state.range(0))
            benchmark::DoNotOptimize(doc.m_duplicates.FindIndex(kGroup - 10));
        state.ResumeTiming();
        for (int i = 0; i < kMore; ++i)
            doc.AddFile(record, dir);
        state.PauseTiming();
        doc.EmptyLists();
        state.ResumeTiming();
    }
    state.counters["ns_per_call"] = benchmark::Counter(static_cast<double>(state.iterations() * kMore),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_AddFile)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AddFileWithTheCursorInAGroup)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
