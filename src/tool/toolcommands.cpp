/*
 * Runs one zukatool command from its argument list and turns the outcome into an exit code. An
 * argument list passes through dispatchCaught to dispatch, which picks the command by its first
 * word; convert, info, report and magnitude are carried out here, the other commands by functions
 * declared in the included tool headers. The commands here parse their options first, then check
 * the output or standard output, then load the document into a TBKEvent and write. Messages go to
 * standard error and results to standard output through writeOut. A failed write to standard
 * output is remembered in g_stdoutError, which withStdoutResult turns into exit code 1 at the end.
 */
#include "toolcommands.h"

#include "toolargs.h"
#include "toolbdf.h"
#include "toolframe.h"
#include "toolinteract.h"
#include "toolstudy.h"

#include "common/errors.h"
#include "common/filenames.h"
#include "common/numtext.h"
#include "common/textfile.h"
#include "data/exportrange.h"
#include "reports/reportexport.h"
#include "reports/reporttables.h"
#include "taskdoc/bkevent.h"
#include "taskdoc/taskfile.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <new>
#include <optional>

namespace zuka::tool {

namespace {

// The exit codes of every command. They must stay at 0 or above, because loadDocument returns -1
// for "read, carry on" and its callers test for code >= 0.
constexpr int kOk = 0;
constexpr int kFileFailed = 1;
constexpr int kUsage = 2;
// The most lines an output that grows with a span of frames writes without --force.
constexpr qint64 kMaxSpanLines = 100000000;

// One string literal: the two ZUKA_TOOL_..._USAGE macros are joined in by the preprocessor, so
// they must remain plain literals. The options, defaults and the 100,000,000 line limit are
// written out by hand here, so a change to a parser below or to kMaxSpanLines needs the same
// change in this text.
const char* const kUsageText =
    "Usage:\n"
    "  zukatool --version\n"
    "  zukatool convert IN OUT [--format mdf3|mdf|mdt|mdt-old]\n"
    "      Reads a task-analysis document or template and writes it in another format.\n"
    "      Without --format, OUT's extension decides: .MDF3 -> mdf3, .MDF or .MAF -> mdf,\n"
    "      .MDT or .DEF -> mdt.\n"
    "  zukatool info DOC\n"
    "      Shows the records, their elements and their breakpoint counts.\n"
    "  zukatool report KIND DOC [options]\n"
    "      KIND: time-study, frequency, breakpoint or duration. Writes the report's table to\n"
    "      standard output as the report window saves it (tab after every cell, CR LF).\n"
    "      --record N        record, counted from 0 (default 0)\n"
    "      --unit NAME       one of the report's units (default seconds, or events/seconds):\n"
    "                        milliseconds, seconds, minutes, Frames;\n"
    "                        events/milliseconds, events/seconds, events/minutes\n"
    "      --range START END only breakpoints in these frames (default: all)\n"
    "      --header          the header lines first (text only)\n"
    "      --format text|csv|xlsx  the table as text (default), as CSV (UTF-8, comma, point)\n"
    "                        or as an XLSX workbook (needs -o)\n"
    "      -o FILE           write FILE (replaced whole) instead of standard output\n"
    "      --fps R           pictures per second of the video, a number with a point,\n"
    "                        more than 0 and less than 1000 (default 30)\n"
    "      time-study and frequency only:\n"
    "      --error 1|5|10|20|none   error percentage (default 5)\n"
    "      --width W         label width, 0 to 20 (default 12)\n"
    "      --numbers         element numbers instead of names in the heading row\n"
    "      --detail          one row per cycle (interval) before the statistics\n"
    "      --annotations     the annotation column\n"
    "  zukatool magnitude DOC --records LIST --prefix P [--dir D] [--force]\n"
    "      Writes the magnitude file of each listed record (0-based, comma-separated) into D\n"
    "      (default: the current folder) and prints the file names. A file has a line per\n"
    "      frame from the record's first breakpoint to its last; more than 100,000,000 lines\n"
    "      are refused unless --force is given.\n"
    "  zukatool frame VIDEO N -o OUT.png\n"
    "      Writes picture N of VIDEO (the first picture is 1) as a PNG image.\n"
    "  zukatool interact DOC A B -o OUT\n"
    "      Adds to DOC's records the interaction record of records A and B (counted from 0)\n"
    "      and writes the result to OUT, in the format OUT's extension names (as convert).\n"
    "      Refused, with nothing written and exit status 1, when a record has no breakpoints\n"
    "      of its elements or the pairs would make more than 99 elements.\n" ZUKA_TOOL_BDF_USAGE
        ZUKA_TOOL_STUDY_USAGE "\n"
    "Magnitudes are read and written with the decimal separator of LC_NUMERIC.\n"
    "Outputs are checked before any work: a folder, a missing folder or a file that is one of\n"
    "the inputs (also through a link, also as standard output) is refused; a device or pipe\n"
    "(/dev/null, /dev/stdout) is written into, never replaced; a link writes the file it\n"
    "points to.\n"
    "Limits: documents up to 256 MB; frame numbers as large as the data holds; a range must run\n"
    "forwards and is cut to the data's frames with a warning; magnitude writes at most\n"
    "100,000,000 lines a file without --force.\n"
    "Exit status: 0 done, 1 a file could not be read or written, 2 wrong usage.\n";

// Encodes in the local 8-bit encoding and adds the line end itself, so callers pass text without a
// trailing newline.
void printErr(const QString& s) {
    const QByteArray b = s.toLocal8Bit();
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stderr);
    std::fputc('\n', stderr);
}

// A multi-line message as warnings, the lines after the first indented under it.
void printWarning(const QString& about, const QString& message) {
    // An empty message means there is nothing to warn about, which lets callers pass a formatter's
    // result straight in without testing it first.
    if (message.isEmpty()) return;
    QString text = message;
    text.replace(u'\n', QStringLiteral("\n    "));
    // The two-argument arg() fills both places in one pass, so a percent sign in a path or message
    // is not taken for a placeholder.
    printErr(QStringLiteral("zukatool: warning: %1: %2").arg(about, text));
}

// The first error met writing standard output (errno), 0 while there is none.
int g_stdoutError = 0;

// A short write does not stop the command: the first error is kept and reported at the end by
// withStdoutResult. EIO stands in when errno is 0, because a g_stdoutError of 0 would read as
// success.
void writeOut(const QByteArray& bytes) {
    if (std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout) !=
            static_cast<size_t>(bytes.size()) &&
        g_stdoutError == 0)
        g_stdoutError = errno ? errno : EIO;
}

// Prints the problem, if there is one, then the whole usage text to standard error, and returns 2
// so that a parser can write "return usage(...)". Standard output is left untouched, so a pipe
// reading results does not receive the help text.
int usage(const QString& problem = {}) {
    if (!problem.isEmpty()) printErr(QStringLiteral("zukatool: ") + problem);
    std::fputs(kUsageText, stderr);
    return kUsage;
}

// The counterpart of usage() for a command that was understood but could not be carried out: the
// message alone, without the usage text, and exit code 1.
int fail(const QString& message) {
    printErr(QStringLiteral("zukatool: ") + message);
    return kFileFailed;
}

QChar decimalSeparator() {
    return UserDecimalSeparator();
}

// Document holds the breakpoints the reports need, Template is accepted by convert and info but
// refused by loadDocument, and Invalid is the starting value that remains when the first line is
// not recognised.
enum class Kind { Document, Template, Invalid };

// The header is filled in for an unrecognised first line too; it stays empty when the input has no
// line at all.
struct Loaded {
    Kind kind = Kind::Invalid;
    QString header;
};

// Reads IN as a document or a template, by its first line.
Loaded load(const QString& path, TBKEvent& doc, QChar sep) {
    const QByteArray bytes = ReadFileBytes(path);
    // Only the first line decides; the reader that follows reads the rest.
    LineReader first(bytes);
    QStringView header;
    Loaded l;
    // An input without a first line leaves the kind at Invalid, so the caller reports it like an
    // unknown header. Neither reader has touched doc by then.
    if (!first.next(header)) return l;
    l.header = header.toString();
    // The header strings decide, not the file's extension. The three document headers share one
    // reader and the two template headers another; an unknown header runs neither and leaves the
    // kind at Invalid.
    if (l.header == kHeaderMAF3 || l.header == kHeaderMAF || l.header == kHeaderMAF2) {
        l.kind = Kind::Document;
        doc.MAFFileName = path;
        doc.ReadDocument(bytes, sep);
    } else if (l.header == kHeaderDefault2 || l.header == kHeaderDefault) {
        l.kind = Kind::Template;
        doc.ReadTemplate(bytes, sep);
    }
    // Reached when the reader did not throw: warnings are about data that was read all the same,
    // so they go to standard error and the load still counts as done. A reader's Error passes
    // through to the caller, which adds the path to it.
    printWarning(path, FormatReadWarnings(doc.ReadWarnings));
    return l;
}

// The older template format, mdt-old, cannot be chosen by extension and needs --format. Extensions
// of no known kind give nullopt, which convert turns into a usage error rather than picking a
// default.
std::optional<QString> formatFromExtension(const QString& out) {
    switch (FileKindOf(out)) {
    case FileKind::Document:
        return QStringLiteral("mdf3");
    case FileKind::OldDocument:
        return QStringLiteral("mdf");
    case FileKind::Template:
    case FileKind::DefaultTemplate:
        return QStringLiteral("mdt");
    default:
        return std::nullopt;
    }
}

// Parses, checks OUT, loads IN, warns of names that will be lost, then writes. OUT is checked
// against IN before reading, so a refused output costs no work and leaves both files alone.
int convert(const QStringList& args) {
    QStringList files;
    QString format;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"--format") {
            if (i + 1 >= args.size()) return usage(QStringLiteral("--format needs a value"));
            format = args[++i];
            static const QStringList formats = {QStringLiteral("mdf3"), QStringLiteral("mdf"),
                                                QStringLiteral("mdt"), QStringLiteral("mdt-old")};
            if (!formats.contains(format))
                return usage(QStringLiteral("unknown format '%1'").arg(format));
        } else if (args[i].startsWith(u"--")) {
            // Words with two leading dashes count as options; a word with a single dash is taken
            // as a file name and counted among IN and OUT.
            return usage(QStringLiteral("unknown option '%1'").arg(args[i]));
        } else {
            files << args[i];
        }
    }
    if (files.size() != 2) return usage(QStringLiteral("convert needs IN and OUT"));
    const QString& in = files[0];
    const QString& out = files[1];
    if (format.isEmpty()) {
        const auto f = formatFromExtension(out);
        if (!f)
            return usage(QStringLiteral("cannot tell the format from the extension of '%1'; "
                                        "give --format")
                             .arg(out));
        format = *f;
    }
    if (OutputRefused(out, {in})) return kFileFailed;
    const QChar sep = decimalSeparator();
    TBKEvent doc;
    try {
        // Documents and templates are both accepted here, and the output format alone decides
        // which Save method runs below.
        if (load(in, doc, sep).kind == Kind::Invalid)
            return fail(QStringLiteral("%1 is an invalid Motion Analysis File").arg(in));
    } catch (const Error& e) {
        return fail(QStringLiteral("%1: %2").arg(in, e.message()));
    }
    // An input that reads without error but has no records counts as a failure, and OUT is left as
    // it was.
    if (doc.RecordCount() == 0) {
        printErr(QStringLiteral("zukatool: %1 holds no records; %2 was not written").arg(in, out));
        return kFileFailed;
    }
    // The two flags describe the chosen format for the loss check: mdf3 is document and new, mdf
    // is document and old, mdt is template and new, mdt-old is template and old. A fifth format
    // needs its place here, in the list of names and in the chain of saves below, whose last
    // branch takes whatever is not named before it.
    const bool document = format == u"mdf3" || format == u"mdf";
    const bool oldVersion = format == u"mdf" || format == u"mdt-old";
    // Told before saving and without stopping it: the file is still written, and the warning names
    // what the code page could not hold.
    printWarning(out, FormatCodePageLosses(doc.NamesLostInCodePage(document, oldVersion)));
    try {
        if (format == u"mdf3")
            doc.Save(out, sep);
        else if (format == u"mdf")
            doc.SaveOldVersion(out);
        else if (format == u"mdt")
            doc.SaveDefault(out, sep);
        else
            doc.SaveDefaultOldVersion(out);
    } catch (const Error& e) {
        return fail(e.message());
    }
    return kOk;
}

// The red part sits in the lowest byte, then green, then blue. For example 33023 is 0x0080FF: the
// low byte gives red 255, the next green 128, the third blue 0.
QString colourText(TColor c) {
    return QStringLiteral("%1 (red %2, green %3, blue %4)")
        .arg(c)
        .arg(c & 0xff)
        .arg((c >> 8) & 0xff)
        .arg((c >> 16) & 0xff);
}

// Accepts documents and templates; for a template the breakpoint counts per element are left out,
// since the element lines and the leftover lines below test for Kind::Document.
int info(const QStringList& args) {
    if (args.size() != 1 || args[0].startsWith(u"--"))
        return usage(QStringLiteral("info needs exactly one DOC"));
    const QString& path = args[0];
    if (StdoutRefused({path})) return kFileFailed;
    const QChar sep = decimalSeparator();
    TBKEvent doc;
    Loaded l;
    try {
        l = load(path, doc, sep);
        if (l.kind == Kind::Invalid)
            return fail(QStringLiteral("%1 is an invalid Motion Analysis File").arg(path));
    } catch (const Error& e) {
        return fail(QStringLiteral("%1: %2").arg(path, e.message()));
    }

    // The whole listing is gathered in a string first and written in one go, so an Error thrown
    // while a later record is read leaves no half listing on standard output.
    QString text;
    QTextStream o(&text);
    o << "File: " << path << "\n";
    o << "Format: " << l.header << (l.kind == Kind::Template ? " (template)" : " (document)")
      << "\n";
    o << "Records: " << doc.RecordCount() << "\n";
    for (int r = 0; r < doc.RecordCount(); ++r) {
        const TBKList* bks = doc.BKEvent(r);
        // Breakpoints per event index; a damaged string counts apart.
        std::map<int, qsizetype> perEvent;
        qsizetype damaged = 0;
        bks->forEach([&](const BKEntry& e) {
            // event() can throw on a damaged breakpoint. Catching it inside the loop keeps one bad
            // entry from ending the count for the rest of the record.
            try {
                ++perEvent[e.event()];
            } catch (const Error&) {
                ++damaged;
            }
        });
        o << "\nRecord " << r << ": " << EscapeControls(doc.RecordLabel(r)) << "\n";
        o << "  Parent mark: " << EscapeControls(doc.ParentMark(r)) << "\n";
        o << "  Breakpoints: " << bks->Count() << "\n";
        o << "  Elements: " << doc.CountEventInfo(r) << "\n";
        for (int e = 0; e < doc.CountEventInfo(r); ++e) {
            TEventInfoRec info;
            doc.ReadEventInfo(r, e, info);
            o << "    " << e << ": " << EscapeControls(info.Name) << "\n";
            o << "       colour " << colourText(info.Color) << ", key " << info.Key
              << ", magnitude " << FormatFixed(info.Magnitude, 3, sep) << " "
              << EscapeControls(info.Unitlabel);
            // Indexing the map gives 0 for an element without breakpoints, so it is still listed
            // with a count.
            if (l.kind == Kind::Document) o << ", breakpoints " << perEvent[e];
            o << "\n";
            // Removing the elements that have been shown leaves just the events no element claims.
            // With elements 0 and 1 and breakpoints for events 0, 0, 1 and 5, the loop prints 2
            // and 1, and the map is left with 5, shown below as "no such element".
            perEvent.erase(e);
        }
        if (l.kind == Kind::Document) {
            for (const auto& [ev, count] : perEvent) {
                if (ev == kNullEvent)
                    o << "    NULL: breakpoints " << count << "\n";
                else
                    o << "    event " << ev << " (no such element): breakpoints " << count << "\n";
            }
            if (damaged) o << "    damaged breakpoint lines: " << damaged << "\n";
        }
    }
    o.flush();
    writeOut(text.toLocal8Bit());
    return kOk;
}

// Turns StrToInt's exception into a false result so that option parsers can test it inside a
// condition. On failure value keeps what it held, because the assignment comes after the
// conversion.
bool toInt(const QString& text, int& value) {
    try {
        value = StrToInt(text);
        return true;
    } catch (const Error&) {
        return false;
    }
}

// Reads DOC as a document for the reports; returns an exit code, or -1 when it was read.
int loadDocument(const QString& path, TBKEvent& doc, QChar sep) {
    try {
        // A template is refused with the same message as an unknown file: the reports and
        // magnitude files need Kind::Document.
        if (load(path, doc, sep).kind != Kind::Document)
            return fail(QStringLiteral("%1 is an invalid Motion Analysis File").arg(path));
    } catch (const Error& e) {
        return fail(QStringLiteral("%1: %2").arg(path, e.message()));
    }
    return -1;
}

// The report kind comes first because it decides the list of units, the default unit and which
// options are allowed. Options are gathered into ReportSettings, and the document is loaded once
// the command line has been accepted.
int report(const QStringList& args) {
    if (args.size() < 2) return usage(QStringLiteral("report needs KIND and DOC"));
    const QString kind = args[0];
    const bool statistics = kind == u"time-study" || kind == u"frequency";
    if (!statistics && kind != u"breakpoint" && kind != u"duration")
        return usage(QStringLiteral("unknown report '%1'").arg(kind));
    const QStringList units = kind == u"frequency" ? FrequencyUnits() : TimeStudyUnits();

    QString path;
    ReportSettings s;
    s.unitIndex = kind == u"frequency" ? DefaultFrequencyUnit() : DefaultTimeUnit();
    int record = 0;
    bool header = false;
    TableFormat format = TableFormat::Text;
    QString outPath;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        // Tells whether count more words follow the current one, and must be asked before i moves
        // on. With 5 words and i at 3, value(1) holds (4 < 5) and value(2) does not (5 < 5). The
        // conditions below rely on || stopping early, so a missing word is never indexed.
        const auto value = [&](int count) { return i + count < args.size(); };
        if (!a.startsWith(u"--") && a != u"-o") {
            if (!path.isEmpty()) return usage(QStringLiteral("report takes one DOC"));
            path = a;
        } else if (a == u"--record") {
            if (!value(1) || !toInt(args[++i], record) || record < 0)
                return usage(QStringLiteral("--record needs a record number from 0"));
        } else if (a == u"--unit") {
            if (!value(1) || !units.contains(args[i + 1]))
                return usage(QStringLiteral("--unit needs one of: %1").arg(units.join(u", ")));
            // The setting is a position in the report's own unit list, so the same number means
            // different units for frequency and for the other kinds.
            s.unitIndex = static_cast<int>(units.indexOf(args[++i]));
        } else if (a == u"--range") {
            if (!value(2) || !toInt(args[i + 1], s.startTC) || !toInt(args[i + 2], s.endTC))
                return usage(QStringLiteral("--range needs two frame numbers"));
            // Equal frames are allowed and give a range of one frame; a start after the end is
            // refused instead of being swapped.
            if (s.startTC > s.endTC)
                return usage(QStringLiteral("--range: ") +
                             BackwardRangeProblem(s.startTC, s.endTC));
            // Without --range this flag keeps its default, so startTC and endTC take effect just
            // when the user gave them.
            s.fullRange = false;
            i += 2;
        } else if (a == u"--header") {
            header = true;
        } else if (a == u"--format") {
            const auto f = value(1) ? TableFormatFromName(args[++i]) : std::nullopt;
            if (!f) return usage(QStringLiteral("--format needs text, csv or xlsx"));
            format = *f;
        } else if (a == u"-o") {
            if (!value(1)) return usage(QStringLiteral("-o needs a file name"));
            outPath = args[++i];
        } else if (a == u"--fps") {
            if (!value(1)) return usage(QStringLiteral("--fps needs a value"));
            QString problem;
            const auto tb = TimeBase::parse(args[++i], &problem);
            if (!tb) return fail(QStringLiteral("--fps: ") + problem);
            // The options from here to --annotations are tested together with statistics, so for a
            // breakpoint or duration report they fall through to the last branch and are refused
            // by name.
            s.timeBase = *tb;
        } else if (statistics && a == u"--error") {
            static const QStringList errors = {QStringLiteral("1"), QStringLiteral("5"),
                                               QStringLiteral("10"), QStringLiteral("20"),
                                               QStringLiteral("none")};
            if (!value(1) || !errors.contains(args[i + 1]))
                return usage(QStringLiteral("--error needs 1, 5, 10, 20 or none"));
            const qsizetype e = errors.indexOf(args[++i]);
            // The index follows the order of the list above: "1" gives 0, "5" gives 1, "10" gives
            // 2, "20" gives 3, and "none", at position 4, becomes -1. Reordering the list changes
            // what the numbers mean to the report code.
            s.errorIndex = e == 4 ? -1 : static_cast<int>(e);
        } else if (statistics && a == u"--width") {
            if (!value(1) || !toInt(args[++i], s.labelWidth) || s.labelWidth < 0 ||
                s.labelWidth > 20)
                return usage(QStringLiteral("--width needs a number from 0 to 20"));
        } else if (statistics && a == u"--numbers") {
            s.eventLabels = false;
        } else if (statistics && a == u"--detail") {
            s.detail = true;
        } else if (statistics && a == u"--annotations") {
            s.annotations = true;
        } else {
            return usage(QStringLiteral("the %1 report has no option '%2'").arg(kind, a));
        }
    }
    if (path.isEmpty()) return usage(QStringLiteral("report needs DOC"));
    // Tested after the loop because --format and -o may come in either order.
    if (format == TableFormat::Xlsx && outPath.isEmpty())
        return fail(QStringLiteral("an XLSX workbook cannot go to standard output; name the file "
                                   "with -o FILE"));
    // The document is never written over, whether named by -o or reached through standard output.
    if (outPath.isEmpty() ? StdoutRefused({path}) : OutputRefused(outPath, {path}))
        return kFileFailed;

    const QChar sep = decimalSeparator();
    TBKEvent doc;
    if (const int code = loadDocument(path, doc, sep); code >= 0) return code;
    // The record number can be checked against the document no earlier than here. The lower bound
    // was settled by the parser, so record is a valid index from this point on.
    if (record >= doc.RecordCount())
        return usage(QStringLiteral("%1 has no record %2 (it has %3, counted from 0)")
                         .arg(path)
                         .arg(record)
                         .arg(doc.RecordCount()));
    ReportTable t;
    try {
        if (kind == u"time-study")
            t = TimeStudyTable(doc, record, s, sep);
        else if (kind == u"frequency")
            t = FrequencyTable(doc, record, s, sep);
        else if (kind == u"breakpoint")
            t = RawTimeTable(doc, record, s, sep);
        else
            t = DurationTable(doc, record, s, sep);
    } catch (const Error& e) {
        return fail(QStringLiteral("%1: %2").arg(path, e.message()));
    }
    // Holds the finished bytes for text and CSV. For XLSX it stays empty and WriteReportTable
    // builds the file from the table itself, which works because XLSX without -o was turned away
    // above.
    QByteArray out;
    if (format == TableFormat::Csv) {
        out = ReportCsvBytes(t, sep);
    } else if (format == TableFormat::Text) {
        // The header lines go in front of the table for the text format alone; with csv or xlsx,
        // --header is accepted and has no effect here.
        if (header)
            for (const QString& line : t.header)
                AppendLine(out, line);
        out += t.savedText();
    }
    if (outPath.isEmpty()) {
        writeOut(out);
        return kOk;
    }
    try {
        if (format == TableFormat::Xlsx)
            WriteReportTable(t, sep, format, outPath);
        else
            WriteFileAtomically(outPath, out);
    } catch (const Error& e) {
        return fail(e.message());
    }
    return kOk;
}

// Works in two passes over the records: the first checks span and file name for each one, the
// second writes. A refusal for the last record therefore leaves no files behind from the earlier
// ones.
int magnitude(const QStringList& args) {
    QString path, prefix, folder = QStringLiteral(".");
    QString recordList;
    bool havePrefix = false, haveRecords = false, force = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == u"--force") {
            force = true;
        } else if (a == u"--records" || a == u"--prefix" || a == u"--dir") {
            if (i + 1 >= args.size()) return usage(QStringLiteral("%1 needs a value").arg(a));
            const QString& v = args[++i];
            if (a == u"--records") {
                recordList = v;
                haveRecords = true;
            } else if (a == u"--prefix") {
                prefix = v;
                havePrefix = true;
            } else {
                folder = v;
            }
        } else if (a.startsWith(u"--")) {
            return usage(QStringLiteral("magnitude has no option '%1'").arg(a));
        } else if (path.isEmpty()) {
            path = a;
        } else {
            return usage(QStringLiteral("magnitude takes one DOC"));
        }
    }
    if (path.isEmpty() || !haveRecords || !havePrefix)
        return usage(QStringLiteral("magnitude needs DOC, --records and --prefix"));
    // Standard output is checked against DOC as well, since the file names are printed there and a
    // redirection could point at the document.
    if (FolderRefused(folder) || StdoutRefused({path})) return kFileFailed;
    QList<int> records;
    for (const QString& part : recordList.split(u',')) {
        int r = 0;
        // Blanks around a number are dropped, so "0, 2" passes when quoted as one word. One bad
        // part refuses the whole list.
        if (!toInt(part.trimmed(), r) || r < 0)
            return usage(QStringLiteral("--records needs record numbers from 0, comma-separated"));
        records << r;
    }
    const QChar sep = decimalSeparator();
    TBKEvent doc;
    if (const int code = loadDocument(path, doc, sep); code >= 0) return code;
    for (int r : records)
        if (r >= doc.RecordCount())
            return usage(QStringLiteral("%1 has no record %2 (it has %3, counted from 0)")
                             .arg(path)
                             .arg(r)
                             .arg(doc.RecordCount()));
    // Record order, each record once, as the dialog's ticks give them.
    std::sort(records.begin(), records.end());
    // std::unique drops neighbouring repeats, so it depends on the sort before it: "3,1,3" becomes
    // 1, 3, 3 and then 1, 3.
    records.erase(std::unique(records.begin(), records.end()), records.end());
    // A magnitude file has a line per frame from a record's first breakpoint to its last: a
    // single breakpoint far out would write gigabytes. Every file is checked before any is written.
    for (int r : records) {
        // The starting values are chosen so that the first readable time replaces both. If a
        // record has none, last stays below first and the line count comes out as 0. Breakpoints
        // whose time cannot be read are passed over.
        qint64 first = std::numeric_limits<qint64>::max(), last = -1;
        doc.BKEvent(r)->forEach([&](const BKEntry& e) {
            try {
                first = std::min<qint64>(first, e.time());
                last = std::max<qint64>(last, e.time());
            } catch (const Error&) {
            }
        });
        // Counted in 64 bits. Frames 100 to 400 give 300 lines; frames 0 to 100,000,000 give
        // exactly the limit and pass, and one frame more is refused without --force.
        const qint64 lines = last > first ? last - first : 0;
        if (lines > kMaxSpanLines && !force)
            return fail(QStringLiteral("record %1 (%2) would write %3 lines (frames %4 to %5), "
                                       "more than %6; give --force to write them")
                            .arg(r)
                            .arg(doc.RecordLabel(r))
                            .arg(lines)
                            .arg(first)
                            .arg(last)
                            .arg(kMaxSpanLines));
        // The name is built from the same document, record, prefix and folder that the writing
        // pass uses, so the check covers the file that will be written. The two must be kept in
        // step.
        const QString name = QDir(folder).filePath(MagnitudeFileName(doc, r, prefix));
        if (OutputRefused(name, {path})) return kFileFailed;
    }
    for (int r : records) {
        try {
            // Each name as its file lands, so a failure part-way still tells what was written.
            const QStringList names = WriteMagnitudeFiles(doc, {r}, prefix, folder);
            writeOut((names.first() + u'\n').toLocal8Bit());
            // Flushed after each file, so a reader on a pipe sees a name before the next, possibly
            // long, file is begun. A flush error is noted but does not stop the remaining files;
            // it shows in the exit code at the end.
            if (std::fflush(stdout) != 0 && g_stdoutError == 0) g_stdoutError = errno;
        } catch (const Error& e) {
            return fail(e.message());
        }
    }
    return kOk;
}

} // namespace

namespace {

// The first word is the command itself, not the program's name, and each command receives the
// words after it. A new command needs a line here and a passage in the usage text.
int dispatch(const QStringList& args) {
    if (args.isEmpty()) return usage();
    const QString cmd = args[0];
    const QStringList rest = args.mid(1);
    if (cmd == u"convert") return convert(rest);
    if (cmd == u"info") return info(rest);
    if (cmd == u"report") return report(rest);
    if (cmd == u"magnitude") return magnitude(rest);
    if (cmd == u"frame") return frameCommand(rest);
    if (cmd == u"bdf") return bdfCommand(rest);
    if (cmd == u"interact") return interact(rest);
    if (cmd == u"agree") return agree(rest);
    if (cmd == u"exposure") return exposure(rest);
    if (cmd == u"--version") {
        writeOut("zukatool " ZUKA_VERSION "\n");
        return kOk;
    }
    if (cmd == u"help" || cmd == u"--help" || cmd == u"-h") {
        // Help that was asked for goes to standard output with exit code 0; the same text after a
        // mistake goes to standard error with code 2 through usage().
        writeOut(kUsageText);
        return kOk;
    }
    return usage(QStringLiteral("unknown command '%1'").arg(cmd));
}

} // namespace

namespace {

// dispatch with every failure turned into its message and exit 1.
int dispatchCaught(const QStringList& args) {
    // Cleared at each start because runCommand can be called more than once in a process, and an
    // earlier command's output error must not fail the next one.
    g_stdoutError = 0;
    // Starts as a failure, so the catch blocks need to do no more than print their message. The
    // bad_alloc block must stay ahead of the std::exception one, which would otherwise take it,
    // since bad_alloc derives from std::exception.
    int code = kFileFailed;
    // Running out of memory, or an error no command caught, ends the run with its reason and
    // exit 1, never with an abort.
    try {
        code = dispatch(args);
    } catch (const std::bad_alloc&) {
        printErr(QStringLiteral("zukatool: out of memory; the command was stopped and its output, "
                                "if any, not written"));
    } catch (const Error& e) {
        printErr(QStringLiteral("zukatool: ") + e.message());
    } catch (const std::exception& e) {
        printErr(QStringLiteral("zukatool: ") + QString::fromLocal8Bit(e.what()));
    }
    // Output that never arrived is a failed command, also when it only shows at the last flush
    // (a full disk, /dev/full) or at the close.
    if (std::fflush(stdout) != 0 && g_stdoutError == 0) g_stdoutError = errno;
    return code;
}

// Only a successful code is replaced. A command that already failed has given its own reason and
// keeps its code, for example 2 for wrong usage, even if standard output failed too.
int withStdoutResult(int code) {
    if (g_stdoutError != 0 && code == kOk) {
        printErr(QStringLiteral("zukatool: cannot write to standard output: %1")
                     .arg(QString::fromLocal8Bit(std::strerror(g_stdoutError))));
        code = kFileFailed;
    }
    return code;
}

} // namespace

// For a process that ends after this one command: it closes standard output, so errors that show
// up no earlier than the close still count. Nothing may be written to standard output afterwards;
// the message from withStdoutResult goes to standard error, which is still open.
int run(const QStringList& args) {
    const int code = dispatchCaught(args);
    if (std::fclose(stdout) != 0 && g_stdoutError == 0) g_stdoutError = errno;
    return withStdoutResult(code);
}

// The same run without the close, so standard output stays usable and further commands can follow
// in the same process. Errors up to the flush in dispatchCaught are still reported.
int runCommand(const QStringList& args) {
    return withStdoutResult(dispatchCaught(args));
}

} // namespace zuka::tool
