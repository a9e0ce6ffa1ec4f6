// inet throughput on loopback beside libcurl itself, measured in the same run
// against one small HTTP server of this program's own (a thread per connection,
// keep-alive): a 100 MB download read by a script in 65000-byte pieces beside the
// curl command line fetching the same URL to /dev/null (target: at least 0.8x), and
// 1,000 small requests one after another (request, then reads to the end) beside a
// C++ loop on one reused libcurl handle (target: at most 1.5x the time per request).
// Each figure is the best of a few runs.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/Libraries.h"
#include "lang/Compiler.h"
#include "lang/Engine.h"
#include "lang/Interpreter.h"

namespace {

constexpr size_t kBigBytes = 100 * 1000 * 1000;
constexpr int kSmallRequests = 1000;
constexpr int kRuns = 5;

// ---- the server ------------------------------------------------------------

void WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return;
    data += n;
    size -= static_cast<size_t>(n);
  }
}

// Serves GET /N: N bytes with a Content-Length, as long as the client keeps asking.
void Serve(int fd) {
  static const std::string block(256 * 1024, 'x');
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  std::string pending;
  char buffer[8192];
  for (;;) {
    size_t end;
    while ((end = pending.find("\r\n\r\n")) == std::string::npos) {
      ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) {
        ::close(fd);
        return;
      }
      pending.append(buffer, static_cast<size_t>(n));
    }
    std::string head = pending.substr(0, end);
    pending.erase(0, end + 4);
    size_t slash = head.find('/');
    size_t count = slash == std::string::npos ? 0 : std::strtoull(head.c_str() + slash + 1, nullptr, 10);
    std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                         std::to_string(count) + "\r\n\r\n";
    WriteAll(fd, answer.data(), answer.size());
    while (count > 0) {
      size_t piece = std::min(count, block.size());
      WriteAll(fd, block.data(), piece);
      count -= piece;
    }
  }
}

int StartServer() {
  int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 16) != 0)
    return 0;
  socklen_t length = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  std::thread([listener] {
    for (;;) {
      int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) std::thread(Serve, fd).detach();
    }
  }).detach();
  return ntohs(address.sin_port);
}

// ---- the measured sides ----------------------------------------------------

double Seconds(const std::function<void()>& work) {
  double best = 1e9;
  for (int run = 0; run < kRuns; ++run) {
    auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// Runs a script's "go" handler in a fresh engine with every library.
struct ScriptRun {
  explicit ScriptRun(const std::string& body) {
    engine::OpenLibraries(engine);
    lang::CompiledScript compiled;
    std::vector<lang::CompileDiagnostic> diagnostics;
    std::string source = "event.go\n" + body + "event.end\n";
    if (!lang::CompileSourceText(source, compiled, diagnostics) || !engine.script.Load(compiled.text)) {
      std::fprintf(stderr, "bench_inet: the script does not compile\n");
      std::exit(1);
    }
  }
  void Run() { lang::FireEvent(engine, "go", true, 0, false); }
  std::string Get(const char* name) {
    int index = engine.variables.Find(name);
    return index < 0 ? "" : engine.variables.at(index).elements[0];
  }
  lang::Engine engine;
};

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // the engine waits for transfers in the loop
  int port = StartServer();
  if (port == 0) {
    std::fprintf(stderr, "bench_inet: no loopback server\n");
    return 1;
  }
  const std::string origin = "http://127.0.0.1:" + std::to_string(port) + "/";
  const std::string big = origin + std::to_string(kBigBytes);

  // 100 MB in 65000-byte pieces.
  std::string ours_size;
  double ours = Seconds([&] {
    ScriptRun script("inet.open(\"bench\")\ninet.request.url(\"" + big +
                     "\")\n&n = 1\nwhile(&n > 0)\n&n = inet.read(65000)\nwhile.end\n&size = inet.data.size()\n");
    script.Run();
    ours_size = script.Get("size");
  });
  if (ours_size != std::to_string(kBigBytes)) {
    std::fprintf(stderr, "bench_inet: the script read %s bytes\n", ours_size.c_str());
    return 1;
  }
  std::string command = "curl -s -o /dev/null '" + big + "'";
  double tool = Seconds([&] {
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "bench_inet: curl failed\n");
  });
  std::printf("download 100 MB: inet read pieces %.0f MB/s, curl %.0f MB/s, ratio %.2f (target >= 0.80)\n",
              kBigBytes / ours / 1e6, kBigBytes / tool / 1e6, tool / ours);

  // 1,000 small requests.
  const std::string small = origin + "100";
  double oursSmall = Seconds([&] {
    ScriptRun script("inet.open(\"bench\")\n&i = 0\nwhile(&i < " + std::to_string(kSmallRequests) +
                     ")\ninet.request.url(\"" + small +
                     "\")\n&n = 1\nwhile(&n > 0)\n&n = inet.read(65000)\nwhile.end\n&i = &i + 1\nwhile.end\n"
                     "&size = inet.data.size()\n&count = &i\n");
    script.Run();
    if (script.Get("size") != "100" || script.Get("count") != std::to_string(kSmallRequests))
      std::fprintf(stderr, "bench_inet: %s small requests read %s bytes\n", script.Get("count").c_str(),
                   script.Get("size").c_str());
  });
  curl_global_init(CURL_GLOBAL_DEFAULT);
  double handle = Seconds([&] {
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, small.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Discard);
    for (int i = 0; i < kSmallRequests; ++i) curl_easy_perform(curl);
    curl_easy_cleanup(curl);
  });
  std::printf("1000 small requests: inet %.1f us each, reused libcurl handle %.1f us each, ratio %.2f (target <= 1.50)\n",
              oursSmall / kSmallRequests * 1e6, handle / kSmallRequests * 1e6, oursSmall / handle);
  return 0;
}
