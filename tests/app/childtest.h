#pragma once
// The kill tests run part of themselves in a child process: this test program started again with
// one test selected and an environment variable naming the folder it works in.

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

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

} // namespace zuka::test
