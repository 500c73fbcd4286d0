// Decoding the dashboard reply of a desk of 10,000 bills (about 2 MB of UTF-8 JSON):
//   DecodeReply    the service client's decoding (character set, strict UTF-8, depth limit,
//                  the JSON document with its members in order)
//   NlohmannParse  nlohmann's parser alone into the same document type (the choice before)
//   SimdjsonDom    the reference: simdjson's DOM parser on the same bytes
//   QJsonDocument  Qt's own parser on the same bytes, for comparison
// Figures are bytes per second (bytes_per_second). Each builds its document anew from the
// same bytes; freeing the previous one is not timed.
#include "api/reply_decoder.h"
#include "fixtures/desk_fixtures.h"

#include <QJsonDocument>

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <algorithm>

namespace {

const QByteArray &dashboardReply() {
    static const QByteArray body = QByteArray::fromStdString(tavero::fixtures::generatedDashboard(10'000).dump());
    return body;
}

void DecodeReply(benchmark::State &state) {
    const QByteArray &body = dashboardReply();
    const std::optional<QByteArray> contentType = QByteArray("application/json");
    for (auto _ : state) {
        tavero::Json document = tavero::decodeReply(200, contentType, body);
        benchmark::DoNotOptimize(document);
        // Freeing the document is not decoding (the app frees replaced desks on a pool thread).
        state.PauseTiming();
        document = nullptr;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * body.size());
}

// The parser the decoding used before simdjson, alone (without its UTF-8 and depth scans).
void NlohmannParse(benchmark::State &state) {
    const QByteArray &body = dashboardReply();
    for (auto _ : state) {
        tavero::Json document = tavero::Json::parse(body.constData(), body.constData() + body.size());
        benchmark::DoNotOptimize(document);
        state.PauseTiming();
        document = nullptr;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * body.size());
}

void SimdjsonDom(benchmark::State &state) {
    const QByteArray &body = dashboardReply();
    simdjson::dom::parser parser;
    for (auto _ : state) {
        // A fresh padded copy each time, as a reply's bytes would need one.
        const simdjson::padded_string padded(body.constData(), static_cast<std::size_t>(body.size()));
        simdjson::dom::element document;
        if (parser.parse(padded).get(document) != simdjson::SUCCESS) state.SkipWithError("no parse");
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * body.size());
}

void QtJsonDocument(benchmark::State &state) {
    const QByteArray &body = dashboardReply();
    for (auto _ : state) {
        QJsonDocument document = QJsonDocument::fromJson(body);
        benchmark::DoNotOptimize(document);
        state.PauseTiming();
        document = QJsonDocument();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * body.size());
}

void statistics(benchmark::internal::Benchmark *b) {
    b->Unit(benchmark::kMillisecond)
        ->ComputeStatistics("min", [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); })
        ->ComputeStatistics("max", [](const std::vector<double> &v) { return *std::max_element(v.begin(), v.end()); });
}

BENCHMARK(DecodeReply)->Apply(statistics);
BENCHMARK(NlohmannParse)->Apply(statistics);
BENCHMARK(SimdjsonDom)->Apply(statistics);
BENCHMARK(QtJsonDocument)->Name("QJsonDocument")->Apply(statistics);

} // namespace

BENCHMARK_MAIN();
