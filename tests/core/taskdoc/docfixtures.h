#pragma once
// Small documents the task-document tests share.

#include "taskdoc/bkevent.h"

#include <QStringList>

namespace zuka::test {

inline TEventInfoRec element(const QString& name, TColor color = 0, uint16_t key = 0,
                             double magnitude = 0, const QString& unit = QStringLiteral("Unit")) {
    TEventInfoRec e;
    e.Name = name;
    e.Color = color;
    e.Key = key;
    e.Magnitude = magnitude;
    e.Unitlabel = unit;
    return e;
}

inline int addRecord(TBKEvent& doc, const QString& label,
                     const QString& parent = QStringLiteral("N")) {
    return doc.Add(label, parent);
}

inline QStringList breakpoints(const TBKEvent& doc, int record) {
    QStringList out;
    const TBKList* l = doc.BKEvent(record);
    for (qsizetype i = 0; i < l->Count(); ++i)
        out << l->Strings(i);
    return out;
}

// One record with the given (frame, event) breakpoints and `elements` elements E0, E1, ...
inline void fillRecord(TBKEvent& doc, int elements,
                       std::initializer_list<std::pair<int, int>> bks) {
    const int r = addRecord(doc, QStringLiteral("Record %1").arg(doc.RecordCount() + 1));
    for (int i = 0; i < elements; ++i)
        doc.AddEventInfo(r, element(QStringLiteral("E%1").arg(i)));
    for (const auto& [tc, ev] : bks)
        doc.AddBK(r, tc, ev);
}

// Record "Left" with the elements Reach, Move and Hold and breakpoints at frames 0, 30, 75, 90,
// 120, 150, 180 with events 0, 1, 2, 0, 1, 2 and Null: two cycles, every duration different.
inline void cycleDoc(TBKEvent& doc) {
    addRecord(doc, QStringLiteral("Left"));
    for (const char* n : {"Reach", "Move", "Hold"})
        doc.AddEventInfo(0, element(QString::fromLatin1(n)));
    for (auto [tc, ev] :
         {std::pair{0, 0}, {30, 1}, {75, 2}, {90, 0}, {120, 1}, {150, 2}, {180, 99}})
        doc.AddBK(0, tc, ev);
    doc.MAFFileName = QStringLiteral("/data/lift.trial.mdf3");
}

} // namespace zuka::test
