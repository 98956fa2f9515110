#pragma once
// The kill tests run part of themselves in a child process: this test program started again with
// one test selected and an environment variable naming the folder it works in.

#include "app/recovery.h"
#include "app/settings.h"
#include "fakeprompts.h"
#include "fakevideowindow.h"
#include "frame/frameform.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <memory>

namespace zuka::test {

// Starts the tests matching `filter` (a --gtest_filter pattern) in `child`, offscreen, with
// `variable` set to `folder`; their error output goes to ours.
inline void StartChildTest(QProcess& child, const char* variable, const QString& folder,
                           const QString& filter) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(variable), folder);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The windows move the current folder to where files were opened, and a test's folder may be
    // gone by now: the child starts from one that stays.
    child.setWorkingDirectory(QDir::tempPath());
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + filter});
}

// The program as a child test runs it: settings and recovery copies in `folder`, scripted prompts,
// a video window whose clock the test sets, and `folder`/study.mdf3 open.
struct ChildFrame {
    FakePrompts prompts;
    FakeVideoWindow* video = new FakeVideoWindow;
    std::unique_ptr<TFrameForm> frame;

    explicit ChildFrame(const QString& folder) {
        UseSettingsFile(folder + QStringLiteral("/settings.ini"));
        UseRecoveryFolder(folder + QStringLiteral("/recovery"));
        frame = std::make_unique<TFrameForm>([v = video] { return v; });
        frame->show();
        frame->OpenFile(folder + QStringLiteral("/study.mdf3"));
    }
};

} // namespace zuka::test
