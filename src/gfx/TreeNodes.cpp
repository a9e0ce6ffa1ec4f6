// Tree view nodes and node files (see TreeNodes.h).
#include "gfx/TreeNodes.h"

#include <QStringDecoder>
#include <QTreeWidget>
#include <cstdio>
#include <fstream>
#include <vector>

namespace gfx {

namespace {

// A node ordered by its text as the user's language orders texts, case aside.
class Node : public QTreeWidgetItem {
 public:
  // Nodes can be dragged and dropped on as items are by default; the tree view makes
  // a node's label editable when it is about to be edited.
  explicit Node(const QString& text) : QTreeWidgetItem(QStringList{text}) {}
  bool operator<(const QTreeWidgetItem& other) const override {
    return QString::localeAwareCompare(text(0).toCaseFolded(), other.text(0).toCaseFolded()) < 0;
  }
};

void WriteNode(const QTreeWidgetItem& node, int depth, std::string& out) {
  out.append(static_cast<size_t>(depth), '\t');
  out += node.text(0).toLocal8Bit().toStdString();
  out += "\r\n";
  for (int i = 0; i < node.childCount(); ++i) WriteNode(*node.child(i), depth + 1, out);
}

}  // namespace

QTreeWidgetItem* NewNode(const QString& text) { return new Node(text); }

void ReadNodes(QTreeWidget& tree, std::string_view bytes) {
  // Nodes are built apart from the tree and handed to it at once: a tree that is
  // told of every node on its own takes far longer for large files.
  std::vector<QTreeWidgetItem*> topLevel;
  std::vector<QTreeWidgetItem*> path;  // the last node at each depth
  // Texts are in the user's character set; one decoder serves every line.
  QStringDecoder decode(QStringDecoder::System, QStringDecoder::Flag::Stateless);
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    size_t depth = 0;
    while (depth < line.size() && line[depth] == '\t') ++depth;
    const std::string_view text = line.substr(depth);
    if (text.find_first_not_of(" \t\r") == std::string_view::npos) continue;  // blank
    if (depth > path.size()) depth = path.size();  // at most one deeper than the line before
    QTreeWidgetItem* node = NewNode(decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size()))));
    if (depth == 0)
      topLevel.push_back(node);
    else
      path[depth - 1]->addChild(node);
    path.resize(depth);
    path.push_back(node);
  }
  tree.clear();
  QList<QTreeWidgetItem*> items(topLevel.begin(), topLevel.end());
  tree.addTopLevelItems(items);
}

std::string WriteNodes(const QTreeWidget& tree) {
  std::string out;
  for (int i = 0; i < tree.topLevelItemCount(); ++i) WriteNode(*tree.topLevelItem(i), 0, out);
  return out;
}

bool LoadNodeFile(QTreeWidget& tree, const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  if (size < 0) return false;
  std::string bytes(static_cast<size_t>(size), '\0');
  in.seekg(0);
  if (!in.read(bytes.data(), size)) return false;
  ReadNodes(tree, bytes);
  return true;
}

bool SaveNodeFile(const QTreeWidget& tree, const std::string& path) {
  const std::string bytes = WriteNodes(tree);
  const std::string partial = path + ".part";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::remove(partial.c_str());
      return false;
    }
  }
  return std::rename(partial.c_str(), path.c_str()) == 0;
}

}  // namespace gfx
