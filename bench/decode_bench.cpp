// Decoding the dashboard reply of a desk of 10,000 and of 100,000 bills (about 1.8 and 19 MB
// of UTF-8 JSON), and one object of 200,000 members (a hostile reply's shape):
//   DecodeReply    the service client's decoding of a dashboard (character set, strict UTF-8,
//                  depth limit, the JSON document with its members in order, the bills and
//                  tickets kept as their compact texts: the desk the session holds)
//   NlohmannParse  nlohmann's parser alone into the same document type (the choice before)
//   SimdjsonDom    the reference: simdjson's DOM parser on the same bytes, reused as a
//                  long-lived program would, into a document of its own
//   QJsonDocument  Qt's own parser on the same bytes, for comparison
// Each iteration builds its document from the same bytes and frees it again, both timed: a
// program pays for the freeing of every document it reads. Figures are bytes per second of
// wall time: the decoding builds and frees a long array on several threads, whose time the
// calling thread's CPU time would leave out.
#include "api/reply_decoder.h"
#include "core/json_text.h"
#include "fixtures/desk_fixtures.h"

#include <QJsonDocument>

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <algorithm>
#include <map>

namespace {

// The reply for a benchmark's argument: a desk of that many bills, or (0) the wide object.
const QByteArray &reply(std::int64_t bills) {
    static std::map<std::int64_t, QByteArray> replies;
    auto &body = replies[bills];
    if (body.isEmpty()) {
        if (bills > 0) {
            body =
                QByteArray::fromStdString(tavero::fixtures::generatedDashboard(static_cast<std::size_t>(bills)).dump());
        } else {
            tavero::Json wide = tavero::Json::object();
            for (int i = 0; i < 200'000; ++i)
                wide["member" + std::to_string(i)] = i;
            body = QByteArray::fromStdString(wide.dump());
        }
    }
    return body;
}

// A dashboard as the session decodes it (its bills and tickets kept as text); the wide object,
// which is no dashboard, as any other reply is decoded.
void DecodeReply(benchmark::State &state) {
    const QByteArray &body = reply(state.range(0));
    const std::optional<QByteArray> contentType = QByteArray("application/json");
    if (state.range(0) > 0) {
        for (auto _ : state) {
            tavero::DecodedDesk decoded = tavero::decodeDeskReply(200, contentType, body);
            benchmark::DoNotOptimize(decoded);
        }
    } else {
        for (auto _ : state) {
            tavero::Json document = tavero::decodeReply(200, contentType, body);
            benchmark::DoNotOptimize(document);
            tavero::freeInParallel(document);
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * body.size());
}

// The parser the decoding used before simdjson, alone (without its UTF-8 and depth scans).
void NlohmannParse(benchmark::State &state) {
    const QByteArray &body = reply(state.range(0));
    for (auto _ : state) {
        const tavero::Json document = tavero::Json::parse(body.constData(), body.constData() + body.size());
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * body.size());
}

void SimdjsonDom(benchmark::State &state) {
    const QByteArray &body = reply(state.range(0));
    simdjson::dom::parser parser;
    for (auto _ : state) {
        // A fresh padded copy each time, as a reply's bytes would need one, parsed into a
        // document that is freed at the end of the iteration.
        const simdjson::padded_string padded(body.constData(), static_cast<std::size_t>(body.size()));
        simdjson::dom::document document;
        simdjson::dom::element root;
        if (parser.parse_into_document(document, padded).get(root) != simdjson::SUCCESS)
            state.SkipWithError("no parse");
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * body.size());
}

void QtJsonDocument(benchmark::State &state) {
    const QByteArray &body = reply(state.range(0));
    for (auto _ : state) {
        const QJsonDocument document = QJsonDocument::fromJson(body);
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * body.size());
}

void statistics(benchmark::internal::Benchmark *b) {
    b->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->ArgName("bills")
        ->Arg(10'000)
        ->Arg(100'000)
        ->ComputeStatistics("min", [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); })
        ->ComputeStatistics("max", [](const std::vector<double> &v) { return *std::max_element(v.begin(), v.end()); });
}

// The wide object (bills:0): 200,000 members of one object, each name looked up once.
void wide(benchmark::internal::Benchmark *b) {
    b->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->ArgName("wide")
        ->Arg(0)
        ->ComputeStatistics("min", [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); })
        ->ComputeStatistics("max", [](const std::vector<double> &v) { return *std::max_element(v.begin(), v.end()); });
}

BENCHMARK(DecodeReply)->Apply(statistics);
BENCHMARK(NlohmannParse)->Apply(statistics);
BENCHMARK(SimdjsonDom)->Apply(statistics);
BENCHMARK(QtJsonDocument)->Name("QJsonDocument")->Apply(statistics);
BENCHMARK(DecodeReply)->Name("DecodeReplyWideObject")->Apply(wide);
BENCHMARK(SimdjsonDom)->Name("SimdjsonDomWideObject")->Apply(wide);

} // namespace

BENCHMARK_MAIN();
