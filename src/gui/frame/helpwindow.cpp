/*
 * Builds the window that displays the guide's HTML pages and finds the folder they are in. The
 * constructor only lays out the browser and its two buttons and loads no page; showContents does
 * that, asking guideFolder for the location again at each call, also when the Contents button
 * calls it.
 */
#include "frame/helpwindow.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace zuka {

// A window of the main frame's, as the video window is: shown last, it is above the video window.
HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("Zukascope Task Analysis Help"));
    auto* v = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* back = new QPushButton(QStringLiteral("Back"));
    auto* contents = new QPushButton(QStringLiteral("Contents"));
    bar->addWidget(back);
    bar->addWidget(contents);
    bar->addStretch();
    v->addLayout(bar);
    m_browser = new QTextBrowser;
    m_browser->setObjectName(QStringLiteral("Browser"));
    m_browser->setOpenExternalLinks(true);
    v->addWidget(m_browser);
    connect(back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(contents, &QPushButton::clicked, this, [this] { showContents(); });
    resize(760, 620);
}

QString HelpWindow::guideFolder() {
    const QString app = QCoreApplication::applicationDirPath();
    // Installed beside the program, or in the source tree of a build.
    const QStringList candidates = {app + QStringLiteral("/../share/doc/zukascope"),
                                    app + QStringLiteral("/../share/zukascope/docs"),
                                    app + QStringLiteral("/docs"),
#ifdef ZUKA_SOURCE_DOCS
                                    QStringLiteral(ZUKA_SOURCE_DOCS)
#endif
    };
    // The first folder that holds an index.html wins, so the order of the list matters: a program
    // in /opt/z/bin tries /opt/z/share/doc/zukascope before /opt/z/bin/docs.
    for (const QString& c : candidates)
        if (QFileInfo::exists(c + QStringLiteral("/index.html"))) return QDir(c).absolutePath();
    return {};
}

bool HelpWindow::showContents() {
    const QString folder = guideFolder();
    // Leaves before the browser is touched, so a page already shown stays; the Contents button
    // ignores the result.
    if (folder.isEmpty()) return false;
    m_browser->setSearchPaths({folder});
    m_browser->setSource(QUrl::fromLocalFile(folder + QStringLiteral("/index.html")));
    return true;
}

} // namespace zuka
