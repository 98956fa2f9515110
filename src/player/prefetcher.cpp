#include "prefetcher.h"

#include "mpvconversion.h"

#include <QFileInfo>

#include <mpv/client.h>
#include <mpv/render.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace zuka {

namespace {

mpv_handle* handle(void* p) {
    return static_cast<mpv_handle*>(p);
}

// Tells mpv the picture it handed over is drawn, without drawing it: mpv's video output waits
// for each picture to be drawn (or for a timeout of its own, 200 ms).
void skipPicture(mpv_render_context* render) {
    int yes = 1;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_SKIP_RENDERING, &yes},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    mpv_render_context_render(render, params);
}

} // namespace

Prefetcher::Prefetcher(const QString& path, std::vector<double> times, double demuxerOffset,
                       Deliver deliver)
    : m_path(QFileInfo(path).absoluteFilePath()), m_times(std::move(times)),
      m_demuxerOffset(demuxerOffset), m_deliver(std::move(deliver)) {
    m_thread = std::thread([this] { run(); });
}

Prefetcher::~Prefetcher() {
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
        ++m_job;
        if (m_mpv) mpv_wakeup(handle(m_mpv));
    }
    m_wake.notify_all();
    m_thread.join();
}

void Prefetcher::want(int64_t first, int64_t last) {
    {
        std::lock_guard lock(m_mutex);
        m_first = std::max<int64_t>(first, 0);
        m_last = std::min<int64_t>(last, int64_t(m_times.size()) - 1);
        ++m_job;
        if (m_mpv) mpv_wakeup(handle(m_mpv));
    }
    m_wake.notify_all();
}

void Prefetcher::cancel() {
    std::lock_guard lock(m_mutex);
    m_first = m_last = -1;
    ++m_job;
    if (m_mpv) mpv_wakeup(handle(m_mpv));
}

void Prefetcher::run() {
    mpv_handle* mpv = mpv_create();
    if (!mpv) return;
    const std::pair<const char*, const char*> settings[] = {
        {"config", "no"},       {"terminal", "no"},      {"idle", "yes"},
        {"vo", "libmpv"},       {"hwdec", "no"},         {"osd-level", "0"},
        {"hr-seek", "yes"},     {"keep-open", "always"}, {"pause", "yes"},
        {"aid", "no"},          {"audio", "no"},         {"sid", "no"},
        {"load-scripts", "no"}, {"ytdl", "no"},          {"input-default-bindings", "no"},
        {"untimed", "yes"},     {"framedrop", "no"},     {"video-timing-offset", "0"},
    };
    for (const auto& [name, value] : settings)
        mpv_set_option_string(mpv, name, value);
    for (const auto& [name, value] : kMpvPictureConversion)
        mpv_set_option_string(mpv, name, value);
    mpv_set_option_string(mpv, "hr-seek-demuxer-offset",
                          QByteArray::number(m_demuxerOffset).constData());
    mpv_render_context* render = nullptr;
    const char* api = MPV_RENDER_API_TYPE_SW;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(api)},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (mpv_initialize(mpv) < 0 || mpv_render_context_create(&render, mpv, params) < 0) {
        mpv_terminate_destroy(mpv);
        return;
    }
    mpv_render_context_set_update_callback(
        render,
        [](void* ctx) {
            auto* self = static_cast<Prefetcher*>(ctx);
            self->m_renderReady = true;
            std::lock_guard lock(self->m_mutex);
            if (self->m_mpv) mpv_wakeup(handle(self->m_mpv));
        },
        this);
    {
        std::lock_guard lock(m_mutex);
        m_mpv = mpv;
    }
    const QByteArray file = m_path.toUtf8();
    const char* load[] = {"loadfile", file.constData(), "replace", nullptr};
    mpv_command(mpv, load);
    // Seeks wait for the file's first picture.
    bool loaded = false;
    for (int waited = 0; !loaded && waited < 2000; ++waited) {
        {
            std::lock_guard lock(m_mutex);
            if (m_quit) break;
        }
        if (m_renderReady.exchange(false) &&
            (mpv_render_context_update(render) & MPV_RENDER_UPDATE_FRAME))
            skipPicture(render);
        const mpv_event* e = mpv_wait_event(mpv, 0.01);
        if (e->event_id == MPV_EVENT_PLAYBACK_RESTART) loaded = true;
        if (e->event_id == MPV_EVENT_END_FILE) break;
    }

    m_render = render;
    while (true) {
        int64_t first = -1, last = -1;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_quit || m_first >= 0; });
            if (m_quit) break;
            first = m_first;
            last = m_last;
            m_first = m_last = -1;
        }
        // A span broken off by mpv (a clock that did not agree in time, on a busy machine) is
        // taken up again where it stopped, a few times, unless another span was asked for.
        for (int attempt = 0; loaded && first <= last && attempt < 3; ++attempt) {
            first = fill(first, last);
            std::lock_guard lock(m_mutex);
            if (m_quit || m_first >= 0) break;
        }
    }

    {
        std::lock_guard lock(m_mutex);
        m_mpv = nullptr;
    }
    mpv_render_context_set_update_callback(render, nullptr, nullptr);
    mpv_render_context_free(render);
    mpv_terminate_destroy(mpv);
}

int64_t Prefetcher::fill(int64_t first, int64_t last) {
    mpv_handle* mpv = handle(m_mpv);
    auto* render = static_cast<mpv_render_context*>(m_render);
    uint64_t job;
    {
        std::lock_guard lock(m_mutex);
        job = m_job;
    }
    const auto stale = [&] {
        std::lock_guard lock(m_mutex);
        return m_job != job || m_quit;
    };
    const auto picture = [&]() -> QImage {
        int64_t w = 0, h = 0;
        mpv_get_property(mpv, "dwidth", MPV_FORMAT_INT64, &w);
        mpv_get_property(mpv, "dheight", MPV_FORMAT_INT64, &h);
        if (w <= 0 || h <= 0) return {};
        QImage image(int(w), int(h), QImage::Format_RGB32);
        int size[2] = {image.width(), image.height()};
        const char* format = "bgr0";
        size_t stride = size_t(image.bytesPerLine());
        mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, size},
                                     {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>(format)},
                                     {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                     {MPV_RENDER_PARAM_SW_POINTER, image.bits()},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        if (mpv_render_context_render(render, params) < 0) return {};
        return image;
    };
    // The picture mpv holds, by its clock.
    const auto held = [&]() -> int64_t {
        double t = 0;
        if (mpv_get_property(mpv, "time-pos", MPV_FORMAT_DOUBLE, &t) < 0) return -1;
        const auto it = std::lower_bound(m_times.begin(), m_times.end(), t - 1e-6);
        int64_t i = it - m_times.begin();
        if (i > 0 && (i == int64_t(m_times.size()) || t - m_times[i - 1] < m_times[i] - t)) --i;
        return i;
    };

    const auto skip = [&] { skipPicture(render); };

    const QByteArray at = QByteArray::number(m_times[size_t(first)], 'f', 6);
    const char* seek[] = {"seek", at.constData(), "absolute+exact", nullptr};
    const char* step[] = {"frame-step", nullptr};

    // Sends a command and draws the picture it brings as soon as mpv hands it over: mpv's video
    // output waits until a picture handed over is drawn (or a timeout of its own passes, which
    // made every step take a tenth of a second), and only then moves its clock on. Answers the
    // picture once mpv's clock names picture `index`; null if that does not happen.
    const auto go = [&](const char* const* args, int64_t index) -> QImage {
        // A picture handed over before (the held one drawn again when the last step paused)
        // is marked drawn without converting it; left undrawn, it would hold up the next.
        m_renderReady = false;
        if (mpv_render_context_update(render) & MPV_RENDER_UPDATE_FRAME) skip();
        if (mpv_command(mpv, const_cast<const char**>(args)) < 0) return {};
        QImage image;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (image.isNull() || held() != index) {
            if (stale()) {
                // An exact seek left running would decode on, from the keyframe up to its
                // target (hundreds of milliseconds at 1080p), beside the player's own decoder:
                // a keyframe seek replaces it and decodes one picture.
                if (args == seek) {
                    const char* abort[] = {"seek", at.constData(), "absolute+keyframes", nullptr};
                    mpv_command_async(mpv, 0, abort);
                }
                return {};
            }
            if (std::chrono::steady_clock::now() > deadline) return {};
            if (m_renderReady.exchange(false) &&
                (mpv_render_context_update(render) & MPV_RENDER_UPDATE_FRAME)) {
                // The held picture drawn again (playback state changed) is not the new one: mpv
                // is told it is drawn, and nothing is converted.
                mpv_render_frame_info info{};
                mpv_render_param query{MPV_RENDER_PARAM_NEXT_FRAME_INFO, &info};
                const bool fresh = mpv_render_context_get_info(render, query) >= 0 &&
                                   (info.flags & MPV_RENDER_FRAME_INFO_PRESENT) &&
                                   !(info.flags & MPV_RENDER_FRAME_INFO_REDRAW);
                if (fresh)
                    image = picture();
                else
                    skip();
                continue;
            }
            const mpv_event* e = mpv_wait_event(mpv, 0.002);
            if (e->event_id == MPV_EVENT_END_FILE || e->event_id == MPV_EVENT_SHUTDOWN) return {};
        }
        return image;
    };

    // Each frame step moves exactly one picture on; mpv's clock has to agree, else the span is
    // given up rather than a picture kept under the wrong number.
    for (int64_t i = first; i <= last; ++i) {
        const QImage image = go(i == first ? seek : step, i);
        if (image.isNull()) return i;
        m_deliver(i, image);
    }
    return last + 1;
}

} // namespace zuka
