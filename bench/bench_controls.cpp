// The window controls with large contents, through script statements against the same
// work done straight on the Qt widgets in the same run: a 100,000-node tree file loaded
// ("treeview" "loadfromfile") and saved ("savetofile"), and a 5 MB text put into the
// input box ("inputbox" "text" "set"). Each figure is the best of several runs of
// wall time (the widgets do their work on this thread). Target: within 1.5x.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/Libraries.h"
#include "host/QtHost.h"
#include "host/TrazIvorizWin.h"
#include "host/WindowTable.h"
#include "lang/Compiler.h"
#include "lang/Engine.h"
#include "lang/Interpreter.h"

namespace {

constexpr int kRuns = 15;

// Keeps the shortest of kRuns wall times rather than the mean, so a run slowed by other work on
// the machine does not raise the figure.
double BestSeconds(const std::function<void()>& work) {
  double best = 1e30;
  for (int run = 0; run < kRuns; ++run) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    best = took < best ? took : best;
  }
  return best;
}

// 100,000 nodes: 1,000 top-level nodes of 10 children of 9 grandchildren each.
std::string NodeFile() {
  // Each line ends in "\r\n" and starts with one tab per level of depth, the same layout that
  // LoadDirectly parses and WriteItem writes back.
  std::string bytes;
  for (int a = 0; a < 1000; ++a) {
    bytes += "node " + std::to_string(a) + "\r\n";
    for (int b = 0; b < 10; ++b) {
      bytes += "\tchild " + std::to_string(b) + "\r\n";
      for (int c = 0; c < 9; ++c) bytes += "\t\tleaf " + std::to_string(c) + "\r\n";
    }
  }
  return bytes;
}

// The same reading done straight on a tree widget: lines, depths, items, one insert.
void LoadDirectly(QTreeWidget& tree, const QString& path) {
  QFile file(path);
  file.open(QIODevice::ReadOnly);
  const QByteArray bytes = file.readAll();
  QList<QTreeWidgetItem*> top;
  std::vector<QTreeWidgetItem*> parents;
  // Lines are split on '\n' and a trailing '\r' is chopped, so blank lines are skipped and a last
  // line with no '\n' runs to the end of the bytes.
  for (qsizetype start = 0; start < bytes.size();) {
    qsizetype end = bytes.indexOf('\n', start);
    if (end < 0) end = bytes.size();
    QByteArrayView line(bytes.constData() + start, end - start);
    start = end + 1;
    if (line.endsWith('\r')) line.chop(1);
    if (line.isEmpty()) continue;
    qsizetype depth = 0;
    while (depth < line.size() && line[depth] == '\t') ++depth;
    auto* item = new QTreeWidgetItem(QStringList{QString::fromUtf8(line.sliced(depth))});
    // parents holds the chain of open ancestors. Cutting it to `depth` leaves the item one level
    // up at back(). For example, after "node 0", "\tchild 0" and "\t\tleaf 0" it holds three
    // items, and "\tchild 1" (depth 1) cuts it to one, so node 0 becomes the parent.
    parents.resize(static_cast<size_t>(depth));
    if (depth == 0)
      top.append(item);
    else
      parents.back()->addChild(item);
    parents.push_back(item);
  }
  // The items are built unattached and the top level is added in one call after clearing, so the
  // widget takes the whole tree at once.
  tree.clear();
  tree.addTopLevelItems(top);
}

// Writes depth-first, parent before children, giving each item `depth` tabs, so a tree read by
// LoadDirectly comes back out in the same order and layout.
void WriteItem(const QTreeWidgetItem& item, int depth, QByteArray& out) {
  out.append(QByteArray(depth, '\t')).append(item.text(0).toUtf8()).append("\r\n");
  for (int i = 0; i < item.childCount(); ++i) WriteItem(*item.child(i), depth + 1, out);
}

void SaveDirectly(const QTreeWidget& tree, const QString& path) {
  QByteArray out;
  for (int i = 0; i < tree.topLevelItemCount(); ++i) WriteItem(*tree.topLevelItem(i), 0, out);
  QFile file(path);
  file.open(QIODevice::WriteOnly | QIODevice::Truncate);
  file.write(out);
}

// A ratio above 1 means the script path was slower; the 1.5 target is only printed, not checked.
void Report(const char* name, double seconds, double baseline) {
  std::printf("%-34s %8.1f ms   direct %8.1f ms   ratio %.2f (target 1.5)\n", name, seconds * 1e3, baseline * 1e3,
              seconds / baseline);
}

}  // namespace

int main(int argc, char** argv) {
  // Set before QApplication is constructed, so no display is needed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  lang::Engine engine;
  host::QtHost qtHost{&engine};
  engine.setHost(&qtHost);
  engine::OpenLibraries(engine);
  host::TrazIvorizWin* form = host::CreateScriptWindow(engine, 0);
  form->setGeometry(0, 0, 400, 300);
  form->show();

  const std::string folder = "/tmp/bench-controls-" + std::to_string(QCoreApplication::applicationPid());
  QDir().mkpath(QString::fromStdString(folder));
  const std::string nodes = folder + "/nodes.txt", saved = folder + "/saved.txt", direct = folder + "/direct.txt";
  std::ofstream(nodes, std::ios::binary) << NodeFile();
  std::string bigText;
  // Lines are appended until the text reaches 5 MiB (5,242,880 bytes), so it overshoots by at most
  // one line; the exact size is printed in the report.
  for (size_t i = 0; bigText.size() < 5u * 1024 * 1024; ++i) bigText += "line " + std::to_string(i) + " of the text\r\n";

  // Each statement runs as the handler of its own event.
  std::string source;
  source += "event.treeload\ntreeview.main.loadfromfile(\"" + nodes + "\")\nevent.end\n";
  source += "event.save\ntreeview.main.savetofile(\"" + saved + "\")\nevent.end\n";
  source += "event.text\ninputbox.main.text.set(&big)\nevent.end\n";
  lang::CompiledScript compiled;
  std::vector<lang::CompileDiagnostic> diagnostics;
  if (!lang::CompileSourceText(source, compiled, diagnostics) || !engine.script.Load(compiled.text)) {
    std::fprintf(stderr, "bench_controls: the script does not compile\n");
    return 1;
  }
  // The text is stored in the script variable before timing, so the "text" handler only reads &big
  // and building the string is not measured.
  engine.variables.SetElement(engine.variables.FindOrCreate("big"), 0, bigText);

  QTreeWidget directTree;
  QPlainTextEdit directBox;
  // The order matters. The script's save runs after its load has filled the window's tree, and
  // SaveDirectly writes directTree as LoadDirectly left it, so both saves handle the same 100,000
  // nodes.
  const double loadScript = BestSeconds([&] { lang::FireEvent(engine, "treeload", true, 0, false); });
  const double loadDirect = BestSeconds([&] { LoadDirectly(directTree, QString::fromStdString(nodes)); });
  const double saveScript = BestSeconds([&] { lang::FireEvent(engine, "save", true, 0, false); });
  const double saveDirect = BestSeconds([&] { SaveDirectly(directTree, QString::fromStdString(direct)); });
  const double textScript = BestSeconds([&] { lang::FireEvent(engine, "text", true, 0, false); });
  // directBox is never shown, unlike the script window.
  const double textDirect = BestSeconds([&] { directBox.setPlainText(QString::fromUtf8(bigText.c_str())); });

  std::printf("100,000 nodes, %zu bytes of text\n", bigText.size());
  Report("treeview loadfromfile", loadScript, loadDirect);
  Report("treeview savetofile", saveScript, saveDirect);
  Report("inputbox text set (5 MB)", textScript, textDirect);
  // Everything written by this run sits under `folder`, so one recursive removal cleans it up.
  QDir(QString::fromStdString(folder)).removeRecursively();
  return 0;
}
