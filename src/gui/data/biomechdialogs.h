#pragma once
// The data window's dialogs: channel scaling, video/data re-synchronisation, and the choices of
// the two batch exports.

#include <QDialog>
#include <QStringList>
#include <optional>
#include <vector>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QScrollArea;

namespace zuka {

class TBiomechData;
class TBKEvent;

// Name, slope, intercept and unit of every channel, one group per channel in a scroll box. The
// groups are named "Channel0", "Channel1", ..., their fields "NameEdit", "SlopeEdit",
// "InterceptEdit" and "UnitEdit".
class TSetEquationForm : public QDialog {
    Q_OBJECT
public:
    // What the user left in a channel's group. Slope and intercept are the text as typed when it
    // was edited, and empty when it is as shown: such a value stays exactly as stored.
    struct TChannelInput {
        QString name;
        std::optional<QString> slope;
        std::optional<QString> intercept;
        QString unit;
    };
    explicit TSetEquationForm(QWidget* parent = nullptr);
    // Builds the groups, filled with the channels' current values: slope and intercept with as
    // many decimals as they need to read back exactly, in the user's decimal separator.
    void CreateSetEquationWindow(const TBiomechData& BA);
    int channelCount() const { return int(Channel.size()); }
    TChannelInput channelInput(int i) const;

private:
    struct TChannelRec {
        QGroupBox* GB;
        QLineEdit* NameEdit;
        QLineEdit* SlopeEdit;
        QLineEdit* InterceptEdit;
        QLineEdit* UnitEdit;
        // Slope and intercept as shown.
        QString SlopeShown;
        QString InterceptShown;
    };
    std::vector<TChannelRec> Channel;
    QScrollArea* ScrollBox;
    QWidget* ScrollContents;
};

// The video frame where an event is seen and the frame where the data show it (the fields
// "VidSyncEdit" and "DataSyncEdit"; a double-click takes the video's current frame).
class TReSyncForm : public QDialog {
    Q_OBJECT
public:
    explicit TReSyncForm(QWidget* parent = nullptr);
    QString videoSyncText() const;
    QString dataSyncText() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* VidSyncEdit;
    QLineEdit* DataSyncEdit;
};

// The channels of a batch non-segmented export (the list "ChannelListBox").
class TBatchNonSegmentForm : public QDialog {
    Q_OBJECT
public:
    TBatchNonSegmentForm(const QStringList& channels, QWidget* parent = nullptr);
    // The chosen channels, in list order.
    std::vector<int> selectedChannels() const;

private:
    QListWidget* ChannelListBox;
};

// Prefix, record, elements and channels of a batch segmented export (the field "Edit1", the box
// "RecordCB" and the lists "EventLB" and "ChannelLB").
class TBatchDataForm : public QDialog {
    Q_OBJECT
public:
    TBatchDataForm(const TBKEvent& doc, const QStringList& channels, QWidget* parent = nullptr);
    QString prefix() const;
    // The chosen record (-1: none) and its label.
    int record() const;
    QString recordLabel() const;
    // The chosen elements of the record and the chosen channels, in list order.
    std::vector<int> selectedEvents() const;
    std::vector<int> selectedChannels() const;

private:
    void RecordCBChange();

    QLineEdit* Edit1;
    QComboBox* RecordCB;
    QListWidget* EventLB;
    QListWidget* ChannelLB;
    const TBKEvent& m_doc;
};

// The rows chosen in a list, in list order.
std::vector<int> SelectedRows(const QListWidget* list);

} // namespace zuka
