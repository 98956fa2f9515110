#pragma once
// TAboutBox: the program's title and version; at start-up it is the splash for five seconds.

#include <QDialog>

class QTimer;

namespace zuka {

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
    // Shows the box at once, without waiting, and closes it after `ms` (the splash).
    void showAsSplash(int ms = 5000);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QTimer* Timer1;
};

} // namespace zuka
