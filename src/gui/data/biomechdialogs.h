#pragma once
// The data window's dialogs: channel scaling, video/data re-synchronisation, and the choices of
// the two batch exports.

#include <QDialog>
#include <QStringList>
#include <vector>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QScrollArea;

namespace zuka {

class TBiomechData;
class TBKEvent;

// Name, slope, intercept and unit of every channel, one group per channel in a scroll box.
class TSetEquationForm : public QDialog {
    Q_OBJECT
public:
    struct TChannelRec {
        QGroupBox* GB;
        QLineEdit* NameEdit;
        QLineEdit* SlopeEdit;
        QLineEdit* InterceptEdit;
        QLineEdit* UnitEdit;
        // Slope and intercept as shown: OK keeps a value whose text is unchanged exactly as it
        // was, and reads an edited one as typed.
        QString SlopeShown;
        QString InterceptShown;
    };
    explicit TSetEquationForm(QWidget* parent = nullptr);
    // Builds the groups, filled with the channels' current values: slope and intercept with as
    // many decimals as they need to read back exactly, in the user's decimal separator.
    void CreateSetEquationWindow(const TBiomechData& BA);

    std::vector<TChannelRec> Channel;
    QScrollArea* ScrollBox;
    QWidget* ScrollContents;
};

// The video frame where an event is seen and the frame where the data show it.
class TReSyncForm : public QDialog {
    Q_OBJECT
public:
    explicit TReSyncForm(QWidget* parent = nullptr);
    QLineEdit* VidSyncEdit;
    QLineEdit* DataSyncEdit;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The channels of a batch non-segmented export.
class TBatchNonSegmentForm : public QDialog {
    Q_OBJECT
public:
    TBatchNonSegmentForm(const QStringList& channels, QWidget* parent = nullptr);
    QListWidget* ChannelListBox;
};

// Prefix, record, elements and channels of a batch segmented export.
class TBatchDataForm : public QDialog {
    Q_OBJECT
public:
    TBatchDataForm(const TBKEvent& doc, const QStringList& channels, QWidget* parent = nullptr);
    void RecordCBChange();
    QLineEdit* Edit1;
    QComboBox* RecordCB;
    QListWidget* EventLB;
    QListWidget* ChannelLB;

private:
    const TBKEvent& m_doc;
};

// The rows chosen in a list, in list order.
std::vector<int> SelectedRows(const QListWidget* list);

} // namespace zuka
