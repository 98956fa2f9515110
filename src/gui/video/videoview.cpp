#include "video/videoview.h"

#include <QPainter>
#include <QRegion>

namespace zuka {

TVideoView::TVideoView(IVideoPlayer* player, QWidget* parent) : QWidget(parent), m_player(player) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (m_player) m_player->setView(this);
}

TVideoView::~TVideoView() {
    // The player may outlive its view (window children die in turn).
    if (m_player && m_player->view() == this) m_player->setView(nullptr);
}

void TVideoView::showPicture(const QImage& picture) {
    m_picture = picture;
    update();
}

QRect TVideoView::target() const {
    const QSize size = m_picture.size().scaled(this->size(), Qt::KeepAspectRatio);
    return {QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size};
}

QSize TVideoView::drawnSize() const {
    if (m_picture.isNull() || !isVisible()) return {};
    return (QSizeF(target().size()) * devicePixelRatioF()).toSize();
}

void TVideoView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_picture.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    const QRect target = this->target();
    // Only the bars are filled: the picture covers the rest, 30 times a second while playing.
    const QRegion bars = QRegion(rect()).subtracted(target);
    for (const QRect& bar : bars)
        painter.fillRect(bar, Qt::black);
    // A picture played at the size drawn is copied as it is (scaling it costs more than
    // converting it did).
    if ((QSizeF(target.size()) * devicePixelRatioF()).toSize() == m_picture.size()) {
        QImage picture = m_picture;
        picture.setDevicePixelRatio(devicePixelRatioF());
        painter.drawImage(target.topLeft(), picture);
    } else {
        painter.drawImage(target, m_picture);
    }
}

} // namespace zuka
