// The widget that shows the player's pictures: what a user sees in the video window's panel.

#include "fakevideograbber.h"
#include "video/videoview.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace zuka;

namespace {

QRgb at(const QImage& shot, int x, int y) {
    return shot.pixel(x, y) & 0xffffff;
}

} // namespace

// The whole picture at its own aspect ratio, centred, with black bars around it.
TEST(VideoView, ShowsThePictureScaledAndCentred) {
    FakeVideoGrabber player;
    QImage picture(320, 240, QImage::Format_RGB32); // 4:3
    picture.fill(QColor(200, 40, 40));
    player.setPicture(picture);
    TVideoView view(&player);
    struct Case {
        QSize size;
        QPoint inside, outside; // a pixel of the picture, a pixel of a black bar
    };
    const Case cases[] = {
        {{400, 400}, {200, 200}, {200, 40}},  // 400x300 picture: bars above and below
        {{800, 300}, {400, 150}, {100, 150}}, // 400x300 picture: bars left and right
        {{160, 120}, {80, 60}, {-1, -1}},     // fits exactly: no bar
    };
    player.OpenPlayer();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.width()) + "x" + std::to_string(c.size.height()));
        view.resize(c.size);
        const QImage shot = view.grab().toImage();
        EXPECT_EQ(at(shot, c.inside.x(), c.inside.y()), qRgb(200, 40, 40) & 0xffffff);
        if (c.outside.x() >= 0) {
            EXPECT_EQ(at(shot, c.outside.x(), c.outside.y()), 0u);
        }
    }
    // Closing the file leaves the panel black.
    player.ClosePlayer();
    EXPECT_EQ(at(view.grab().toImage(), 80, 60), 0u);
}

// The view and the player die in either order.
TEST(VideoView, PlayerAndViewOutliveEachOther) {
    auto player = std::make_unique<FakeVideoGrabber>();
    player->OpenPlayer();
    {
        TVideoView view(player.get());
        EXPECT_EQ(player->view(), &view);
        player->setFrame(5);
        EXPECT_FALSE(view.picture().isNull());
    }
    EXPECT_EQ(player->view(), nullptr);
    player->setFrame(6); // no view to draw into: nothing happens

    TVideoView view(player.get());
    EXPECT_FALSE(view.picture().isNull()); // the picture on screen at once
    player.reset();
    view.resize(100, 100);
    EXPECT_EQ(at(view.grab().toImage(), 50, 50), qRgb(0x80, 0x80, 0x80) & 0xffffff);
}
