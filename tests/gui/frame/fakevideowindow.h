/*
 * Keeps a video clock in plain public fields, so a test sets the time through frame and reads back
 * what the windows asked for. A seek lands at once: VideoSearch logs its target and makes it the
 * current frame. Writing frame directly, or turning the wheel, moves the clock without an entry in
 * seeks.
 */
#pragma once
// A video window whose clock the test sets; records the seeks and keys it is given.

#include "frame/windows.h"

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
        // Zero-padded to eight digits, the width a breakpoint's frame has in the document files:
        // 45 gives 00000045.
        return QStringLiteral("%1").arg(frame, 8, 10, QChar(u'0'));
    }
    void VideoSearch(int f) override {
        seeks.push_back(f);
        frame = f;
    }
    void FormKeyDown(QKeyEvent* e) override { keys.push_back(e->key()); }
    // A turn towards the user (negative delta) steps one frame on; a delta of zero or more steps
    // one back.
    void FormMouseWheel(QWheelEvent* e) override { frame += e->angleDelta().y() < 0 ? 1 : -1; }
    void SavePreference() override { ++preferencesSaved; }
    QString videoFile() const override { return video; }
    void openVideo(const QString& path) override { video = path; }
    void applyPlayerSettings() override { ++playerSettingsApplied; }
    void UpdateCurrentVideoFrameMode() override { ++refreshes; }
    void VideoPlayCmd() override {
        playing = true;
        ++plays;
    }
    void VideoPauseCmd() override { playing = false; }
    bool isPlaying() const override { return playing; }
    void OpenPlayerAtFramePositions(int start, int stop) override {
        loops.emplace_back(start, stop);
    }

    int frame = 0;
    std::vector<int> seeks;
    std::vector<int> keys;
    int preferencesSaved = 0;
    QString video; // the video "open"
    int playerSettingsApplied = 0;
    int refreshes = 0;
    bool playing = false;
    int plays = 0;
    std::vector<std::pair<int, int>> loops;

private:
    QWidget m_widget;
};

} // namespace zuka::test
