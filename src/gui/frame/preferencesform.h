#pragma once
// Edit > Preferences...: the settings a user would otherwise edit in the settings file, applied
// at once and kept in the settings store.

#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;
class QSpinBox;

namespace zuka {

struct Preferences {
    int autosaveSeconds = 60; // 0: no autosave ("MainFrame", "AutosaveInterval")
    int pictureMemoryMB = -1; // -1: the player's own choice ("VideoPlayer", "PictureMemoryMB")
    int frameStep = 15;       // frames of a big step ("DVFrame", "FrameStep")
    QString frameRate = "30"; // pictures per second without a video ("MainFrame", "FrameRate")
    bool annotations = false; // the annotation panel shows ("EventFrame", "AnnotationPanelVisible")
};

// The default time base, in the store for the time base to read: group "MainFrame", value
// "FrameRate", text such as "29.97".

Preferences ReadPreferences();
// Throws FileError when the settings store cannot be written.
void WritePreferences(const Preferences& p);

class TPreferencesForm : public QDialog {
    Q_OBJECT
public:
    explicit TPreferencesForm(const Preferences& p, QWidget* parent = nullptr);
    // The values shown; the frame rate as typed.
    Preferences values() const;

    void accept() override;

private:
    QSpinBox* AutosaveEdit;
    QSpinBox* PictureMemoryEdit;
    QSpinBox* FrameStepEdit;
    QLineEdit* FrameRateEdit;
    QCheckBox* AnnotationsCheck;
};

} // namespace zuka
