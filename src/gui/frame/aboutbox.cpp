/*
 * Builds a small fixed-size box with icon, title and version that closes on a key or a mouse
 * press, and also by a timer when shown as the splash.
 */
#include "frame/aboutbox.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace zuka {

// Customised window hints with just the title hint leave out the close button, so the key and
// mouse handlers below do the closing.
TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(QStringLiteral("About"));
    auto* v = new QVBoxLayout(this);
    auto* icon = new QLabel;
    icon->setPixmap(QApplication::windowIcon().isNull()
                        ? style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(48, 48)
                        : QApplication::windowIcon().pixmap(48, 48));
    icon->setAlignment(Qt::AlignCenter);
    v->addWidget(icon);
    auto* title = new QLabel(QStringLiteral("Zukascope Task Analysis"));
    QFont f = title->font();
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    title->setFont(f);
    title->setAlignment(Qt::AlignCenter);
    v->addWidget(title);
    auto* version = new QLabel(QStringLiteral("Version 3.0"));
    version->setAlignment(Qt::AlignCenter);
    v->addWidget(version);
    v->setContentsMargins(30, 20, 30, 20);
    // Ties the dialog to the size its layout asks for, so the user cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, [this] {
        Timer1->stop();
        close();
    });
}

// The flag is set before show() because changing window flags hides a widget that is already
// visible. The repaint draws the box at once, without waiting for the event loop; the timer does
// need a running loop to close it.
void TAboutBox::showAsSplash(int ms) {
    // Shown before the program's windows, it stays above them for its few seconds (as About it
    // is a dialog of the frame's, above it only).
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    show();
    if (QScreen* screen = this->screen()) move(screen->geometry().center() - rect().center());
    repaint();
    Timer1->start(ms);
}

void TAboutBox::keyPressEvent(QKeyEvent*) {
    close();
}

void TAboutBox::mousePressEvent(QMouseEvent*) {
    close();
}

} // namespace zuka
