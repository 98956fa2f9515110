#pragma once
// A main frame as the program starts it, with its settings in a temporary file, scripted prompts,
// a video window whose clock the test sets, and its default templates in a temporary folder.

#include "app/recovery.h"
#include "app/settings.h"
#include "fakeprompts.h"
#include "fakevideowindow.h"
#include "frame/frameform.h"
#include "frame/windows.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <memory>
#include <stdexcept>
#include <string>

namespace zuka::test {

// A window's control (or action, or menu) by its object name, as a user finds it by its place.
// A missing one ends the test with the name it looked for.
template <class T> T* child(const QObject* window, const char* name) {
    T* found = window ? window->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    if (!found)
        throw std::logic_error(std::string("no ") + T::staticMetaObject.className() + " named " +
                               name);
    return found;
}

// An item of the main frame's own menus (File1, Edit1, Windows1, Help1) by its object name; the
// document windows' menus, inside the frame too, may name theirs alike.
inline QAction* frameItem(QObject* frame, const char* name) {
    for (QMenu* menu : frame->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        if (auto* item =
                menu->findChild<QAction*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly))
            return item;
    throw std::logic_error(std::string("no item named ") + name + " in the frame's menus");
}

struct FrameFixture {
    QTemporaryDir dir;
    FakePrompts prompts;
    FakeVideoWindow* video = nullptr;
    std::unique_ptr<TFrameForm> frame;

    explicit FrameFixture(bool show = true) {
        UseSettingsFile(dir.filePath("settings.ini"));
        UseRecoveryFolder(dir.filePath("recovery"));
        start(show);
    }
    ~FrameFixture() {
        frame.reset();
        UseSettingsFile({});
        UseRecoveryFolder({});
    }
    void start(bool show = true) {
        frame = std::make_unique<TFrameForm>([this] { return video = new FakeVideoWindow; });
        HomeDir = dir.path() + u'/';
        if (show) frame->show();
    }
    // Simulates the program's end and a new start on the same settings.
    void restart() {
        frame.reset();
        start();
    }
    QString write(const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }
};

} // namespace zuka::test
