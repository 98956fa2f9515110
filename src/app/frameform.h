#pragma once
// TFrameForm: the main frame. For now it holds the document area and the status line; the menus,
// the child windows and the settings come with the windows that need them.

#include <QMainWindow>

class QLabel;
class QMdiArea;
class QProgressBar;

namespace zuka {

class TFrameForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TFrameForm(QWidget* parent = nullptr);
    ~TFrameForm() override;

    QMdiArea* mdiArea() const { return m_mdi; }
    QLabel* StatusLabel1 = nullptr;
    QLabel* StatusLabel2 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

private:
    QMdiArea* m_mdi = nullptr;
};

} // namespace zuka
