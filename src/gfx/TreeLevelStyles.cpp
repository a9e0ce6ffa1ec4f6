// Tree views drawn by level (see TreeLevelStyles.h): an item delegate that paints
// each item with the styles of its depth.
#include "gfx/TreeLevelStyles.h"
#include "gfx/ControlLook.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <algorithm>

namespace gfx {

namespace {

// Counts the item's ancestors: a top-level item has an invalid parent and gets level 0, and a
// child of a top-level item gets level 1.
int LevelOf(QModelIndex index) {
  int level = 0;
  for (index = index.parent(); index.isValid(); index = index.parent()) ++level;
  return level;
}

// Parented to the tree, so it lives as long as the tree does. It reads the window's tree draw flag
// on each paint and size query, so a change of the flag shows on the next repaint without
// installing a new delegate.
class LevelDelegate : public QStyledItemDelegate {
 public:
  LevelDelegate(lang::Engine& engine, int window, QTreeWidget& tree)
      : QStyledItemDelegate(&tree), engine_(engine), window_(window), tree_(tree) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // With the flag off, items are painted the standard way.
    if (!ByLevel()) return QStyledItemDelegate::paint(painter, option, index);
    const LevelStyle& style = StyleOf(index);
    const QString text = index.data(Qt::DisplayRole).toString();
    const QFont font = FontOf(style, option.font);
    const QRect itemRect = option.rect;
    // The text rectangle is only as wide as the text plus 4 pixels, and the text sits 2 pixels in
    // from its left. A selected background therefore covers just the label, while the hot and
    // plain backgrounds fill the whole row.
    const QRect textRect(itemRect.left(), itemRect.top(), QFontMetrics(font).horizontalAdvance(text) + 4,
                         itemRect.height());
    // Hot items (under the pointer while hot tracking is on) are filled with the hot
    // background; selected ones have their text on the selected background; others
    // lie on the level's background.
    const bool hot = (option.state & QStyle::State_MouseOver) && tree_.viewport()->testAttribute(Qt::WA_Hover);
    const bool selected = option.state & QStyle::State_Selected;
    // For an item that is both hot and selected, the row gets the hot background, the label gets
    // the selected background, and the selected text colour replaces the hot one.
    QColor textColour = ScriptColour(hot ? style.hotText : style.text);
    if (hot) painter->fillRect(itemRect, ScriptColour(style.hotBackground));
    if (selected) {
      painter->fillRect(textRect, ScriptColour(style.selectedBackground));
      textColour = ScriptColour(style.selectedText);
    }
    if (!hot && !selected) painter->fillRect(itemRect, ScriptColour(style.background));
    // Keeps this item's font and pen from carrying over to later items drawn with the same
    // painter.
    painter->save();
    painter->setFont(font);
    painter->setPen(textColour);
    painter->drawText(textRect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (!ByLevel()) return size;
    const QFontMetrics metrics(FontOf(StyleOf(index), option.font));
    // The width follows the styled text plus 6 pixels. The height is never below the standard
    // hint, and otherwise is the font height plus 2.
    return QSize(metrics.horizontalAdvance(index.data(Qt::DisplayRole).toString()) + 6,
                 std::max(size.height(), metrics.height() + 2));
  }

 private:
  bool ByLevel() const {
    host::WindowTable& windows = host::Windows(engine_);
    return windows.at(window_).treeDraw;
  }
  // Items deeper than the last level take its style.
  const LevelStyle& StyleOf(const QModelIndex& index) const {
    // Clamped, so an item at depth 30 uses the style of level 23.
    return LevelStyles(engine_).At(window_, std::min(LevelOf(index), TreeLevelStyles::kLevels - 1));
  }
  // Starts from the view's font. An empty name or a size of 0 or less keeps the view's family or
  // size, but bold, italic and underline are always set from the style.
  static QFont FontOf(const LevelStyle& style, QFont font) {
    if (!style.fontName.empty()) font.setFamily(QString::fromLocal8Bit(style.fontName.c_str()));
    if (style.fontSize > 0) font.setPointSize(style.fontSize);
    font.setBold(style.bold);
    font.setItalic(style.italic);
    font.setUnderline(style.underline);
    return font;
  }

  lang::Engine& engine_;
  int window_;
  QTreeWidget& tree_;
};

}  // namespace

// `window` and `level` index the arrays directly, so they must be below kSlots and kLevels. A
// window's 24 styles are made on first access, all fields at their defaults.
LevelStyle& TreeLevelStyles::At(int window, int level) {
  std::unique_ptr<WindowStyles>& styles = windows[static_cast<size_t>(window)];
  if (!styles) styles = std::make_unique<WindowStyles>();
  return (*styles)[static_cast<size_t>(level)];
}

TreeLevelStyles& LevelStyles(lang::Engine& engine) { return engine.State<TreeLevelStyles>(); }

void DrawTreeByLevel(lang::Engine& engine, int window, QTreeWidget& tree) {
  // An existing LevelDelegate is kept, so repeated calls never install a second one.
  if (dynamic_cast<LevelDelegate*>(tree.itemDelegate())) return;
  tree.setItemDelegate(new LevelDelegate(engine, window, tree));
}

}  // namespace gfx
