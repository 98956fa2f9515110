// The document and template files: reading from bytes, writing to bytes, and the file operations
// over them.

#include "taskdoc/bkevent.h"

#include "common/errors.h"
#include "common/numtext.h"
#include "common/textfile.h"

#include <QFileInfo>
#include <array>
#include <cstring>

namespace zuka {

namespace {

// Walks the lines of a file and names the line in any error it meets there.
class LineCursor {
public:
    explicit LineCursor(const QByteArray& bytes) : m_reader(bytes) {}

    // The next line, valid until the next call.
    QStringView next() {
        QStringView line;
        if (!m_reader.next(line)) {
            const qsizetype n = m_reader.linesRead();
            // No line read at all means an empty file; otherwise some count asked for more lines
            // than there are, and n is the last line that exists.
            if (n == 0)
                throw ListIndexError(
                    QStringLiteral("List index out of bounds (0): the file is empty"));
            throw ListIndexError(
                QStringLiteral("List index out of bounds (%1): the file ends after line %1, "
                               "before all the lines its counts announce")
                    .arg(n));
        }
        return line;
    }

    // The next line straight into a breakpoint: plain ASCII lines, nearly all of them, skip
    // decoding.
    BKEntry nextBreakpoint() {
        QByteArrayView ascii;
        QStringView text;
        bool isAscii = false;
        // When the reader has run out, next() is called for its exception, so the message for a
        // short file is worded in one place.
        if (!m_reader.nextAsciiOrText(ascii, text, isAscii)) next(); // throws at the end
        return isAscii ? BKEntry::fromLatin1(ascii) : BKEntry::fromString(text);
    }

    // Runs f on the line just taken; an error it raises gets the line number.
    template <class F> auto withLine(F&& f) {
        // Rethrows under the same type, so callers can still tell a bad number from a bad index;
        // other exceptions pass unchanged. f must run before another line is taken, because the
        // number is read from the reader when the error is caught.
        try {
            return f();
        } catch (const ConvertError& e) {
            throw ConvertError(e.message() + context());
        } catch (const ListIndexError& e) {
            throw ListIndexError(e.message() + context());
        }
    }

    int nextInt() {
        const QStringView line = next();
        return withLine([&] { return StrToInt(line); });
    }

    // The line just taken, 1-based.
    qsizetype lineNumber() const { return m_reader.linesRead(); }

    // Reads what is left; lines that hold more than blanks give one LinesIgnored warning.
    void ignoreTheRest(std::vector<ReadWarning>& warnings) {
        QStringView line;
        ReadWarning w;
        w.kind = ReadWarning::LinesIgnored;
        while (m_reader.next(line)) {
            if (line.trimmed().isEmpty()) continue;
            // Lines are numbered from 1, so 0 can stand for nothing found yet. Only the first line
            // with text is shown in the warning.
            if (w.line == 0) {
                w.line = lineNumber();
                w.text = ShownText(line);
            }
            w.lastLine = lineNumber();
        }
        if (w.line > 0) warnings.push_back(std::move(w));
    }

private:
    QString context() const { return QStringLiteral(" (line %1)").arg(m_reader.linesRead()); }

    LineReader m_reader;
};

void appendInt(QByteArray& out, long long v) {
    out += QByteArray::number(v);
}

void appendElement(QByteArray& out, const TEventInfoRec& e, bool oldVersion, QChar sep) {
    AppendAnsi(out, e.Name);
    out += '\t';
    appendInt(out, e.Color);
    out += '\t';
    appendInt(out, e.Key);
    // The older format ends after the key. ParseEventInfo accepts both forms, since it fills in
    // magnitude and unit when the fields are absent.
    if (!oldVersion) {
        out += '\t';
        AppendAnsi(out, FormatFixed(e.Magnitude, 3, sep));
        out += '\t';
        AppendAnsi(out, e.Unitlabel);
    }
    out += "\r\n";
}

// "00".."99", so that eight digits take four look-ups.
constexpr auto kDigitPairs = [] {
    // The pair for i starts at 2 * i, so 37 lies at positions 74 and 75. There is no terminating
    // zero; the pairs are copied by length.
    std::array<char, 200> t{};
    for (int i = 0; i < 100; ++i) {
        t[static_cast<size_t>(2 * i)] = static_cast<char>('0' + i / 10);
        t[static_cast<size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return t;
}();

// Pads with zeros: 1234567 splits into 123 and 4567 and is written as 01 23 45 67. v must be below
// 100000000, or the first look-up would run past the table.
void write8Digits(char* p, uint32_t v) {
    const uint32_t hi = v / 10000, lo = v % 10000;
    std::memcpy(p, &kDigitPairs[2 * (hi / 100)], 2);
    std::memcpy(p + 2, &kDigitPairs[2 * (hi % 100)], 2);
    std::memcpy(p + 4, &kDigitPairs[2 * (lo / 100)], 2);
    std::memcpy(p + 6, &kDigitPairs[2 * (lo % 100)], 2);
}

// Writes the breakpoint line at p, which has room for 14 + text length bytes; returns the end.
char* writeBreakpoint(char* p, const BKEntry& e) {
    // An entry that is not raw is rebuilt from its numbers: frame 1250 with event 3 becomes
    // "00001250  3". The frame must not be negative, as it is cast to unsigned, and the event has
    // two characters, so it must lie in -9 to 99.
    if (!e.raw) {
        write8Digits(p, static_cast<uint32_t>(e.tc));
        p[8] = ' ';
        if (e.ev >= 0 && e.ev <= 9) {
            p[9] = ' ';
            p[10] = static_cast<char>('0' + e.ev);
        } else if (e.ev < 0) {
            // The sign takes the first of the two places, and subtracting the negative event from
            // '0' gives its digit: -1 yields '1'.
            p[9] = '-';
            p[10] = static_cast<char>('0' - e.ev);
        } else {
            p[9] = static_cast<char>('0' + e.ev / 10);
            p[10] = static_cast<char>('0' + e.ev % 10);
        }
        p += 11;
        if (e.blank) *p++ = ' ';
    }
    // For a raw entry the text is the whole line. For the others it is the annotation, which
    // belongs after the blank and is not written without one.
    if (!e.text.isEmpty() && (e.raw || e.blank)) {
        const QChar* c = e.text.constData();
        const qsizetype n = e.text.size();
        qsizetype i = 0;
        // Copies and tests in one pass. At the first character outside ASCII it stops, and the
        // whole text is then encoded and written from p again, over the part already copied.
        for (; i < n && c[i].unicode() < 0x80; ++i)
            p[i] = static_cast<char>(c[i].unicode());
        if (i == n) {
            p += n;
        } else {
            // Windows-1252 takes at most one byte per UTF-16 unit.
            const QByteArray bytes = EncodeAnsi(e.text);
            std::memcpy(p, bytes.constData(), static_cast<size_t>(bytes.size()));
            p += bytes.size();
        }
    }
    *p++ = '\r';
    *p++ = '\n';
    return p;
}

// Works in three steps: sum an upper bound for the size, write straight into the enlarged buffer,
// then cut it to what was used. The 14 bytes per line are 11 for frame and event, one for the
// blank and two for CR LF.
void appendBreakpoints(QByteArray& out, const TBKList& list) {
    qsizetype room = 0;
    list.forEach([&](const BKEntry& e) { room += 14 + e.text.size(); });
    const qsizetype at = out.size();
    out.resize(at + room);
    // Taken after the resize, which may move the buffer. Nothing may change the size of out until
    // the writing is done, or p would point into freed memory.
    char* const start = out.data() + at;
    char* p = start;
    list.forEach([&](const BKEntry& e) { p = writeBreakpoint(p, e); });
    out.resize(at + (p - start));
}

} // namespace

QStringList SplitFields(QStringView line) {
    QStringList fields;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (true) {
        // Skips the whole run of tabs, so leading, doubled and trailing ones make no fields: "A",
        // two tabs, "5" and a tab give just A and 5.
        while (i < n && line[i] == u'\t')
            ++i;
        if (i >= n) break;
        const qsizetype start = i;
        while (i < n && line[i] != u'\t')
            ++i;
        fields.append(line.sliced(start, i - start).toString());
    }
    return fields;
}

void ParseEventInfo(QStringView line, TEventInfoRec& info, QChar decimalSeparator) {
    const QStringList f = SplitFields(line);
    // An element needs its name alone, or name, colour and key at least.
    if (f.isEmpty())
        throw ListIndexError(QStringLiteral("element line has 0 fields, 1 or at least 3 needed"));
    // With two fields it is not settled what the second one stands for, so the line is refused
    // before info is touched.
    if (f.size() == 2)
        throw ListIndexError(QStringLiteral("element line has 2 fields, at least 3 needed"));
    info.Name = f[0];
    if (f.size() == 1) {
        // Stands for a colour not given; ReadDocument replaces a negative colour with one from the
        // palette.
        info.Color = -1;
        info.Key = 0;
        info.Magnitude = 0;
        info.Unitlabel = QStringLiteral("Unit");
        return;
    }
    info.Color = StrToInt(f[1]);
    // Keeps the low 16 bits, so a number outside the range wraps instead of failing: 65601 is
    // stored as 65.
    info.Key = static_cast<uint16_t>(StrToInt(f[2]) & 0xFFFF);
    // StrToFloat gets the caller's separator, so a magnitude has to be read with the same one it
    // was written with.
    info.Magnitude = f.size() >= 4 ? StrToFloat(f[3], decimalSeparator) : 0.0;
    // An empty unit vanishes in SplitFields, so such a line arrives with four fields and reads as
    // "Unit".
    info.Unitlabel = f.size() >= 5 ? f[4] : QStringLiteral("Unit");
}

TColor DefaultEventColor(int n) {
    // Steps of 32 down from 240 for each group of eight; past 64 elements the level wraps round
    // within a byte, so every element still gets a valid colour.
    const int v = ((240 - 32 * (n / 8)) % 256 + 256) % 256;
    // The low three bits of n switch red, green and blue on at level v. For n = 5 red and blue are
    // 240, giving 0xF000F0; for n = 9 the level is 208 and only red is on, giving 0x0000D0.
    int r = (n & 1) ? v : 0;
    int g = (n & 2) ? v : 0;
    int b = (n & 4) ? v : 0;
    // Multiples of eight have none of the three bits set and would all come out black like element
    // 0. They get a green tint instead: n = 8 gives red 208, green 255, blue 208.
    if (n >= 8 && n % 8 == 0) {
        r = v;
        g = 255;
        b = v;
    }
    return r | (g << 8) | (b << 16);
}

QByteArray BuiltInDefaultTemplate() {
    // Has to stay readable by ReadTemplate: header, one record, its label, one element, and the
    // element with name, colour and key. The colour 0 makes ReadTemplate take the palette entry.
    return QByteArray("Motion Analysis File Default 2\r\n1\r\nRecord 1\r\n1\r\nEvent 1\t0\t0\r\n");
}

namespace {

// A count below 0 reads no lines, as the format's loops do; the user hears of it.
void checkCount(int count, const LineCursor& in, const TBKEvent& doc, int record,
                std::vector<ReadWarning>& warnings) {
    // To be called directly after the count is read, because the line number is taken from the
    // cursor. It only reports; the reading loops do nothing for a negative count by themselves.
    if (count >= 0) return;
    ReadWarning w;
    w.kind = ReadWarning::NegativeCount;
    w.line = w.lastLine = in.lineNumber();
    w.record = record;
    // RecordLabel gives an empty string for record -1, which is what the count of records passes.
    w.recordLabel = doc.RecordLabel(record);
    w.text = QString::number(count);
    warnings.push_back(std::move(w));
}

} // namespace

bool TBKEvent::ReadDocument(const QByteArray& bytes, QChar decimalSeparator) {
    ReadWarnings.clear();
    LineCursor in(bytes);
    const QStringView header = in.next();
    // The header is a view into the cursor, valid until the next line is taken, so it is compared
    // first. A file of another kind returns false here with the records still in place; only the
    // warnings have been emptied.
    if (header != kHeaderMAF3 && header != kHeaderMAF && header != kHeaderMAF2) return false;
    const int n = in.nextInt();
    checkCount(n, in, *this, -1, ReadWarnings);
    // Comes after the header and the record count have been read, so an error in those leaves the
    // old records. An error further on leaves the new document as far as it was filled.
    Clear();
    for (int r = 0; r < n; ++r) {
        const QString line = in.next().toString();
        // Splits at the first bar only: "Rec|A|B" gives the label "Rec" and the mark "A|B". A line
        // without a bar gets the mark "N".
        const qsizetype bar = line.indexOf(u'|');
        Add(bar < 0 ? line : line.first(bar), bar < 0 ? QStringLiteral("N") : line.sliced(bar + 1));
    }
    // The file lists all labels before the first element, so every record exists by now and is
    // filled by its index.
    for (int r = 0; r < n; ++r) {
        const int k = in.nextInt();
        checkCount(k, in, *this, r, ReadWarnings);
        for (int i = 0; i < k; ++i) {
            const QStringView line = in.next();
            TEventInfoRec info;
            in.withLine([&] { ParseEventInfo(line, info, decimalSeparator); });
            // Only a negative colour counts as missing here; 0 stays black. i is the position
            // within the record, so the palette starts again for each one.
            if (info.Color < 0) info.Color = DefaultEventColor(i);
            AddEventInfo(r, info);
        }
        const int m = in.nextInt();
        checkCount(m, in, *this, r, ReadWarnings);
        // Collected first and sorted once: a list built entry by entry from lines out of order
        // would shift its chunks at every line. Nothing is reserved from the count, which the
        // file may not hold.
        std::vector<BKEntry> entries;
        // The line just taken is the breakpoint count, so the block starts one further on. Kept
        // for the duplicates warning, which names the whole block.
        const qsizetype firstLine = in.lineNumber() + 1;
        for (int i = 0; i < m; ++i) {
            BKEntry e = in.nextBreakpoint();
            int t = 0, ev = 0;
            // Only a string outside the usual layout can be damaged or lie before frame 0.
            if (e.raw && (!e.fields(t, ev) || t < 0)) {
                // The warning does not reject anything: the entry is added below like the others,
                // so that saving can write it back.
                ReadWarning w;
                w.kind = e.damaged() ? ReadWarning::DamagedBreakpoint : ReadWarning::NegativeFrame;
                w.line = w.lastLine = in.lineNumber();
                w.record = r;
                w.recordLabel = m_recordLabels[r];
                w.text = ShownText(e.text);
                ReadWarnings.push_back(std::move(w));
            }
            entries.push_back(std::move(e));
        }
        // Has to be taken before the move, after which the size of entries says nothing. With 5
        // lines read and 3 kept, the warning's text is "2".
        const size_t read = entries.size();
        list(r).assign(std::move(entries));
        // A breakpoint that repeats another exactly is kept once, and the user told.
        if (const size_t kept = size_t(list(r).Count()); kept < read) {
            ReadWarning w;
            w.kind = ReadWarning::DuplicatesDropped;
            w.line = firstLine;
            w.lastLine = in.lineNumber();
            w.record = r;
            w.recordLabel = m_recordLabels[r];
            w.text = QString::number(read - kept);
            ReadWarnings.push_back(std::move(w));
        }
    }
    // All the counts have been used up at this point, so any text still left belongs to none of
    // them.
    in.ignoreTheRest(ReadWarnings);
    return true;
}

bool TBKEvent::ReadTemplate(const QByteArray& bytes, QChar decimalSeparator) {
    ReadWarnings.clear();
    LineCursor in(bytes);
    const QStringView header = in.next();
    // Accepts the template headers only, and returns before Clear, so a document file passed here
    // leaves the records as they were.
    if (header != kHeaderDefault2 && header != kHeaderDefault) return false;
    const int n = in.nextInt();
    checkCount(n, in, *this, -1, ReadWarnings);
    Clear();
    for (int r = 0; r < n; ++r) {
        // The whole line is the label: templates carry no parent marks, so a bar is not split off
        // and the mark is the default "N".
        Add(in.next().toString());
    }
    for (int r = 0; r < n; ++r) {
        const int k = in.nextInt();
        checkCount(k, in, *this, r, ReadWarnings);
        for (int i = 0; i < k; ++i) {
            const QStringView line = in.next();
            TEventInfoRec info;
            in.withLine([&] { ParseEventInfo(line, info, decimalSeparator); });
            // In a template 0 means that no colour was chosen, unlike in ReadDocument, where it is
            // kept. The palette again goes by the position within the record.
            if (info.Color == 0) info.Color = DefaultEventColor(i);
            AddEventInfo(r, info);
        }
    }
    // Templates hold no breakpoints, so the elements of the last record are the end of what the
    // counts cover.
    in.ignoreTheRest(ReadWarnings);
    return true;
}

QByteArray TBKEvent::DocumentBytes(bool oldVersion, QChar sep) const {
    QByteArray out;
    // No header is written for a document without records; Save and SaveOldVersion test the same
    // condition before they touch a file.
    if (m_recordLabels.isEmpty()) return out;
    qsizetype total = 0;
    for (const auto& l : BKLookUp)
        total += l.Count();
    // An estimate that spares repeated growth: a breakpoint line without annotation takes 11
    // characters and CR LF, or one more with the blank. Longer content makes the array grow as
    // usual.
    out.reserve(total * 16 + 4096);
    AppendLine(out, oldVersion ? kHeaderMAF : kHeaderMAF3);
    appendInt(out, RecordCount());
    out += "\r\n";
    // The order must match ReadDocument: all labels first, then for each record the elements and
    // the breakpoints, each block preceded by its count.
    for (int r = 0; r < RecordCount(); ++r)
        AppendLine(out, m_recordLabels[r] + u'|' + m_parentList.value(r, QStringLiteral("N")));
    for (int r = 0; r < RecordCount(); ++r) {
        const auto& elements = EventInfoLookUp[static_cast<size_t>(r)];
        appendInt(out, static_cast<long long>(elements.size()));
        out += "\r\n";
        for (const auto& e : elements)
            appendElement(out, e, oldVersion, sep);
        const TBKList& bks = BKLookUp[static_cast<size_t>(r)];
        // Must equal the number of lines that appendBreakpoints writes, since the reader finds the
        // next record by counting.
        appendInt(out, bks.Count());
        out += "\r\n";
        appendBreakpoints(out, bks);
    }
    return out;
}

QByteArray TBKEvent::TemplateBytes(bool oldVersion, QChar sep) const {
    QByteArray out;
    if (m_recordLabels.isEmpty()) return out;
    AppendLine(out, oldVersion ? kHeaderDefault : kHeaderDefault2);
    appendInt(out, RecordCount());
    out += "\r\n";
    for (const QString& label : m_recordLabels)
        AppendLine(out, label);
    // Same order as ReadTemplate reads: the element blocks follow once all labels are written.
    // Parent marks and breakpoints are left out.
    for (const auto& elements : EventInfoLookUp) {
        appendInt(out, static_cast<long long>(elements.size()));
        out += "\r\n";
        for (const auto& e : elements)
            appendElement(out, e, oldVersion, sep);
    }
    return out;
}

namespace {

QString quoted(const QString& name) {
    return u'"' + ShownText(name) + u'"';
}

QString describe(const ReadWarning& w) {
    // Warnings about a single line have lastLine equal to line, so the plural form appears only
    // for a real range.
    const QString where = w.lastLine > w.line
                              ? QStringLiteral("lines %1 to %2").arg(w.line).arg(w.lastLine)
                              : QStringLiteral("line %1").arg(w.line);
    const QString ofRecord =
        w.record < 0 ? QString() : QStringLiteral(" of record %1").arg(quoted(w.recordLabel));
    switch (w.kind) {
    case ReadWarning::DamagedBreakpoint:
        return QStringLiteral("%1: damaged breakpoint '%2'%3; kept as it is, and left out of "
                              "reports and statistics")
            .arg(where, w.text, ofRecord);
    case ReadWarning::NegativeFrame:
        return QStringLiteral("%1: breakpoint '%2'%3 lies before frame 0")
            .arg(where, w.text, ofRecord);
    // Only the count of records is reported without a record, so an empty ofRecord is worded as "
    // of records".
    case ReadWarning::NegativeCount:
        return QStringLiteral("%1: negative count %2%3, read as 0; the lines it should have "
                              "counted were read as what follows")
            .arg(where, w.text, ofRecord.isEmpty() ? QStringLiteral(" of records") : ofRecord);
    case ReadWarning::DuplicatesDropped:
        return QStringLiteral("%1: %2 breakpoint(s)%3 repeat another breakpoint of the record "
                              "exactly; each is kept once, the repeats were dropped")
            .arg(where, w.text, ofRecord);
    case ReadWarning::LinesIgnored:
        return QStringLiteral("%1: not read, they follow all the lines the counts announce "
                              "(starting '%2')")
            .arg(where, w.text);
    }
    // Every kind above returns, so this is reached only by a value outside the enumeration.
    return where;
}

// The first `maxShown` lines, then "and N more".
QString capped(const QStringList& lines, int maxShown) {
    // mid stops at the end of a shorter list. For 12 lines and a maxShown of 10 the result is ten
    // lines and "and 2 more".
    QStringList shown = lines.mid(0, maxShown);
    if (lines.size() > maxShown)
        shown << QStringLiteral("and %1 more").arg(lines.size() - maxShown);
    return shown.join(u'\n');
}

} // namespace

QString FormatReadWarnings(const std::vector<ReadWarning>& warnings, int maxShown) {
    // No heading without warnings, so a caller can take an empty string as nothing to tell.
    if (warnings.empty()) return {};
    QStringList lines;
    for (const ReadWarning& w : warnings)
        lines << describe(w);
    return QStringLiteral("Some lines of the file are damaged or were not read:\n") +
           capped(lines, maxShown);
}

QString FormatCodePageLosses(const std::vector<CodePageLoss>& losses, int maxShown) {
    if (losses.empty()) return {};
    QStringList lines;
    for (const CodePageLoss& l : losses) {
        QString line = l.what + u' ' + quoted(l.name);
        // Indices are shown from 1: record 0 and index 4 read "(record 1, number 5)". Parent marks
        // have no index, so the bracket closes after the record; a record label gets no bracket at
        // all.
        if (l.record >= 0 && l.what != u"record")
            line += QStringLiteral(" (record %1").arg(l.record + 1) +
                    (l.index >= 0 ? QStringLiteral(", number %1)").arg(l.index + 1)
                                  : QStringLiteral(")"));
        line += QStringLiteral(" is saved as ") + quoted(l.savedAs);
        if (!l.sameAs.isEmpty())
            line += QStringLiteral(", the same as %1 %2").arg(l.what, quoted(l.sameAs));
        lines << line;
    }
    return QStringLiteral("Some names hold characters the file's code page (Windows-1252) "
                          "cannot store; they are saved with \"?\" in their place:\n") +
           capped(lines, maxShown);
}

std::vector<CodePageLoss> TBKEvent::NamesLostInCodePage(bool document, bool oldVersion) const {
    std::vector<CodePageLoss> out;
    // Names of one list that differ, but read back the same once saved.
    const auto check = [&](const QString& what, int record, const QStringList& names,
                           bool indexed) {
        // Holds what each name will read back as: the name itself if it fits the code page, else
        // the result of encoding and decoding it.
        QStringList saved;
        for (const QString& n : names)
            saved << (FitsAnsi(n) ? n : DecodeText(EncodeAnsi(n)));
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (saved[i] == names[i]) continue;
            CodePageLoss l;
            l.what = what;
            l.record = record;
            l.index = indexed ? i : -1;
            l.name = names[i];
            l.savedAs = saved[i];
            // Looks through all names, also those saved unchanged: a name whose first letter turns
            // into "?" before a 1 collides with one already called "?1". Names that were equal
            // before saving are not counted, as the saving did not cause that.
            for (qsizetype k = 0; k < names.size() && l.sameAs.isEmpty(); ++k)
                if (k != i && names[k] != names[i] && saved[k] == saved[i]) l.sameAs = names[k];
            out.push_back(std::move(l));
        }
    };
    check(QStringLiteral("record"), -1, m_recordLabels, false);
    for (int r = 0; r < RecordCount(); ++r) {
        // Passed as a list of one, so a parent mark is reported for its loss but not compared with
        // other marks.
        if (document) check(QStringLiteral("parent mark"), r, {m_parentList.value(r)}, false);
        QStringList names, units;
        for (const TEventInfoRec& e : EventInfoLookUp[static_cast<size_t>(r)]) {
            names << e.Name;
            units << e.Unitlabel;
        }
        check(QStringLiteral("element"), r, names, true);
        // The older format writes no unit labels, so nothing of them can be lost in this way.
        if (!oldVersion) {
            // Units are no list of their own: only the loss matters, not a match.
            for (qsizetype i = 0; i < units.size(); ++i) {
                if (FitsAnsi(units[i])) continue;
                CodePageLoss l;
                l.what = QStringLiteral("unit");
                l.record = r;
                l.index = i;
                l.name = units[i];
                l.savedAs = DecodeText(EncodeAnsi(l.name));
                out.push_back(std::move(l));
            }
        }
        if (document) {
            // Counts every entry, with or without annotation, so that the index reported is the
            // breakpoint's place in the list.
            qsizetype i = 0;
            BKLookUp[static_cast<size_t>(r)].forEach([&](const BKEntry& e) {
                // An entry without text has no annotation, so message() is not called for it.
                const QString msg = e.text.isEmpty() ? QString() : e.message();
                if (!msg.isEmpty() && !FitsAnsi(msg)) {
                    CodePageLoss l;
                    l.what = QStringLiteral("annotation");
                    l.record = r;
                    l.index = i;
                    l.name = msg;
                    l.savedAs = DecodeText(EncodeAnsi(l.name));
                    out.push_back(std::move(l));
                }
                ++i;
            });
        }
    }
    return out;
}

bool TBKEvent::Open(const QString& FileName, QChar decimalSeparator) {
    // Set before the file is read, so it names the file even when reading throws or the header is
    // refused.
    MAFFileName = FileName;
    return ReadDocument(ReadFileBytes(FileName), decimalSeparator);
}

void TBKEvent::Save(const QString& FileName, QChar decimalSeparator) const {
    // Needed because DocumentBytes gives empty bytes for a document without records, and writing
    // those would replace an existing file with an empty one.
    if (m_recordLabels.isEmpty()) return;
    WriteFileAtomically(FileName, DocumentBytes(false, decimalSeparator));
}

void TBKEvent::SaveOldVersion(const QString& FileName) const {
    if (m_recordLabels.isEmpty()) return;
    // The older format has no magnitudes, so the decimal separator keeps its default and has no
    // effect.
    WriteFileAtomically(FileName, DocumentBytes(true));
}

void TBKEvent::OpenDefault(const QString& FileName, QChar decimalSeparator) {
    // Only a missing file is created; an existing template is not overwritten. The new file is
    // then read like any other, so both cases take the same path.
    if (!QFileInfo::exists(FileName)) WriteFileAtomically(FileName, BuiltInDefaultTemplate());
    ReadTemplate(ReadFileBytes(FileName), decimalSeparator);
}

void TBKEvent::SaveDefault(const QString& FileName, QChar decimalSeparator) const {
    // Same guard as in Save: without records TemplateBytes is empty, and the template on disk is
    // to stay as it is.
    if (m_recordLabels.isEmpty()) return;
    WriteFileAtomically(FileName, TemplateBytes(false, decimalSeparator));
}

void TBKEvent::SaveDefaultOldVersion(const QString& FileName) const {
    if (m_recordLabels.isEmpty()) return;
    // Needs no separator either, since appendElement stops after the key for the older version.
    WriteFileAtomically(FileName, TemplateBytes(true));
}

} // namespace zuka
