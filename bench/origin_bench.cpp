// Requests per second of the private origin, through the whole request-to-response path
// (address to key, lookup, decompression, media type, headers), next to a bare Brotli
// decompression of the same bodies: the difference is what the program adds.

#include <benchmark/benchmark.h>
#include <brotli/decode.h>

#include <string>
#include <vector>

#include "config/local_origin.hpp"
#include "origin/asset_table.hpp"
#include "origin/asset_table_data.hpp"
#include "origin/origin_response.hpp"

namespace {

const ravelin::LocalOrigin origin{"ravelin", "", "localhost"};

void respond(benchmark::State& state, const char* path) {
  const std::string url = origin.url(path);
  for (auto _ : state) {
    auto response = ravelin::respond(ravelin::embedded_assets(), origin, url);
    benchmark::DoNotOptimize(response);
  }
  state.SetItemsProcessed(state.iterations());
}

void decompress(benchmark::State& state, const char* key) {
  const auto* entry = ravelin::embedded_assets().find(key);
  if (!entry) {
    state.SkipWithError("no such asset");
    return;
  }
  // The size is known before, as the program knows it from the table.
  std::vector<std::uint8_t> out(1 << 20);
  for (auto _ : state) {
    std::size_t size = out.size();
    if (BrotliDecoderDecompress(entry->body.size(), entry->body.data(), &size, out.data()) !=
        BROTLI_DECODER_RESULT_SUCCESS)
      state.SkipWithError("the body did not decompress");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK_CAPTURE(respond, index_html, "index.html");
BENCHMARK_CAPTURE(decompress, index_html, "/index.html");
BENCHMARK_CAPTURE(respond, wordmark_png, "wordmark.png");
BENCHMARK_CAPTURE(decompress, wordmark_png, "/wordmark.png");

BENCHMARK_MAIN();
