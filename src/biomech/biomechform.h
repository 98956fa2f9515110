#pragma once
// TBioMechForm: the data-analysis window. For now it holds a data document's name and its
// modified state and asks before unsaved changes are lost; the channels and plots come later.

#include <QWidget>

class QComboBox;
class QSpinBox;

namespace zuka {

class TBioMechForm : public QWidget {
    Q_OBJECT
public:
    explicit TBioMechForm(QWidget* parent = nullptr);
    ~TBioMechForm() override;

    QString PathName = QStringLiteral("Untitled");
    bool Modified = false;
    quint8 ZoomIndex = 2;
    int AmpIndex = 50;
    QComboBox* ZoomComboBox;
    QSpinBox* AmpUpDown;

    void Open(const QString& FileName);
    void SaveBDFFIle(const QString& FileName);
    void Plot(int CurFrame, int SubFrame);
    bool FormCloseQuery();
    void GetPreference();
    void SavePreference();

protected:
    void closeEvent(QCloseEvent* event) override;
};

} // namespace zuka
