#pragma once
// TBKEvent: the task-analysis document. Parallel records (timelines), each with its own event
// elements and its own sorted breakpoint list; the document files that hold them; the statistics
// and bulk edits over the breakpoints.

#include "taskdoc/bklist.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace zuka {

using TColor = int32_t; // 0x00BBGGRR

constexpr int kNullEvent = 99; // a stretch in which no element of the record goes on
constexpr TColor kWhite = 0x00FFFFFF;
constexpr int kFullRangeEnd = 9999999; // frames; the reports' "Full" range ends here

struct TEventInfoRec {
    QString Name;
    TColor Color = 0;
    uint16_t Key = 0; // virtual-key code, 0 for none
    double Magnitude = 0;
    QString Unitlabel;

    bool operator==(const TEventInfoRec&) const = default;
};

enum BKType { bkTTime = 0, bkTEvent = 1 };

struct TBKStatRec {
    long double Avg = 0;
    long double SD = 0;
    long double Max = 0;
    long double Min = 0;
    int32_t N = 0;
};
using TBKStat = std::vector<TBKStatRec>;

// File headers.
inline const QString kHeaderMAF3 = QStringLiteral("Motion Analysis File 3");
inline const QString kHeaderMAF = QStringLiteral("Motion Analysis File");
inline const QString kHeaderMAF2 = QStringLiteral("Motion Analysis File 2");
inline const QString kHeaderDefault2 = QStringLiteral("Motion Analysis File Default 2");
inline const QString kHeaderDefault = QStringLiteral("Motion Analysis File Default");

// The fields of an element line, split at runs of tabs; empty fields vanish.
QStringList SplitFields(QStringView line);
// Fills the element from a line of 1, 3, 4 or 5+ fields; 0 or 2 fields throw ListIndexError,
// a field that is not a number throws ConvertError.
void ParseEventInfo(QStringView line, TEventInfoRec& info, QChar decimalSeparator);
// The palette colour of the element at position n of a record.
TColor DefaultEventColor(int n);
// The five lines written when a default template is asked for and missing.
QByteArray BuiltInDefaultTemplate();

class TBKEvent {
public:
    QString MAFFileName;

    TBKEvent() = default;
    // Copies go through Clone, so that a full copy is always asked for by name.
    TBKEvent(const TBKEvent&) = delete;
    TBKEvent& operator=(const TBKEvent&) = delete;
    TBKEvent(TBKEvent&&) = default;
    TBKEvent& operator=(TBKEvent&&) = default;

    int RecordCount() const { return static_cast<int>(m_recordLabels.size()); }
    bool IsRecord(int RecordIndex) const { return RecordIndex >= 0 && RecordIndex < RecordCount(); }

    // Records, each with its label and its parent mark ("N" for a record of its own; an interaction
    // record names the records it was made of).
    void Clear();
    int Add(const QString& ListLabel, const QString& ParentMark = QStringLiteral("N"));
    void Insert(int Index, const QString& s, const QString& ParentMark = QStringLiteral("N"));
    const QStringList& RecordLabels() const { return m_recordLabels; }
    QString RecordLabel(int RecordIndex) const { return m_recordLabels.value(RecordIndex); }
    void SetRecordLabel(int RecordIndex, const QString& Label);
    const QStringList& ParentList() const { return m_parentList; }
    QString ParentMark(int RecordIndex) const { return m_parentList.value(RecordIndex); }
    void SetParentMark(int RecordIndex, const QString& Mark);
    void Move(int OldIndex, int NewIndex);
    void Delete(int Index);
    // The record's breakpoint list itself; null when RecordIndex names no record.
    TBKList* BKEvent(int RecordIndex);
    const TBKList* BKEvent(int RecordIndex) const;

    // Event elements.
    int CountEventInfo(int RecordIndex) const;
    void ReadEventInfo(int RecordIndex, int EventIndex, TEventInfoRec& EventInfo) const;
    void WriteEventInfo(int RecordIndex, int EventIndex, const TEventInfoRec& EventInfo);
    void AddEventInfo(int RecordIndex, const TEventInfoRec& EventInfo);
    void InsertEventInfo(int RecordIndex, int Index, const TEventInfoRec& EventInfo);
    void MoveEventInfo(int RecordIndex, int OldIndex, int NewIndex);
    void DeleteEventInfo(int RecordIndex, int Index);
    void ClearEventInfo(int RecordIndex);
    QString EventName(int RecordIndex, int EventIndex) const;
    TColor EventColor(int RecordIndex, int EventIndex) const;
    uint16_t EventKey(int RecordIndex, int EventIndex) const;
    QString UnitLabel(int RecordIndex, int EventIndex) const;
    double Magnitude(int RecordIndex, int EventIndex) const;

    // Breakpoints.
    void AddBK(int BKList, int TC, int Event);
    int GetBKIndex(int BKList, int TC) const;
    int GetBK(int BKList, int i, BKType j) const;
    void PutBK(int BKList, int i, BKType j, int Value);
    QString GetBKMessage(int BKList, int i) const;
    void PutBKMessage(int BKList, int i, const QString& Msg);

    // Files. The decimal separator is the one of magnitudes, on reading and on writing.
    // Open returns false when the header is none of the three document headers.
    bool Open(const QString& FileName, QChar decimalSeparator = u'.');
    void Save(const QString& FileName, QChar decimalSeparator = u'.') const;
    void SaveOldVersion(const QString& FileName) const;
    void OpenDefault(const QString& FileName, QChar decimalSeparator = u'.');
    void SaveDefault(const QString& FileName, QChar decimalSeparator = u'.') const;
    void SaveDefaultOldVersion(const QString& FileName) const;
    // The same on bytes, so the formats are tested without a disk. Writers give empty bytes for a
    // document without records.
    bool ReadDocument(const QByteArray& bytes, QChar decimalSeparator = u'.');
    bool ReadTemplate(const QByteArray& bytes, QChar decimalSeparator = u'.');
    QByteArray DocumentBytes(bool oldVersion, QChar decimalSeparator = u'.') const;
    QByteArray TemplateBytes(bool oldVersion, QChar decimalSeparator = u'.') const;

    // Statistics and bulk edits.
    void BKStat(int CL, TBKStat& B, int StartTC, int EndTC) const;
    void BKFreqStat(int CL, TBKStat& B, int StartTC, int EndTC) const;
    int BKMaxEvent(int CurList) const;
    void ChangeAllEvent(int BKList, int OldEvt, int NewEvt);
    void RemoveDupEvts();
    void Clone(TBKEvent& A) const;
    int ProcessEventKey(int RecordIndex, uint16_t Key) const;
    void ShiftFrame(int FrameShift);

    // The four record lists have one entry per record and every breakpoint list is sorted and
    // free of duplicates. Returns an empty string when so, else what is wrong.
    QString checkConsistency() const;

private:
    void checkRecord(int RecordIndex) const;
    TBKList& list(int RecordIndex);
    const TBKList& list(int RecordIndex) const;

    QStringList m_recordLabels;
    QStringList m_parentList;
    std::vector<std::vector<TEventInfoRec>> EventInfoLookUp;
    std::vector<TBKList> BKLookUp;
};

} // namespace zuka
