#pragma once
// The widget that shows a player's pictures: the whole picture at its own aspect ratio, centred,
// black bars around it.
//
//   auto* view = new TVideoView(player, panel);   // player->setView(view) is done here

#include "ivideoplayer.h"

#include <QPointer>
#include <QWidget>

namespace zuka {

class TVideoView : public QWidget, public IVideoView {
    Q_OBJECT
public:
    explicit TVideoView(IVideoPlayer* player, QWidget* parent = nullptr);
    ~TVideoView() override;

    void showPicture(const QImage& picture) override;
    QSize drawnSize() const override;
    const QImage& picture() const { return m_picture; }

    QSize sizeHint() const override { return {320, 240}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect target() const; // where the picture goes, in the widget's pixels
    QPointer<IVideoPlayer> m_player;
    QImage m_picture;
};

} // namespace zuka
