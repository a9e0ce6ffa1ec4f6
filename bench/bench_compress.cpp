// Compressor and package reader throughput beside gzip, measured in the same run on
// the same files: compressing and expanding 10 MB of text-like and of random bytes
// (file to file; gzip -6 and gzip -d as subprocesses), and opening a package of 500
// small files into a working folder (beside gzip -d unpacking the same 500 files).
// Each figure is the best of a few runs; prints MB/s (of uncompressed data) and
// the ratio ours / gzip. Our coder's figures are also given in CPU time (steadier
// than wall time on a shared machine): of the calling thread, and of all threads
// (compressing 64 KiB or more codes on a second thread).
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "package/Compressor.h"
#include "package/Package.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kInputSize = 10 * 1000 * 1000;
constexpr int kRuns = 3;
constexpr int kPackageFiles = 500;

uint32_t Next(uint32_t& seed) {
  seed = seed * 1103515245u + 12345u;
  return seed >> 8;
}

// Words of 1 to 4 syllables from a fixed vocabulary, drawn with a skewed
// (roughly Zipf) frequency, with punctuation and line breaks: repeats at many
// distances, as prose and scripts have.
std::string TextLike(size_t size, uint32_t seed) {
  static const char* syllables[] = {"the", "an", "ro", "ti", "on", "ex", "ve", "ma", "ke", "wi", "ndo", "w",
                                    "dra", "ev", "ent", "pa", "ck", "age", "st", "ri", "ng", "s", "er", "in"};
  std::vector<std::string> words;
  for (int n = 0; n < 3000; ++n) {
    std::string word;
    const int parts = 1 + static_cast<int>(Next(seed) % 4);
    for (int p = 0; p < parts; ++p) word += syllables[Next(seed) % 24];
    words.push_back(word);
  }
  std::string text;
  text.reserve(size + 64);
  while (text.size() < size) {
    const uint32_t r = Next(seed) % 3000;
    text += words[(r * r) / 3000];  // small indexes far more often
    const uint32_t p = Next(seed) % 40;
    text += p == 0 ? ".\n" : p == 1 ? ", " : p == 2 ? "(\"" : " ";
  }
  text.resize(size);
  return text;
}

std::string RandomBytes(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(Next(seed));
  return bytes;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct Timing {
  double wall = 1e30;
  double threadCpu = 1e30;   // the calling thread
  double processCpu = 1e30;  // every thread of this process
};

double Clock(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

Timing Best(const std::function<void()>& prepare, const std::function<bool()>& work) {
  Timing best;
  for (int run = 0; run < kRuns; ++run) {
    prepare();
    const double thread = Clock(CLOCK_THREAD_CPUTIME_ID), process = Clock(CLOCK_PROCESS_CPUTIME_ID);
    const auto start = std::chrono::steady_clock::now();
    if (!work()) {
      std::fprintf(stderr, "bench_compress: a measured step failed\n");
      std::exit(1);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best.wall = std::min(best.wall, took.count());
    best.threadCpu = std::min(best.threadCpu, Clock(CLOCK_THREAD_CPUTIME_ID) - thread);
    best.processCpu = std::min(best.processCpu, Clock(CLOCK_PROCESS_CPUTIME_ID) - process);
  }
  return best;
}

double BestSeconds(const std::function<void()>& prepare, const std::function<bool()>& work) {
  return Best(prepare, work).wall;
}

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

void Report(const char* what, double megabytes, double ours, double gzip) {
  std::printf("%-34s ours %8.1f MB/s   gzip %8.1f MB/s   ours/gzip %5.2f\n", what, megabytes / ours,
              megabytes / gzip, gzip / ours);
}

void ReportCpu(double megabytes, const Timing& ours) {
  std::printf("%-34s ours %8.1f MB/s CPU (calling thread), %.1f MB/s CPU (all threads)\n", "", megabytes / ours.threadCpu,
              megabytes / ours.processCpu);
}

void BenchStream(const char* name, const std::string& input, const std::string& dir) {
  const std::string raw = dir + name, ours = raw + ".z", gz = raw + ".gz", back = raw + ".back";
  WriteFile(raw, input);
  const double mb = static_cast<double>(input.size()) / 1e6;
  const Timing compressOurs = Best([] {}, [&] { return package::CompressFile(raw, ours); });
  const double compressGzip = BestSeconds([] {}, [&] { return Shell("gzip -6 -c '" + raw + "' > '" + gz + "'"); });
  const Timing expandOurs = Best([] {}, [&] { return package::ExpandFile(ours, back); });
  const double expandGzip = BestSeconds([] {}, [&] { return Shell("gzip -d -c '" + gz + "' > '" + back + "'"); });
  std::printf("%s: %zu bytes -> ours %ju bytes, gzip -6 %ju bytes\n", name, input.size(),
              static_cast<uintmax_t>(fs::file_size(ours)), static_cast<uintmax_t>(fs::file_size(gz)));
  Report((std::string("  compress ") + name).c_str(), mb, compressOurs.wall, compressGzip);
  ReportCpu(mb, compressOurs);
  Report((std::string("  expand ") + name).c_str(), mb, expandOurs.wall, expandGzip);
  ReportCpu(mb, expandOurs);
}

void BenchPackage(const std::string& dir) {
  const std::string source = dir + "app/", gzFiles = dir + "gz/", unpack = dir + "unpack/";
  fs::create_directories(source);
  fs::create_directories(gzFiles);
  uint32_t seed = 99;
  size_t total = 0;
  for (int n = 0; n < kPackageFiles; ++n) {
    const bool media = n % 10 == 0;
    const size_t size = 500 + Next(seed) % 8000;
    const std::string name = "file" + std::to_string(n) + (media ? ".jpg" : ".txt");
    WriteFile(source + name, media ? RandomBytes(size, seed) : TextLike(size, seed));
    total += size;
  }
  package::PackageState state;
  state.tempRoot = dir + "temproot/";
  if (package::BuildPackage(state, source, dir + "app.qel", "", false, "bench") != package::kBuildDone) {
    std::fprintf(stderr, "bench_compress: the package could not be built\n");
    std::exit(1);
  }
  if (!Shell("cd '" + source + "' && for f in *; do gzip -6 -c \"$f\" > '" + gzFiles + "'\"$f\".gz; done")) std::exit(1);

  lang::Random random;
  const double ours = BestSeconds(
      [&] {
        if (!state.workingFolder.empty()) package::DeleteWorkingFolder(state, state.workingFolder);
      },
      [&] {
        package::OpenRequest request;
        request.makeWorkingFolder = true;
        return package::OpenPackage(state, random, dir + "app.qel", request);
      });
  package::DeleteWorkingFolder(state, state.workingFolder);
  const double gzip = BestSeconds(
      [&] {
        fs::remove_all(unpack);
        fs::copy(gzFiles, unpack);
      },
      [&] { return Shell("gzip -d -f '" + unpack + "'*.gz"); });
  std::printf("package of %d files (%zu bytes, %ju bytes packed):\n", kPackageFiles, total,
              static_cast<uintmax_t>(fs::file_size(dir + "app.qel")));
  Report("  open into a working folder", static_cast<double>(total) / 1e6, ours, gzip);
}

}  // namespace

int main() {
  char pattern[] = "/tmp/raz-bench-compress-XXXXXX";
  if (!::mkdtemp(pattern)) return 1;
  const std::string dir = std::string(pattern) + "/";
  char cwd[4096];
  const std::string saved = ::getcwd(cwd, sizeof cwd) ? cwd : "/";
  BenchStream("text", TextLike(kInputSize, 1), dir);
  BenchStream("random", RandomBytes(kInputSize, 2), dir);
  BenchPackage(dir);
  if (::chdir(saved.c_str()) != 0) return 1;
  fs::remove_all(dir);
  return 0;
}
