// Cost of logging on the emitting thread with the program's subscriber: a silenced
// target (the query engine's), a console-only filter that refuses the level, and a line
// that goes to the log file through the bounded queue.
#include <filesystem>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "support/log.h"
#include "file_writer/non_blocking_file_writer.h"
#include "quillstone/cli/logging.h"

namespace {

using namespace quillstone::cli;

std::shared_ptr<NonBlockingFileWriter> writer_for_bench() {
  auto dir =
      std::filesystem::temp_directory_path() / ("qs_log_bench_" + std::to_string(::getpid()));
  auto writer = NonBlockingFileWriter::open(dir.string(), "bench.log");
  return writer ? *writer : nullptr;
}

void install(std::shared_ptr<NonBlockingFileWriter> writer) {
  auto console = console_directives(kestrine::Level::Warn);
  std::optional<LogSubscriber::File> file;
  if (writer) {
    auto directives = file_directives(kestrine::Level::Debug);
    file = LogSubscriber::File{LogFilter::parse(directives), writer};
  }
  // Console output goes nowhere: only info and below are emitted below.
  kestrine::set_log_sink(std::make_shared<LogSubscriber>(
      LogSubscriber::Console{LogFilter::parse(console), false, 2}, std::move(file)));
}

void BM_SilencedTarget(benchmark::State &state) {
  install(nullptr);
  for (auto _ : state)
    kestrine::log::debug("kestrine_incr::runtime", "memo {} verified", 42);
  kestrine::set_log_sink(nullptr);
}
BENCHMARK(BM_SilencedTarget);

void BM_FileLine(benchmark::State &state) {
  static std::shared_ptr<NonBlockingFileWriter> writer;
  if (state.thread_index() == 0) {
    writer = writer_for_bench();
    install(writer);
  }
  for (auto _ : state)
    kestrine::log::debug("quillstone::docgen", "unit {} analysed", 42);
  if (state.thread_index() == 0) {
    kestrine::set_log_sink(nullptr);
    if (writer)
      writer->stop();
    writer.reset();
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                    ("qs_log_bench_" + std::to_string(::getpid())),
                                ec);
  }
}
BENCHMARK(BM_FileLine)->Threads(1)->Threads(4);

} // namespace
