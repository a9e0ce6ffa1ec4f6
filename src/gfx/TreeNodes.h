// The nodes of a window's tree view: made one way (so sorting compares their texts
// as the user's language orders them), read from and written to node files (one
// node per line, its depth in leading tabs), and the "^^" list of their texts.
#pragma once
#include <QString>
#include <QTreeWidgetItem>
#include <string>

class QTreeWidget;

namespace gfx {

// A new node with a text; sorting orders nodes by text in the user's language,
// without regard to letter case.
QTreeWidgetItem* NewNode(const QString& text);

// The tree's nodes from a node file's bytes, replacing the nodes it had. A line's
// leading tabs give its depth: one more than the line before makes a child of that
// line's node, the same or less a sibling at that depth; a line deeper by more than
// one is taken one deeper. Lines ending in CR LF or LF; blank lines are skipped.
void ReadNodes(QTreeWidget& tree, std::string_view bytes);
// The tree's nodes in the same form, each line ended by CR LF.
std::string WriteNodes(const QTreeWidget& tree);

// The node file at `path` into the tree, and the tree into a file (written whole or
// not at all). False when the file cannot be read or written; the tree is then as
// it was.
bool LoadNodeFile(QTreeWidget& tree, const std::string& path);
bool SaveNodeFile(const QTreeWidget& tree, const std::string& path);

}  // namespace gfx
