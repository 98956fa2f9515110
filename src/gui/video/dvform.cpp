/*
 * Plays a video in a window of its own and keeps its read-outs, buttons and track bar in step with
 * the player. Commands from buttons, keys, wheel and track bar only instruct the player; what the
 * window shows follows from the player's frame and state reports. Opening a file also sets the
 * program's time base from the video's rate, and a failed open brings the earlier video back.
 * Loading through the button then opens the task document lying beside the video, or a new one.
 * After most mouse actions the keyboard goes back to the main frame, whose documents hand keys on
 * to FormKeyDown.
 */
#include "video/dvform.h"

#include "app/documentvideo.h"
#include "app/settings.h"
#include "app/timebasestore.h"
#include "common/numtext.h"
#include "frame/documentwindow.h"
#include "frame/presswatch.h"
#include "frame/prompts.h"
#include "picturecache.h"
#include "video/videoview.h"
#include "videograbber.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <cmath>

namespace zuka {

namespace {

// applyPlayerSettings spells this group out in its key "DVFrame/FrameStep", so the two have to
// change together.
const QString kGroup = QStringLiteral("DVFrame");
constexpr int kMinWidth = 330, kMinHeight = 420; // pixels

QLabel* readout(const QString& text, Qt::Alignment align) {
    auto* l = new QLabel(text);
    l->setAlignment(align | Qt::AlignVCenter);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(23);
    f.setBold(true);
    l->setFont(f);
    // A label normally leaves its background unpainted; without this the black Window colour set
    // below would not show.
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, Qt::black);
    p.setColor(QPalette::WindowText, Qt::yellow);
    l->setPalette(p);
    return l;
}

// Calls `f` after the mouse has let go of a widget.
class ReleaseWatch : public QObject {
public:
    // The parent is the watched widget itself, so the filter lives exactly as long as what it
    // watches.
    ReleaseWatch(QObject* parent, std::function<void()> f) : QObject(parent), m_f(std::move(f)) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        // Queued, so that the widget has finished with the release first.
        if (e->type() == QEvent::MouseButtonRelease)
            QMetaObject::invokeMethod(o, m_f, Qt::QueuedConnection);
        // The release is only observed. Returning true would swallow it and leave the slider
        // believing it is still held down.
        return false;
    }

private:
    std::function<void()> m_f;
};

} // namespace

// Builds the window from top to bottom and connects it last. The player comes first, because the
// settings and the video view need it. The title bar offers minimize and maximize but no close
// button.
TDVForm::TDVForm(PlayerFactory makePlayer, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint) {
    setWindowTitle(QStringLiteral("Digital Video Window"));
    setMinimumSize(kMinWidth, kMinHeight);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(2, 2, 2, 2);
    v->setSpacing(2);

    // A caller may supply its own player through the factory; without one the standard grabber is
    // used. From here on the window works with either in the same way.
    VideoGrabber1 = makePlayer ? makePlayer(this) : new TVideoGrabber(this);
    VideoGrabber1->setAutoStartPlayer(false);
    VideoGrabber1->setPlayerSpeedRatio(1.0);
    applyPlayerSettings();
    v->addWidget(new TVideoView(VideoGrabber1), 1);

    auto* readouts = new QHBoxLayout;
    VideoPositionLabel = readout(QStringLiteral("00:00:00.00"), Qt::AlignRight);
    VideoModeLabel = readout(QStringLiteral("STOPPED"), Qt::AlignLeft);
    VideoPositionLabel->setObjectName(QStringLiteral("VideoPositionLabel"));
    VideoModeLabel->setObjectName(QStringLiteral("VideoModeLabel"));
    readouts->addWidget(VideoPositionLabel, 1);
    readouts->addWidget(VideoModeLabel, 1);
    v->addLayout(readouts);

    auto* buttons = new QHBoxLayout;
    m_buttons = new QButtonGroup(this);
    // One button at a time is down, so checking the button of the new state releases the one
    // before it.
    m_buttons->setExclusive(true);
    const auto button = [&](const char* name, const QString& text, const QString& hint) {
        auto* b = new QToolButton;
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setToolTip(hint);
        b->setCheckable(true);
        b->setMinimumWidth(36);
        m_buttons->addButton(b);
        buttons->addWidget(b);
        return b;
    };
    REWControlBtn = button("REWControlBtn", QStringLiteral("<<"), QStringLiteral("Rewind"));
    FrameBackControlBtn =
        button("FrameBackControlBtn", QStringLiteral("|<"), QStringLiteral("Frame Backward"));
    PlayControlBtn = button("PlayControlBtn", QStringLiteral(">"), QStringLiteral("Play"));
    FrameForwardControlBtn =
        button("FrameForwardControlBtn", QStringLiteral(">|"), QStringLiteral("Frame Forward"));
    FFControlBtn = button("FFControlBtn", QStringLiteral(">>"), QStringLiteral("Fast Forward"));
    PauseControlBtn = button("PauseControlBtn", QStringLiteral("||"), QStringLiteral("Pause"));
    StopControlBtn = button("StopControlBtn", QStringLiteral("[]"), QStringLiteral("Stop"));
    // Matches the "STOPPED" read-out until the player reports its first state.
    StopControlBtn->setChecked(true);
    v->addLayout(buttons);

    VideoTrackBar = new QSlider(Qt::Horizontal);
    VideoTrackBar->setObjectName(QStringLiteral("VideoTrackBar"));
    VideoTrackBar->setToolTip(QStringLiteral("Shuttle Video"));
    // Frames count from 1. The range holds that single frame until loadVideo sets it to the length
    // of a file.
    VideoTrackBar->setRange(1, 1);
    v->addWidget(VideoTrackBar);

    auto* bottom = new QHBoxLayout;
    VolumeLabel = new QLabel(QStringLiteral("Vol"));
    VolumeLabel->setObjectName(QStringLiteral("VolumeLabel"));
    bottom->addWidget(VolumeLabel);
    VolumeTrackBar = new QSlider(Qt::Horizontal);
    VolumeTrackBar->setObjectName(QStringLiteral("VolumeTrackBar"));
    VolumeTrackBar->setToolTip(QStringLiteral("Audio Volume"));
    VolumeTrackBar->setRange(0, 65535);
    // Set before valueChanged is connected, so the player hears nothing of this starting value.
    // When a file with sound is loaded, the slider takes the player's own volume instead.
    VolumeTrackBar->setValue(200);
    bottom->addWidget(VolumeTrackBar, 1);
    LoadTapeBtn = new QPushButton(QStringLiteral("Load DV File"));
    FrameButton = new QPushButton(QStringLiteral("Frame"));
    LoadTapeBtn->setObjectName(QStringLiteral("LoadTapeBtn"));
    FrameButton->setObjectName(QStringLiteral("FrameButton"));
    FrameButton->setEnabled(false);
    bottom->addWidget(LoadTapeBtn);
    bottom->addWidget(FrameButton);
    v->addLayout(bottom);

    // The player reports on the GUI thread (its decoders hand their pictures over by queued
    // calls).
    connect(VideoGrabber1, &IVideoPlayer::OnFrameProgress2, this,
            [this](const TFrameInfo& info) { VideoGrabber1FrameProgress2(info); });
    connect(VideoGrabber1, &IVideoPlayer::OnPlayerStateChanged, this,
            [this](TPlayerState o, TPlayerState n) { VideoGrabber1PlayerStateChanged(o, n); });
    // A file opened on an estimate of its picture times has its true rate once they are counted.
    connect(VideoGrabber1, &IVideoPlayer::OnIndexReady, this, [this] {
        // The count may finish when no video is open any more; the time base is then left alone.
        if (VideoOpened) followVideoRate();
    });

    // Wraps a command for a button: it runs guarded, and afterwards the main frame gets the
    // keyboard back, so that the keys go on working after a click.
    const auto thenFocus = [this](auto f) {
        return [this, f] {
            RunGuarded(this, [this, f] { f(this); });
            focusFrame();
        };
    };
    connect(PlayControlBtn, &QToolButton::clicked, this,
            thenFocus([](TDVForm* w) { w->VideoPlayCmd(); }));
    connect(StopControlBtn, &QToolButton::clicked, this,
            thenFocus([](TDVForm* w) { w->VideoStopCmd(); }));
    connect(PauseControlBtn, &QToolButton::clicked, this,
            thenFocus([](TDVForm* w) { w->VideoPauseCmd(); }));
    connect(FFControlBtn, &QToolButton::clicked, this,
            thenFocus([](TDVForm* w) { w->VideoFastForwardCmd(); }));
    connect(REWControlBtn, &QToolButton::clicked, this,
            thenFocus([](TDVForm* w) { w->VideoRewindCmd(); }));
    connect(LoadTapeBtn, &QPushButton::clicked, this,
            thenFocus([](TDVForm* w) { w->LoadTapeBtnClick(); }));
    connect(FrameButton, &QPushButton::clicked, this,
            thenFocus([](TDVForm* w) { w->FrameButtonClick(); }));
    // The frame buttons act on the press: the right button asks for the step of Page Up/Down.
    for (QToolButton* b : {FrameBackControlBtn, FrameForwardControlBtn}) {
        // Each button's direction is worked out now and captured by value, since `b` changes with
        // the next pass of the loop.
        const bool forward = b == FrameForwardControlBtn;
        b->installEventFilter(new PressWatch(
            b,
            [this, forward](QMouseEvent* e) {
                frameButtonPressed(e, forward);
                return true;
            },
            true));
    }
    VideoPositionLabel->installEventFilter(
        new PressWatch(VideoPositionLabel, [this](QMouseEvent* e) {
            // A right press switches the read-out between time and frame number. A press with any
            // button refreshes it.
            if (e->button() == Qt::RightButton) TimeDisplay = !TimeDisplay;
            UpdateCurrentVideoFrameMode();
            focusFrame();
            return true;
        }));
    connect(VolumeTrackBar, &QSlider::valueChanged, this,
            [this](int v) { VideoGrabber1->setSpeakerVolume(v); });
    // The track bar follows playback and seeks when the user drags it or clicks beside its handle
    // (the position is already the new one when the action is reported).
    connect(VideoTrackBar, &QSlider::actionTriggered, this, [this](int) {
        RunGuarded(this, [this] { VideoSearch(VideoTrackBar->sliderPosition()); });
    });
    // Keys belong to the documents, which hand them on to FormKeyDown: a track bar takes no focus,
    // and once the mouse lets go of it the main frame has the keyboard again.
    for (QSlider* bar : {VideoTrackBar, VolumeTrackBar}) {
        bar->setFocusPolicy(Qt::NoFocus);
        bar->installEventFilter(new ReleaseWatch(bar, [this] { focusFrame(); }));
    }
    resize(kMinWidth, kMinHeight);
}

TDVForm::~TDVForm() {
    // The player is closed while the labels and buttons still exist, because its reports during
    // the close may still reach the handlers that write to them.
    VideoGrabber1->ClosePlayer();
    VideoGrabber1->Stop();
    // Cleared only if it still points here, so that a window registered since then is not lost.
    if (DVForm == this) DVForm = nullptr;
}

void TDVForm::focusFrame() {
    // Does nothing when there is no main frame, so the video window also works alone.
    if (FrameForm) FrameForm->widget()->activateWindow();
}

// ---- commands

void TDVForm::VideoPlayCmd() {
    // Neither this nor the other player commands touch the buttons or the mode text. These change
    // when the player reports its new state, so they show what the player does rather than what
    // was asked of it.
    VideoGrabber1->RunPlayer();
}
void TDVForm::VideoStopCmd() {
    VideoGrabber1->StopPlayer();
}
void TDVForm::VideoPauseCmd() {
    VideoGrabber1->PausePlayer();
}
void TDVForm::VideoRewindCmd() {
    VideoGrabber1->RewindPlayer();
}
void TDVForm::VideoFastForwardCmd() {
    VideoGrabber1->FastForwardPlayer();
}
bool TDVForm::isPlaying() const {
    // True for normal playback only. During fast forward or rewind it is false, so Left and Right
    // then step single frames instead of changing the speed.
    return VideoGrabber1->PlayerState() == ps_Playing;
}

int TDVForm::stepOrigin() const {
    // While a seek is on its way the picture on screen (and CurrentVideoFrameInt with it) still
    // shows where the video was: each of ten quick presses must count from the one before.
    if (VideoGrabber1->PlayerState() != ps_Closed && VideoGrabber1->PlayerFrameCount() > 0)
        return static_cast<int>(VideoGrabber1->PlayerFramePosition());
    // With a closed or empty player the last known frame serves, which is 0 after VideoClose.
    return CurrentVideoFrameIntValue;
}

void TDVForm::VideoFrameForward() {
    // Widened before the addition so that the largest int cannot overflow. The range is left to
    // the player here, while VideoSearch clamps for itself.
    VideoGrabber1->setPlayerFramePosition(int64_t(stepOrigin()) + 1);
}

void TDVForm::VideoFrameBackward() {
    VideoGrabber1->setPlayerFramePosition(int64_t(stepOrigin()) - 1);
}

void TDVForm::VideoSearch(int frame) {
    // At least 1, because a player without pictures reports 0 and std::clamp needs its lower bound
    // not to exceed the upper one. In a video of 500 frames, 0 becomes 1 and 900 becomes 500.
    const long long last = std::max<long long>(1, VideoGrabber1->PlayerFrameCount());
    VideoGrabber1->setPlayerFramePosition(std::clamp<long long>(frame, 1, last));
}

void TDVForm::OpenPlayerAtFramePositions(int start, int stop) {
    VideoGrabber1->OpenPlayerAtFramePositions(start, stop, true, false);
}

void TDVForm::UpdateCurrentVideoFrameMode() {
    // The player's own position is the picture on screen (or the one a seek is bringing), fresher
    // than the last frame report still waiting in the queue.
    if (VideoOpened && VideoGrabber1->PlayerState() != ps_Closed &&
        VideoGrabber1->PlayerFrameCount() > 0) {
        const auto frame = static_cast<int>(VideoGrabber1->PlayerFramePosition());
        // The text is formatted again only when the frame differs from the one already held.
        if (frame != CurrentVideoFrameIntValue) {
            CurrentVideoFrameIntValue = frame;
            CurrentVideoFrameText = FrameText(frame);
        }
    }
    VideoModeLabel->setText(CurrentVideoMode);
    showPosition();
}

void TDVForm::showPosition() {
    VideoPositionLabel->setText(TimeDisplay ? CurrentVideoFrameSMPTE : CurrentVideoFrameText);
}

// ---- player events

void TDVForm::VideoGrabber1FrameProgress2(const TFrameInfo& info) {
    // Reports from any other state leave the number and both texts alone; the label is still
    // redrawn from them.
    if (info.CurrentState == cs_Playback) {
        CurrentVideoFrameIntValue = static_cast<int>(info.FrameNumber);
        CurrentVideoFrameText = FrameText(info.FrameNumber);
        // Two digits each, padded with zeros: 1 h 2 min 3 s and 4 hundredths read 01:02:03.04.
        CurrentVideoFrameSMPTE =
            QString::asprintf("%.2d:%.2d:%.2d.%.2d", info.FrameTime_Hour, info.FrameTime_Min,
                              info.FrameTime_Sec, info.FrameTime_Hs);
        // While the user holds the handle it must not be pulled back to the playing position. The
        // blocker keeps this move, which comes from the player, from being announced as a change
        // of value.
        if (!VideoTrackBar->isSliderDown()) {
            const QSignalBlocker block(VideoTrackBar);
            VideoTrackBar->setValue(static_cast<int>(info.FrameNumber));
        }
    }
    showPosition();
}

void TDVForm::VideoGrabber1PlayerStateChanged(TPlayerState, TPlayerState newState) {
    // States without a button of their own, closed among them, leave the pressed button and the
    // mode text as they are.
    QToolButton* down = nullptr;
    switch (newState) {
    case ps_Stopped:
        down = StopControlBtn;
        CurrentVideoMode = QStringLiteral("STOPPED");
        break;
    case ps_Paused:
        down = PauseControlBtn;
        CurrentVideoMode = QStringLiteral("PAUSED");
        break;
    case ps_Playing:
        down = PlayControlBtn;
        CurrentVideoMode = QStringLiteral("PLAYING");
        break;
    case ps_FastForwarding:
        down = FFControlBtn;
        CurrentVideoMode = QStringLiteral("FF");
        break;
    case ps_FastRewinding:
        down = REWControlBtn;
        CurrentVideoMode = QStringLiteral("REW");
        break;
    default:
        break;
    }
    // setChecked does not emit `clicked`, so showing the state does not send the command to the
    // player a second time.
    if (down) down->setChecked(true);
    VideoModeLabel->setText(CurrentVideoMode);
}

// ---- files

QString TDVForm::VideoFilters() {
    // The player reads whatever FFmpeg reads; these are the containers video cameras and phones
    // write. The dialog starts on the first filter.
    QStringList all;
    // Each container is listed in lower and upper case, since file patterns can be case-sensitive:
    // mp4 gives *.mp4 and *.MP4. A mixed spelling such as Mp4 has no pattern of its own.
    for (const char* ext : {"avi", "mpeg", "mpg", "wmv", "asf", "dv", "mp4", "m4v", "mov", "mkv",
                            "webm", "mts", "m2ts", "ts", "vob", "3gp", "flv", "ogv"})
        all << QStringLiteral("*.") + QLatin1String(ext)
            << QStringLiteral("*.") + QString::fromLatin1(ext).toUpper();
    return QStringLiteral("All Digital Video Files (%1);;").arg(all.join(u' ')) +
           QStringLiteral("Audio/Video File (*.avi *.AVI);;"
                          "MPEG Video (*.mpeg *.mpg *.MPEG *.MPG);;"
                          "Windows Media Video (*.wmv *.WMV);;"
                          "Modern Video Files (*.mp4 *.mov *.m4v *.mkv *.MP4 *.MOV *.M4V *.MKV)");
}

bool TDVForm::OpenVideoFile(const QString& VideoFileName) {
    // What was on show comes back when the new one cannot be played.
    const QString before = VideoOpened ? Filename : QString();
    const int beforeFrame = CurrentVideoFrameIntValue;
    if (loadVideo(VideoFileName)) return true;
    // The reason is fetched at once: closing the player and reloading the earlier video could
    // replace it.
    const QString why = VideoGrabber1->LastError();
    VideoClose();
    // The window is first put into its state without a video. If the earlier one loads again,
    // loadVideo restores the title, the Frame button and, where there is sound, the volume
    // controls.
    setWindowTitle(QStringLiteral("Digital Video Window"));
    FrameButton->setEnabled(false);
    VolumeTrackBar->hide();
    VolumeLabel->hide();
    Filename.clear();
    // The earlier video returns to the frame it was on. The message comes after this, so the old
    // picture is already back behind it.
    if (!before.isEmpty() && loadVideo(before) && beforeFrame > 0) VideoSearch(beforeFrame);
    prompt().message(this, QStringLiteral("The video %1 could not be played.%2")
                               .arg(QFileInfo(VideoFileName).fileName(),
                                    why.isEmpty() ? QString() : u' ' + why));
    return false;
}

// Opens the player on the file and sets the window up for it; false, with nothing changed but the
// player, when it cannot be played.
// Every frame-to-time conversion of the program follows the video's own rate, as the player read
// it from the file.
void TDVForm::followVideoRate() {
    const double fps = VideoGrabber1->NominalFrameRate();
    // A rate that cannot be used is recorded as not coming from the video, and the current time
    // base keeps its value.
    SetTimeBaseFromVideo(TimeBase::valid(fps));
    if (TimeBase::valid(fps)) SetCurrentTimeBase(TimeBase(fps));
}

bool TDVForm::loadVideo(const QString& VideoFileName) {
    VideoGrabber1->setPlayerFileName(VideoFileName);
    VideoGrabber1->setAutoStartPlayer(false);
    // Upper-cased so that mpg, Mpg and MPG are treated alike. The codec is set on every load, so
    // one forced for an earlier file does not carry over to the next.
    const QString ext = QFileInfo(VideoFileName).suffix().toUpper();
    VideoGrabber1->setPlayerForcedCodec(
        ext == u"MPEG" || ext == u"MPG" ? QStringLiteral("CyberLink") : QString());
    // The window's own fields, the title and the time base change only below this line.
    // OpenVideoFile relies on that when an open fails.
    if (!VideoGrabber1->OpenPlayer()) return false;
    followVideoRate();
    if (VideoGrabber1->IsPlayerAudioStreamAvailable() == ts_True) {
        VideoGrabber1->setSpeakerControl(true);
        VolumeTrackBar->show();
        VolumeLabel->show();
        // The slider takes over the player's volume here. Without the blocker the change would be
        // sent straight back to the player as if the user had moved it.
        const QSignalBlocker block(VolumeTrackBar);
        VolumeTrackBar->setValue(VideoGrabber1->SpeakerVolume());
    } else {
        VolumeTrackBar->hide();
        VolumeLabel->hide(); // no sound: no volume
        VideoGrabber1->setSpeakerControl(false);
    }
    // An unknown or zero length still gives the valid range 1 to 1.
    VideoTrackBar->setRange(
        1, static_cast<int>(std::max<int64_t>(1, VideoGrabber1->PlayerFrameCount())));
    Filename = VideoFileName;
    setWindowTitle(QStringLiteral("Digital Video Window - ") + QFileInfo(VideoFileName).fileName());
    VideoOpened = true;
    FrameButton->setEnabled(true);
    return true;
}

void TDVForm::VideoClose() {
    VideoGrabber1->setPlayerFileName(QString());
    VideoGrabber1->ClosePlayer();
    // No picture, no frame: the read-outs (and the task window, which reads them) say so.
    VideoOpened = false;
    CurrentVideoFrameIntValue = 0;
    CurrentVideoFrameText = QStringLiteral("00000000");
    CurrentVideoFrameSMPTE = QStringLiteral("00:00:00.00");
    showPosition();
}

QString TDVForm::DocumentBeside(const QString& video) {
    const QFileInfo fi(video);
    const QDir dir = fi.dir();
    // Only the last extension is dropped: for trial.2.mp4 the search is for trial.2.mdf3 and then
    // trial.2.mdf.
    const QString base = fi.completeBaseName();
    // The order is a preference, and it outweighs an exact match of case: beside clip.avi,
    // CLIP.MDF3 is chosen before clip.mdf.
    for (const QString& ext : {QStringLiteral("mdf3"), QStringLiteral("mdf")}) {
        const QString exact = dir.filePath(base + u'.' + ext);
        if (QFileInfo::exists(exact)) return exact;
        // Save As writes upper-case extensions, and letter case matters in file names here.
        for (const QString& name : dir.entryList(QDir::Files))
            if (name.compare(base + u'.' + ext, Qt::CaseInsensitive) == 0)
                return dir.filePath(name);
    }
    return {};
}

void TDVForm::LoadTapeBtnClick() {
    // Where the open document lies, else where the last video came from.
    const QString document = FrameForm ? FrameForm->TaskAnalysis().pathName : QString();
    // A document's path counts only if the file is really there; an unsaved document falls back to
    // the remembered folder.
    const QString folder = !document.isEmpty() && QFileInfo(document).isFile()
                               ? QFileInfo(document).absolutePath()
                               : ReadLastVideoDir();
    const QString name =
        prompt().openFileName(this, QStringLiteral("Load DV File"), folder, VideoFilters());
    if (name.isEmpty()) return;
    // Remembered before the open is tried, so the next dialog starts in this folder even if the
    // video cannot be played.
    WriteLastVideoDir(QFileInfo(name).absolutePath());
    if (!OpenVideoFile(name)) return; // the video and document on show stay
    VideoGrabber1->setPlayerTimePosition(0);
    if (FrameForm) {
        const QString doc = DocumentBeside(name);
        if (!doc.isEmpty()) {
            // Has to come before OpenFile, which may look up the video belonging to the document
            // and would otherwise load a different one over this one.
            RememberDocumentVideo(doc, name); // chosen for it: opening it keeps this one
            FrameForm->OpenFile(doc);
        } else {
            // No document lies beside the video, so coding starts in a new, unnamed one.
            FrameForm->NewEventForm(QString());
        }
    }
    UpdateCurrentVideoFrameMode();
}

void TDVForm::FrameButtonClick() {
    const QImage picture = VideoGrabber1->GetLastFrameAsTBitmap();
    // Without a picture neither the clipboard nor the measurement window is touched, so an earlier
    // clipboard content survives.
    if (picture.isNull()) return;
    QApplication::clipboard()->setImage(picture);
    // The picture's frame number and the video's name go along with the request, so the
    // measurement can be tied to its place in the video.
    if (FrameForm)
        FrameForm->OpenMeasurementWindow(static_cast<int>(VideoGrabber1->PlayerFramePosition()),
                                         Filename);
}

void TDVForm::frameButtonPressed(QMouseEvent* event, bool forward) {
    RunGuarded(this, [&] {
        if (event->button() == Qt::RightButton) {
            // The box opens with the current step, and FrameStep is replaced only if the box is
            // accepted. The step applies to Page Up and Page Down; the left button moves a single
            // frame.
            QString value = QString::number(FrameStep);
            if (prompt().inputBox(this, QStringLiteral("Frame Step Interval"),
                                  QStringLiteral("Enter Frame Step Value (in Integer)"), value))
                FrameStep = StrToInt(value);
        } else if (forward) {
            VideoFrameForward();
        } else {
            VideoFrameBackward();
        }
    });
    focusFrame();
}

// ---- keys and wheel

void TDVForm::FormKeyDown(QKeyEvent* event) {
    // Other flags, such as the one for the numeric keypad, are masked out. Otherwise Page Down on
    // the keypad would match none of the exact comparisons below.
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool playing = isPlaying();
    switch (event->key()) {
    case Qt::Key_Space:
        VideoStopCmd();
        break;
    case Qt::Key_Up:
        VideoPlayCmd();
        break;
    case Qt::Key_Down:
        VideoPauseCmd();
        break;
    case Qt::Key_Home:
        VideoRewindCmd();
        break;
    case Qt::Key_End:
        VideoFastForwardCmd();
        break;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const bool right = event->key() == Qt::Key_Right;
        if (playing) {
            // Tenths, kept exact: 0.15 - 0.1 is 0.05, which the floor raises to 0.1.
            const double ratio = VideoGrabber1->PlayerSpeedRatio() + (right ? 0.1 : -0.1);
            // Rounding to thousandths removes the error of binary fractions: 1.1 + 0.1 gives
            // 1.2000000000000002, which becomes 1.2. The speed stays between 0.1 and 5.
            VideoGrabber1->setPlayerSpeedRatio(
                std::clamp(std::round(ratio * 1000) / 1000, 0.1, 5.0));
        } else if (right) {
            VideoFrameForward();
        } else {
            VideoFrameBackward();
        }
        break;
    }
    case Qt::Key_PageDown:
    case Qt::Key_PageUp: {
        // 0 marks a combination without a meaning, such as Alt alone: the key is still accepted,
        // but the video does not move.
        int m = 0;
        if (mods == Qt::NoModifier)
            m = 1;
        else if (mods == Qt::ShiftModifier)
            m = 5;
        else if (mods == Qt::ControlModifier)
            m = 10;
        else if (mods == (Qt::ShiftModifier | Qt::ControlModifier))
            m = 20;
        else if (mods == (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
            m = 30;
        if (m > 0) {
            // Computed in long long because the step is typed by the user and is multiplied by up
            // to 30. With a step of 15, Ctrl gives 10 x 15 = 150 frames.
            const long long step = static_cast<long long>(m) * FrameStep;
            const long long target =
                stepOrigin() + (event->key() == Qt::Key_PageDown ? step : -step);
            // Limited to int before the cast; VideoSearch then brings it into the video. Page Up
            // by 150 from frame 100 gives -50 and ends at frame 1.
            VideoSearch(static_cast<int>(std::clamp<long long>(target, INT_MIN, INT_MAX)));
        }
        break;
    }
    default:
        break;
    }
    event->accept(); // every key that reaches the video window ends here
}

void TDVForm::keyPressEvent(QKeyEvent* event) {
    RunGuarded(this, [&] { FormKeyDown(event); });
}

void TDVForm::FormMouseWheel(QWheelEvent* event) {
    // Just the sign counts: each event moves one frame however far the wheel turned, and a purely
    // sideways movement moves none.
    const int delta = event->angleDelta().y();
    if (delta < 0)
        VideoFrameForward();
    else if (delta > 0)
        VideoFrameBackward();
    event->accept();
}

void TDVForm::wheelEvent(QWheelEvent* event) {
    FormMouseWheel(event);
}

// ---- placement

void TDVForm::GetPreference() {
    const QList<QRect> screens = ScreenWorkAreas();
    // Without a stored group this counts as a first start. The window is placed only if a screen
    // is known, but the step is set in either case.
    if (!GroupExists(kGroup)) {
        // A first start: beside the main frame, the two filling the screen; steps of 15 frames.
        if (!screens.isEmpty())
            SetOuterBounds(this, FirstRunLayout(screens.first(), kVideoMinOuterWidth).video);
        FrameStep = 15;
        return;
    }
    auto s = OpenSettings();
    s->beginGroup(kGroup);
    QRect outer = OuterBounds(this);
    const auto top = ReadPixels(*s, QStringLiteral("Top"));
    const auto left = ReadPixels(*s, QStringLiteral("Left"));
    const auto height = ReadPixels(*s, QStringLiteral("Height"));
    const auto width = ReadPixels(*s, QStringLiteral("Width"));
    // Position and size are each taken only as a complete pair; with half of one missing, the
    // window keeps its present value for it.
    if (top && left) outer.moveTo(*left, *top);
    if (height && width) outer.setSize(QSize(*width, *height));
    // The stored place may lie on a screen that is no longer connected, so it is fitted to the
    // present ones before use.
    SetOuterBounds(this, FitOnScreens(outer, screens));
    applyPlayerSettings();
}

void TDVForm::SavePreference() {
    auto s = OpenSettings();
    s->beginGroup(kGroup);
    WriteBounds(*s, OuterBounds(this));
    // Written inside the group, which makes it the key that applyPlayerSettings reads back.
    s->setValue(QStringLiteral("FrameStep"), FrameStep);
}

// The one place the player's settings take effect: at start-up and whenever Preferences changes
// them. Nothing stored ("Automatic") means the default share of the machine's memory, at once.
void TDVForm::applyPlayerSettings() {
    auto s = OpenSettings();
    // Without a stored step the present one stays, so the value GetPreference sets on a first
    // start holds until SavePreference writes it.
    if (const auto step = ReadInt(*s, QStringLiteral("DVFrame/FrameStep"))) FrameStep = *step;
    VideoGrabber1->setPictureMemory(ReadPictureMemory().value_or(PictureCache::defaultBudget()));
}

} // namespace zuka
