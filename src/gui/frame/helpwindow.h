#pragma once
// The user guide (HTML pages in the docs folder) in a window of its own.

#include <QWidget>

class QTextBrowser;

namespace zuka {

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);
    // Shows the contents page; false when the guide is not installed.
    bool showContents();

    // The folder holding index.html, or empty.
    static QString guideFolder();

private:
    QTextBrowser* m_browser;
};

} // namespace zuka
