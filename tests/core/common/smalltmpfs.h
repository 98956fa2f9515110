#pragma once
// A small tmpfs for tests of a full disk: mounted over a temporary folder, filled on request,
// unmounted when the object goes. Mounting needs root; without it (or where the kernel refuses)
// mounted() is false and why() tells the reason, for GTEST_SKIP.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

class SmallTmpfs {
public:
    explicit SmallTmpfs(int kibibytes = 64) {
        if (geteuid() != 0) {
            m_why = QStringLiteral("mounting a tmpfs needs root");
            return;
        }
        if (!m_dir.isValid()) {
            m_why = QStringLiteral("no temporary folder");
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(kibibytes) + "k";
        if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0,
                    options.constData()) != 0) {
            m_why = QStringLiteral("mount: ") + QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        m_mounted = true;
    }
    ~SmallTmpfs() {
        if (m_mounted) ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool mounted() const { return m_mounted; }
    QString why() const { return m_why; }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

    // Fills the file system with 4 KiB files (its page size) until it is full, then removes
    // enough of them to leave about `freeBytes` free.
    void fillLeaving(qint64 freeBytes) {
        const QByteArray page(4096, 'f');
        int n = 0;
        while (true) {
            const QByteArray name = QFile::encodeName(filePath(QStringLiteral("fill-%1").arg(n)));
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0) break;
            const ssize_t w = ::write(fd, page.constData(), static_cast<size_t>(page.size()));
            ::close(fd);
            ++n;
            if (w != page.size()) break;
        }
        for (qint64 freed = 0; freed < freeBytes && n > 0; freed += page.size())
            QFile::remove(filePath(QStringLiteral("fill-%1").arg(--n)));
    }

    // Temporary files left behind by a writer (hidden, ending in ".tmp").
    QStringList temporaryFiles() const {
        return QDir(m_dir.path()).entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden);
    }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_why;
};
