#pragma once
// Hands the frame's status controls to the status operations.

class QLabel;
class QProgressBar;

namespace zuka {

// Status text 1, status text 2 and the bar; each change repaints its control at once.
void AttachStatusLine(QLabel* label1, QLabel* label2, QProgressBar* bar);

} // namespace zuka
