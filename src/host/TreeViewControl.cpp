// The tree view child control (see TreeViewControl.h).
#include "host/TreeViewControl.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMouseEvent>

namespace host {

namespace {

// Only a tree view may be dragged over a tree view.
bool FromATreeView(const QDropEvent* event) { return qobject_cast<QTreeWidget*>(event->source()) != nullptr; }

// True when node is item itself or one of its ancestors, found by walking up from item through its
// parents.
bool IsSelfOrDescendant(const QTreeWidgetItem* item, const QTreeWidgetItem* node) {
  for (; item; item = item->parent())
    if (item == node) return true;
  return false;
}

// Detaches node from its parent or from the top level and returns it, so it can be reinserted
// elsewhere.
QTreeWidgetItem* TakeOut(QTreeWidget& tree, QTreeWidgetItem* node) {
  if (QTreeWidgetItem* parent = node->parent()) return parent->takeChild(parent->indexOfChild(node));
  return tree.takeTopLevelItem(tree.indexOfTopLevelItem(node));
}

}  // namespace

TreeViewControl::TreeViewControl(QWidget* parent) : QTreeWidget(parent) {
  setDragEnabled(true);
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  // Labels are edited on the current item, so an edited node is the selected one.
  changeTimer_.setSingleShot(true);
  // Single-shot and restarted on each change, so onChange runs once after the selection has stayed
  // put for the delay.
  QObject::connect(&changeTimer_, &QTimer::timeout, this, [this] {
    if (onChange) onChange();
  });
  QObject::connect(this, &QTreeWidget::currentItemChanged, this, [this] { SelectionChanged(); });
}

// Negative delays are stored as 0, so onChange runs at once.
void TreeViewControl::SetChangeDelay(int milliseconds) { changeDelay_ = milliseconds > 0 ? milliseconds : 0; }

void TreeViewControl::SelectionChanged() {
  if (autoExpand && currentItem()) currentItem()->setExpanded(true);
  if (changeDelay_ > 0) {
    changeTimer_.start(changeDelay_);
  } else if (onChange) {
    onChange();
  }
}

void TreeViewControl::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const {
  if (showButtons) QTreeWidget::drawBranches(painter, rect, index);
}

bool TreeViewControl::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  QTreeWidgetItem* item = itemFromIndex(index);
  if (item && editTriggers() != QAbstractItemView::NoEditTriggers) item->setFlags(item->flags() | Qt::ItemIsEditable);
  return QTreeWidget::edit(index, trigger, event);
}

void TreeViewControl::mousePressEvent(QMouseEvent* event) {
  // Without right-click selection a right click leaves the selection alone.
  if (event->button() == Qt::RightButton && !rightClickSelect) {
    // Accepting without calling the base class keeps the press from changing the current item.
    event->accept();
    return;
  }
  QTreeWidget::mousePressEvent(event);
}

bool TreeViewControl::DropNodeAt(QTreeWidgetItem* node, QPoint at) {
  if (!node) return false;
  QTreeWidgetItem* target = itemAt(at);
  if (target) {
    // A drop onto the node or anything under it would put the node inside itself.
    if (IsSelfOrDescendant(target, node)) return false;
    // From the left edge of the item's visual rectangle rightward counts as the label; left of it
    // is the indent.
    bool onLabel = at.x() >= visualItemRect(target).left();
    if (onLabel) {
      target->addChild(TakeOut(*this, node));
    } else {
      // Taken out before the target's index is read, so that index already allows for the removal
      // when both share a parent.
      TakeOut(*this, node);
      if (QTreeWidgetItem* parent = target->parent())
        parent->insertChild(parent->indexOfChild(target), node);
      else
        insertTopLevelItem(indexOfTopLevelItem(target), node);
    }
  } else {
    int count = topLevelItemCount();
    QTreeWidgetItem* last = count ? topLevelItem(count - 1) : nullptr;
    while (last && last->isExpanded() && last->childCount()) last = last->child(last->childCount() - 1);
    // Only space strictly below that row counts: with its bottom at y 120, a drop at 120 does
    // nothing and one at 121 appends the node at top level; an empty tree accepts nothing.
    if (!last || at.y() <= visualItemRect(last).bottom()) return false;
    addTopLevelItem(TakeOut(*this, node));
  }
  setCurrentItem(node);
  return true;
}

void TreeViewControl::dragEnterEvent(QDragEnterEvent* event) {
  if (FromATreeView(event))
    event->acceptProposedAction();
  else
    event->ignore();
}

void TreeViewControl::dragMoveEvent(QDragMoveEvent* event) {
  if (FromATreeView(event))
    event->acceptProposedAction();
  else
    event->ignore();
}

void TreeViewControl::dropEvent(QDropEvent* event) {
  // The move is done here; the drag must not also remove or copy anything.
  event->setDropAction(Qt::IgnoreAction);
  event->accept();
  // Drags from another tree view pass the enter and move handlers but change nothing here; only
  // this tree's current item moves.
  if (event->source() == this) DropNodeAt(currentItem(), event->position().toPoint());
}

}  // namespace host
