#pragma once
// zukatool as users run it: the real program (ZUKATOOL_PATH, set by the test target) in a process
// of its own, with the numeric locale given, its exit code and both output streams.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

namespace zuka::test {

struct ToolRun {
    int code = -1; // -1 when the program crashed or did not end in time
    QByteArray out, err;
};

inline ToolRun RunZukatool(const QStringList& args,
                           const QString& numericLocale = QStringLiteral("C"),
                           int timeoutMs = 120000) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("LC_ALL");
    env.remove("LANG");
    env.insert("LC_NUMERIC", numericLocale);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(ZUKATOOL_PATH), args);
    p.waitForFinished(timeoutMs);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

} // namespace zuka::test
