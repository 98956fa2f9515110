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
// The reports' "Full" range ends at the last frame a breakpoint may have (kLastFrame), so a
// command without a range covers the whole record, however long or late it is.
constexpr int kFullRangeEnd = 99999999; // frames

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

// Something the reader met in a file and read past. The document keeps what the format says (a
// damaged breakpoint line stays as it is, a negative count reads no lines, lines after the counts
// are not read); the user is told once, after opening.
struct ReadWarning {
    enum Kind {
        DamagedBreakpoint, // frame or event index not a number; the statistics pass over it
        NegativeFrame,     // a breakpoint before frame 0
        NegativeCount,     // a record, element or breakpoint count below 0, read as 0
        LinesIgnored,      // lines after all that the counts announce
        DuplicatesDropped, // breakpoints repeating another of the record exactly, dropped
                           // (`text`: how many)
    };
    Kind kind = DamagedBreakpoint;
    qsizetype line = 0;     // 1-based; for LinesIgnored the first that holds something
    qsizetype lastLine = 0; // LinesIgnored: the last that holds something; else as `line`
    int record = -1;        // index of the record the line belongs to; -1 for none
    QString recordLabel;
    QString text; // the line as a message shows it (ShownText: escaped, cut)
};

// The warnings as one message for a message box or a terminal: a first line saying what it is
// about, then one line per warning, the first `maxShown` of them, then "and N more".
QString FormatReadWarnings(const std::vector<ReadWarning>& warnings, int maxShown = 10);

// A name that the file's 8-bit code page cannot hold whole: it is saved with "?" in place of
// those characters, and may then read back equal to another name of the same list.
struct CodePageLoss {
    QString what;         // "record", "element", "unit", "annotation", "parent mark"
    int record = -1;      // its record; -1 for a record label itself
    qsizetype index = -1; // element or breakpoint index; -1 for record labels and parent marks
    QString name;
    QString savedAs;
    QString sameAs; // another name of the list that reads back the same after saving, if any
};
// The losses as one message (first `maxShown`, then "and N more"); empty for none.
QString FormatCodePageLosses(const std::vector<CodePageLoss>& losses, int maxShown = 10);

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

    // What the last ReadDocument/ReadTemplate (Open, OpenDefault) read past, in line order.
    // Emptied when reading starts; not copied by Clone.
    std::vector<ReadWarning> ReadWarnings;
    // The names that saving would change, because the 8-bit code page cannot hold them: record
    // labels and element names always; unit labels unless `oldVersion`; parent marks and
    // annotations for the document formats (`document`). Ask before or at saving.
    std::vector<CodePageLoss> NamesLostInCodePage(bool document, bool oldVersion) const;

    // Statistics and bulk edits.
    void BKStat(int CL, TBKStat& B, int StartTC, int EndTC) const;
    void BKFreqStat(int CL, TBKStat& B, int StartTC, int EndTC) const;
    int BKMaxEvent(int CurList) const;
    void ChangeAllEvent(int BKList, int OldEvt, int NewEvt);
    void RemoveDupEvts();
    // A copy shares the breakpoint chunks with the original until either changes them, so it
    // costs little more than the record and element lists.
    void Clone(TBKEvent& A) const;
    // True when both hold the same records, parent marks, elements and breakpoint strings (letter
    // case included); the file name is not compared.
    bool SameContent(const TBKEvent& other) const;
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
