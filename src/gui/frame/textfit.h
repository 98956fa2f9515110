#pragma once
// Text that shows whole: dialogs at least as wide as their title, document windows that widen
// when their panels' texts grow.

#include <QString>

class QWidget;

namespace zuka {

// The width a window needs for its title bar to show `title` whole: the text in the title
// font (bold) and room for the icon and the three buttons.
int TitleBarWidth(const QWidget* window, const QString& title);

// Makes `window` (a dialog) at least as wide as its title bar needs.
void FitWidthToTitle(QWidget* window);

// Watches `form`, the widget of a document sub-window: whenever its layout asks for more width
// than the sub-window gives it (a label's text grew), the sub-window widens, as far as the work
// area allows.
void GrowWithContents(QWidget* form);

} // namespace zuka
