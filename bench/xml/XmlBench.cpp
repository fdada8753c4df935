// Parses one large generated EPG reply through the handler base with handlers that do nothing and,
// in the same run, the same bytes with expat's SAX parser and pugixml's in-place minimal parse;
// prints the speeds and our ratios to both. Speeds are per CPU second of the fastest of five runs,
// as the machine may be shared.

#include "ExpatPeer.h"
#include "GeneratedReply.h"
#include "xmlreader/CustomXmlReader.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <QByteArray>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr std::size_t MinimumReplySize = 50'000'000;

const QByteArray& Reply()
{
    static const QByteArray reply = GeneratedEpgReply(MinimumReplySize);
    return reply;
}

class TIdleReader : public TCustomXmlReader {
protected:
    void StartElement(std::string_view) override {}
    void EndElement(std::string_view) override {}
};

void HandlerBase(benchmark::State& state)
{
    TIdleReader reader;
    for (auto _ : state)
        reader.ParseUTF8String(Reply());
}

void Expat(benchmark::State& state)
{
    for (auto _ : state)
        if (!ExpatParses(Reply()))
            state.SkipWithError("expat rejected the reply");
}

// pugixml writes into the buffer it parses: each pass gets a fresh copy, made off the clock, and
// the tree is freed off the clock too.
void PugixmlMinimal(benchmark::State& state)
{
    std::vector<char> buffer(Reply().size());
    pugi::xml_document document;
    for (auto _ : state) {
        state.PauseTiming();
        document.reset();
        buffer.assign(Reply().begin(), Reply().end());
        state.ResumeTiming();
        if (!document.load_buffer_inplace(buffer.data(), buffer.size(), pugi::parse_minimal))
            state.SkipWithError("pugixml rejected the reply");
    }
}

// The fastest of several runs, as other work on the machine only ever slows a run down.
double Fastest(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

void Configure(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMillisecond)->MinTime(1)->Repetitions(5)->ComputeStatistics("min", Fastest);
}

BENCHMARK(HandlerBase)->Apply(Configure);
BENCHMARK(Expat)->Apply(Configure);
BENCHMARK(PugixmlMinimal)->Apply(Configure);

class TSummary : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.aggregate_name == "min")
                FSpeed[run.run_name.function_name] =
                    static_cast<double>(Reply().size()) / 1e3 / run.GetAdjustedCPUTime(); // ms per pass

    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double ours = FSpeed["HandlerBase"], expat = FSpeed["Expat"], pugixml = FSpeed["PugixmlMinimal"];
        std::printf("\nreply %.1f MB: handler base %.0f MB/s, expat %.0f MB/s, pugixml minimal %.0f MB/s\n"
                    "ratio to expat %.2f (target >= 2.0), ratio to pugixml %.2f (target > 1.0)\n",
                    static_cast<double>(Reply().size()) / 1e6, ours, expat, pugixml, ours / expat, ours / pugixml);
    }

private:
    std::map<std::string, double> FSpeed;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Reply();
    TSummary summary;
    benchmark::RunSpecifiedBenchmarks(&summary);
    benchmark::Shutdown();
    return 0;
}
