/*
 * Stands in for the real player: one public counter is the clock, set by a test or moved by a seek
 * or a wheel turn, and both frame queries read it back.
 */
#pragma once
// A video window whose clock the test sets; records the seeks and keys it is given.

#include "app/windows.h"

#include <QKeyEvent>
#include <QWheelEvent>
#include <QWidget>

namespace zuka::test {

class FakeVideoWindow : public VideoWindow {
public:
    FakeVideoWindow() { m_widget.resize(330, 420); }
    QWidget* widget() override { return &m_widget; }
    int CurrentVideoFrameInt() const override { return frame; }
    QString CurrentVideoFrame() const override {
        // Pads to eight digits with zeros: frame 45 gives "00000045".
        return QStringLiteral("%1").arg(frame, 8, 10, QChar(u'0'));
    }
    void VideoSearch(int f) override {
        seeks.push_back(f);
        frame = f;
    }
    void FormKeyDown(QKeyEvent* e) override { keys.push_back(e->key()); }
    // Turning down (negative delta) steps one frame forward; a zero delta steps back.
    void FormMouseWheel(QWheelEvent* e) override { frame += e->angleDelta().y() < 0 ? 1 : -1; }
    void SavePreference() override { ++preferencesSaved; }

    int frame = 0;
    std::vector<int> seeks;
    std::vector<int> keys;
    int preferencesSaved = 0;

private:
    QWidget m_widget;
};

} // namespace zuka::test
