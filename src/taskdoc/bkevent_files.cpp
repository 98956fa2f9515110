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
    // The cursor holds no position of its own: the reader's line count serves as the position, and
    // it feeds both the end-of-file messages and the line numbers in errors.
    explicit LineCursor(const QByteArray& bytes) : m_reader(bytes) {}

    // The next line, valid until the next call.
    QStringView next() {
        QStringView line;
        if (!m_reader.next(line)) {
            // The count tells the two failures apart: zero lines read means an empty file, while a
            // higher count means the file stopped before its own counts were satisfied.
            const qsizetype n = m_reader.linesRead();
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
        // At the end of the file the reader gives neither form of line, so next() is called just
        // to raise the usual end-of-file error with its line number.
        if (!m_reader.nextAsciiOrText(ascii, text, isAscii)) next(); // throws at the end
        return isAscii ? BKEntry::fromLatin1(ascii) : BKEntry::fromString(text);
    }

    // Runs f on the line just taken; an error it raises gets the line number.
    template <class F> auto withLine(F&& f) {
        // Take the line with next() before calling this, not inside f: the end-of-file error from
        // next() already names its line and would get a second number here. The error is rethrown
        // with its own type, so callers can still tell a ConvertError from a ListIndexError.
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

private:
    // The reader has already counted the line being parsed, so the number is 1-based and matches
    // what an editor shows.
    QString context() const { return QStringLiteral(" (line %1)").arg(m_reader.linesRead()); }

    LineReader m_reader;
};

void appendInt(QByteArray& out, long long v) {
    out += QByteArray::number(v);
}

// The old form stops after the key. ParseEventInfo accepts such three-field lines and fills in
// magnitude 0 and the unit "Unit", so both of these are lost when a document is saved in the old
// form.
void appendElement(QByteArray& out, const TEventInfoRec& e, bool oldVersion, QChar sep) {
    AppendAnsi(out, e.Name);
    out += '\t';
    appendInt(out, e.Color);
    out += '\t';
    appendInt(out, e.Key);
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
    // The pair for i starts at index 2 * i: 47 puts '4' at t[94] and '7' at t[95].
    std::array<char, 200> t{};
    for (int i = 0; i < 100; ++i) {
        t[static_cast<size_t>(2 * i)] = static_cast<char>('0' + i / 10);
        t[static_cast<size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return t;
}();

// Writes v with leading zeros and no terminator. 12345678 splits into hi 1234 and lo 5678, then
// into the pairs 12, 34, 56 and 78. v must be below 100000000, because a larger value would index
// past the pair table.
void write8Digits(char* p, uint32_t v) {
    const uint32_t hi = v / 10000, lo = v % 10000;
    std::memcpy(p, &kDigitPairs[2 * (hi / 100)], 2);
    std::memcpy(p + 2, &kDigitPairs[2 * (hi % 100)], 2);
    std::memcpy(p + 4, &kDigitPairs[2 * (lo / 100)], 2);
    std::memcpy(p + 6, &kDigitPairs[2 * (lo % 100)], 2);
}

// Writes the breakpoint line at p, which has room for 14 + text length bytes; returns the end.
char* writeBreakpoint(char* p, const BKEntry& e) {
    // A raw entry carries its whole line in text, so the number columns are skipped and the text
    // goes out as it stands.
    if (!e.raw) {
        write8Digits(p, static_cast<uint32_t>(e.tc));
        p[8] = ' ';
        // ev takes two columns in every case, which keeps the text at a fixed offset: tc 123 with
        // ev 5 gives "00000123  5", ev -1 gives "-1" and ev 12 gives "12". The single-digit
        // arithmetic needs ev between -9 and 99.
        if (e.ev >= 0 && e.ev <= 9) {
            p[9] = ' ';
            p[10] = static_cast<char>('0' + e.ev);
        } else if (e.ev < 0) {
            p[9] = '-';
            p[10] = static_cast<char>('0' - e.ev);
        } else {
            p[9] = static_cast<char>('0' + e.ev / 10);
            p[10] = static_cast<char>('0' + e.ev % 10);
        }
        p += 11;
        if (e.blank) *p++ = ' ';
    }
    // Without the separating blank, text would run into the number, so a parsed entry writes its
    // text only when blank is set.
    if (!e.text.isEmpty() && (e.raw || e.blank)) {
        const QChar* c = e.text.constData();
        const qsizetype n = e.text.size();
        qsizetype i = 0;
        // Copies while the text is ASCII but leaves p where it was. If a wider character turns up,
        // the encoded bytes overwrite this partial copy from its start.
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

// Measures first and then writes into one block, which avoids growing the array for each
// breakpoint. The 14 covers eight digits, a space, two columns for ev, the blank and the line end;
// the final resize cuts off whatever was not used.
void appendBreakpoints(QByteArray& out, const TBKList& list) {
    qsizetype room = 0;
    list.forEach([&](const BKEntry& e) { room += 14 + e.text.size(); });
    const qsizetype at = out.size();
    out.resize(at + room);
    // The pointer is taken after the resize, since growing the array can move its storage.
    char* const start = out.data() + at;
    char* p = start;
    list.forEach([&](const BKEntry& e) { p = writeBreakpoint(p, e); });
    out.resize(at + (p - start));
}

} // namespace

// A run of tabs counts as one separator, and tabs at either end are ignored, so no field is ever
// empty: "a\t\tb" gives two fields. An element saved with an empty unit therefore reads back with
// its unit field missing.
QStringList SplitFields(QStringView line) {
    QStringList fields;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (true) {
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

// The number of fields decides the form: one is a bare name, three is the old form, four adds the
// magnitude and five the unit; fields after the fifth are ignored. Two fields are refused, because
// a colour without a key matches no form.
void ParseEventInfo(QStringView line, TEventInfoRec& info, QChar decimalSeparator) {
    const QStringList f = SplitFields(line);
    if (f.isEmpty()) throw ListIndexError(0);
    if (f.size() == 2) throw ListIndexError(2);
    info.Name = f[0];
    if (f.size() == 1) {
        // A negative colour stands for "none given"; ReadDocument replaces it with a default
        // chosen by the element's position.
        info.Color = -1;
        info.Key = 0;
        info.Magnitude = 0;
        info.Unitlabel = QStringLiteral("Unit");
        return;
    }
    info.Color = StrToInt(f[1]);
    // Just the low 16 bits are kept: 65537 becomes 1 and -1 becomes 65535.
    info.Key = static_cast<uint16_t>(StrToInt(f[2]) & 0xFFFF);
    info.Magnitude = f.size() >= 4 ? StrToFloat(f[3], decimalSeparator) : 0.0;
    info.Unitlabel = f.size() >= 5 ? f[4] : QStringLiteral("Unit");
}

// The three low bits of n switch red, green and blue on at the level of its group: 1 gives red
// 240, 3 gives red and green 240, and 9 gives red 208.
TColor DefaultEventColor(int n) {
    // Steps of 32 down from 240 for each group of eight; past 64 elements the level wraps round
    // within a byte, so every element still gets a valid colour.
    const int v = ((240 - 32 * (n / 8)) % 256 + 256) % 256;
    int r = (n & 1) ? v : 0;
    int g = (n & 2) ? v : 0;
    int b = (n & 4) ? v : 0;
    // Multiples of eight have none of the three bits set and would all come out black like element
    // 0. They get a light green instead: 8 gives (208, 255, 208).
    if (n >= 8 && n % 8 == 0) {
        r = v;
        g = 255;
        b = v;
    }
    // Red sits in the lowest byte and blue in the third.
    return r | (g << 8) | (b << 16);
}

QByteArray BuiltInDefaultTemplate() {
    return QByteArray("Motion Analysis File Default 2\r\n1\r\nRecord 1\r\n1\r\nEvent 1\t0\t0\r\n");
}

// A foreign header returns false before Clear, so the current contents survive it. Errors after
// that point are thrown once the old contents are gone. Labels for all the records come first,
// then each record's elements and breakpoints, so the file is walked in two loops over the same
// count.
bool TBKEvent::ReadDocument(const QByteArray& bytes, QChar decimalSeparator) {
    LineCursor in(bytes);
    const QStringView header = in.next();
    if (header != kHeaderMAF3 && header != kHeaderMAF && header != kHeaderMAF2) return false;
    const int n = in.nextInt();
    Clear();
    for (int r = 0; r < n; ++r) {
        // Copied into a string because the view from next() dies with the following call.
        const QString line = in.next().toString();
        // The first bar splits label from parent: "A|B|C" gives label "A" and parent "B|C". A line
        // without a bar gets the parent "N".
        const qsizetype bar = line.indexOf(u'|');
        Add(bar < 0 ? line : line.first(bar), bar < 0 ? QStringLiteral("N") : line.sliced(bar + 1));
    }
    for (int r = 0; r < n; ++r) {
        const int k = in.nextInt();
        for (int i = 0; i < k; ++i) {
            const QStringView line = in.next();
            TEventInfoRec info;
            in.withLine([&] { ParseEventInfo(line, info, decimalSeparator); });
            // i restarts at 0 for each record, so elements at the same position in different
            // records share a default colour.
            if (info.Color < 0) info.Color = DefaultEventColor(i);
            AddEventInfo(r, info);
        }
        const int m = in.nextInt();
        TBKList& bks = list(r);
        bks.Clear();
        for (int i = 0; i < m; ++i)
            bks.AddEntry(in.nextBreakpoint());
    }
    return true;
}

// Unlike a document, a template keeps each label line whole, bar included, and has no breakpoint
// section after the elements.
bool TBKEvent::ReadTemplate(const QByteArray& bytes, QChar decimalSeparator) {
    LineCursor in(bytes);
    const QStringView header = in.next();
    if (header != kHeaderDefault2 && header != kHeaderDefault) return false;
    const int n = in.nextInt();
    Clear();
    for (int r = 0; r < n; ++r) {
        Add(in.next().toString());
    }
    for (int r = 0; r < n; ++r) {
        const int k = in.nextInt();
        for (int i = 0; i < k; ++i) {
            const QStringView line = in.next();
            TEventInfoRec info;
            in.withLine([&] { ParseEventInfo(line, info, decimalSeparator); });
            // Here a colour of 0 asks for the default: element 1 turns red 240, while element 0
            // stays 0 because that is its default.
            if (info.Color == 0) info.Color = DefaultEventColor(i);
            AddEventInfo(r, info);
        }
    }
    return true;
}

// Writes the sections in the order ReadDocument expects them, with each list preceded by its
// count. Keep the two in step. A document without records gives an empty array, not a header with
// a count of 0.
QByteArray TBKEvent::DocumentBytes(bool oldVersion, QChar sep) const {
    QByteArray out;
    if (m_recordLabels.isEmpty()) return out;
    qsizetype total = 0;
    for (const auto& l : BKLookUp)
        total += l.Count();
    // A rough guess of 16 bytes per breakpoint that merely saves reallocations; longer output
    // still grows as needed.
    out.reserve(total * 16 + 4096);
    AppendLine(out, oldVersion ? kHeaderMAF : kHeaderMAF3);
    appendInt(out, RecordCount());
    out += "\r\n";
    for (int r = 0; r < RecordCount(); ++r)
        AppendLine(out, m_recordLabels[r] + u'|' + m_parentList.value(r, QStringLiteral("N")));
    for (int r = 0; r < RecordCount(); ++r) {
        const auto& elements = EventInfoLookUp[static_cast<size_t>(r)];
        appendInt(out, static_cast<long long>(elements.size()));
        out += "\r\n";
        for (const auto& e : elements)
            appendElement(out, e, oldVersion, sep);
        const TBKList& bks = BKLookUp[static_cast<size_t>(r)];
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
    for (const auto& elements : EventInfoLookUp) {
        appendInt(out, static_cast<long long>(elements.size()));
        out += "\r\n";
        for (const auto& e : elements)
            appendElement(out, e, oldVersion, sep);
    }
    return out;
}

// The file name is stored before reading, so it stays set even when the read throws or the header
// is refused.
bool TBKEvent::Open(const QString& FileName, QChar decimalSeparator) {
    MAFFileName = FileName;
    return ReadDocument(ReadFileBytes(FileName), decimalSeparator);
}

// Returning early without records leaves an existing file as it was instead of replacing it with
// an empty one.
void TBKEvent::Save(const QString& FileName, QChar decimalSeparator) const {
    if (m_recordLabels.isEmpty()) return;
    WriteFileAtomically(FileName, DocumentBytes(false, decimalSeparator));
}

// No separator is needed, since the old form writes no magnitudes.
void TBKEvent::SaveOldVersion(const QString& FileName) const {
    if (m_recordLabels.isEmpty()) return;
    WriteFileAtomically(FileName, DocumentBytes(true));
}

// A missing template file is first created from the built-in one and then read back, so both cases
// go through the same parser.
void TBKEvent::OpenDefault(const QString& FileName, QChar decimalSeparator) {
    if (!QFileInfo::exists(FileName)) WriteFileAtomically(FileName, BuiltInDefaultTemplate());
    ReadTemplate(ReadFileBytes(FileName), decimalSeparator);
}

void TBKEvent::SaveDefault(const QString& FileName, QChar decimalSeparator) const {
    if (m_recordLabels.isEmpty()) return;
    WriteFileAtomically(FileName, TemplateBytes(false, decimalSeparator));
}

void TBKEvent::SaveDefaultOldVersion(const QString& FileName) const {
    if (m_recordLabels.isEmpty()) return;
    WriteFileAtomically(FileName, TemplateBytes(true));
}

} // namespace zuka
