// The tree view child control of a script window: a tree widget whose nodes the
// user moves within the tree by dragging, by the engine's drop rules.
#pragma once
#include <QPoint>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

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

  // Called when the selected node changed, `changeDelay` milliseconds after the last
  // change (at once for 0).
  std::function<void()> onChange;
  void SetChangeDelay(int milliseconds);
  // The selected node is expanded as it is selected.
  bool autoExpand = false;
  // A right click selects the node under the pointer.
  bool rightClickSelect = false;
  // The expand buttons and lines beside the nodes are drawn.
  bool showButtons = true;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  // A node's label is made editable as it is about to be edited (unless the tree is
  // read-only), so nodes need not carry the flag from the start.
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
  void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void SelectionChanged();
  QTimer changeTimer_;
  int changeDelay_ = 0;
};

}  // namespace host
