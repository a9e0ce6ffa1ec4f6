// The tree view child control of a script window: a tree widget whose nodes the
// user moves within the tree by dragging, by the engine's drop rules.
#pragma once
#include <QPoint>
#include <QTreeWidget>

namespace host {

class TreeViewControl : public QTreeWidget {
 public:
  explicit TreeViewControl(QWidget* parent);

  // Moves `node` as a drop at viewport point `at` does: onto an item's label it
  // becomes the item's last child; onto an item's indent or expand button it is
  // inserted before the item; onto the empty space below the items it becomes the
  // last top-level node; anywhere else, or onto itself or one of its own
  // descendants, nothing happens. True when the node moved.
  bool DropNodeAt(QTreeWidgetItem* node, QPoint at);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

}  // namespace host
