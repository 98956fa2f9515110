/*
 * Runs the bdf subcommands: bdfCommand picks a handler by the first argument, and the handler
 * returns the exit code. Handlers with options split their arguments with parse, and the option
 * helpers then return nullopt to go on or an exit code whose message is already printed. Checks
 * that need no file come first, then the refusal of an output that is also an input, then the
 * limits that the opened file sets. A bad command line therefore costs no reading and leaves no
 * output behind. The element-stats handler only checks its options and hands them to elementStats.
 */
#include "toolbdf.h"
#include "toolstudy.h"

#include "toolargs.h"

#include "common/errors.h"
#include "common/numtext.h"
#include "data/bdfexport.h"
#include "data/bdftables.h"
#include "data/biomechdata.h"
#include "data/exportrange.h"
#include "data/filters.h"
#include "taskdoc/bkevent.h"

#include <QFileInfo>
#include <QTextStream>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <vector>

namespace zuka::tool {

namespace {

// fail() gives 1 and usage() gives 2, so the choice between the two helpers also decides the exit
// code of a new check.
constexpr int kOk = 0;
constexpr int kFileFailed = 1;
constexpr int kUsage = 2;

void printErr(const QString& s) {
    const QByteArray b = s.toLocal8Bit();
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stderr);
    std::fputc('\n', stderr);
}

// Returns the code instead of exiting, so a handler can write `return usage(...)`; the same works
// in helpers that return optional<int>.
int usage(const QString& problem) {
    printErr(QStringLiteral("zukatool: ") + problem);
    std::fputs("Usage:\n" ZUKA_TOOL_BDF_USAGE, stderr);
    return kUsage;
}

int fail(const QString& message) {
    printErr(QStringLiteral("zukatool: ") + message);
    return kFileFailed;
}

// The command line split into positional arguments and options with their values, in order.
struct Parsed {
    // Positional arguments keep their order, and the handlers tell them apart by it: FILE first,
    // then DOC or OUT.
    QStringList files;
    // Repeated options are all kept in the order typed. save() relies on this, as it applies one
    // edit per entry; the other handlers go through get().
    std::vector<std::pair<QString, QStringList>> options;

    // Runs through the whole list without stopping, so the last of several equal options wins:
    // "--channel 1 --channel 2" gives 2.
    std::optional<QStringList> get(const QString& name) const {
        std::optional<QStringList> v;
        for (const auto& o : options)
            if (o.first == name) v = o.second;
        return v;
    }
    bool has(const QString& name) const { return get(name).has_value(); }
};

// Options and how many values each takes; anything else starting with "-" is refused.
std::optional<Parsed> parse(const QStringList& args, const std::map<QString, int>& known,
                            QString& problem) {
    Parsed p;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // A lone "-" counts as a positional argument. A negative number is accepted only as an
        // option's value, because values are taken by count below and are not tested for a leading
        // minus.
        if (a.startsWith(u'-') && a.size() > 1) {
            const auto it = known.find(a);
            if (it == known.end()) {
                problem = QStringLiteral("unknown option '%1'").arg(a);
                return std::nullopt;
            }
            // The last value sits at index i + count, which must lie inside the list. With three
            // arguments and "--range" at index 1, 1 + 2 >= 3 refuses it, as just one value
            // follows.
            if (i + it->second >= args.size()) {
                problem = it->second == 1
                              ? QStringLiteral("%1 needs a value").arg(a)
                              : QStringLiteral("%1 needs %2 values").arg(a).arg(it->second);
                return std::nullopt;
            }
            // In "--range -5 10" both numbers are taken here unseen, and the index then skips them
            // so that "-5" is not looked up as an option.
            p.options.emplace_back(a, args.mid(i + 1, it->second));
            i += it->second;
        } else {
            p.files << a;
        }
    }
    return p;
}

// Standard output could not take what was written: the system's reason.
int outputFailed() {
    // errno may be 0 when a stream reports failure without a system reason; EIO then keeps the
    // message from ending in "Success".
    const int err = errno ? errno : EIO;
    return fail(QStringLiteral("cannot write to standard output: %1")
                    .arg(QString::fromLocal8Bit(std::strerror(err))));
}

// Numbers on the command line take the full 64-bit range: frames past 2^31 - 1 can be reached.
bool toInt(const QString& s, int64_t& v) {
    return ToFrame(s, v);
}

void warn(const QString& text) {
    printErr(QStringLiteral("zukatool: warning: ") + text);
}

QString channelProblem(const TBiomechData& d, const QString& file, int64_t c) {
    return QStringLiteral("%1 has no channel %2 (it has %3, counted from 0)")
        .arg(file)
        .arg(c)
        .arg(d.MaxCh);
}

// True when slope x raw + intercept stays a finite single-precision number for every raw sample
// (16 bits at most): no channel value can come out as INF or NaN.
bool scalingFits(double slope, double intercept) {
    // 65536 is at least the size of any 16-bit sample, signed or unsigned, so this bounds every
    // scaled value. A slope of 2 with an intercept of -10 gives 131082. isfinite also catches a
    // NaN slope or intercept, and a product too large for a double.
    const double widest = std::fabs(slope) * 65536.0 + std::fabs(intercept);
    return std::isfinite(widest) && widest <= double(std::numeric_limits<float>::max());
}

// A channel whose scaling would make its values INF or NaN is refused before anything is read.
std::optional<int> scalingRefused(const TBiomechData& d, const QString& file, int ch) {
    // The caller must have checked `ch` against MaxCh. The message prints slope and intercept with
    // 17 digits, enough to show a double exactly enough to read it back.
    if (scalingFits(d.ChannelSlope(ch), d.ChannelIntercept(ch))) return std::nullopt;
    return fail(QStringLiteral("%1: channel %2 (%3) has the slope %4 and the intercept %5, which "
                               "make values beyond the numbers an export can hold")
                    .arg(file)
                    .arg(ch)
                    .arg(d.ChannelName(ch))
                    .arg(d.ChannelSlope(ch), 0, 'g', 17)
                    .arg(d.ChannelIntercept(ch), 0, 'g', 17));
}

// Opens the data file; on failure prints the message and gives the exit code.
std::optional<int> openData(TBiomechData& d, const QString& path) {
    try {
        d.Open(path);
    } catch (const Error& e) {
        return fail(e.message());
    }
    return std::nullopt;
}

// --channel C (default 0), checked against the file.
std::optional<int> channelOption(const Parsed& p, const TBiomechData& d, const QString& file,
                                 int& ch) {
    // Held in 64 bits until it has been compared with MaxCh; narrowing first could turn a huge
    // number into a valid channel. Without the option channel 0 is used, and it is checked as
    // well, so a file with no channels is refused.
    int64_t c = 0;
    if (const auto v = p.get(QStringLiteral("--channel"))) {
        if (!toInt(v->first(), c) || c < 0)
            return usage(QStringLiteral("--channel needs a channel number from 0"));
    }
    if (c >= d.MaxCh) return usage(channelProblem(d, file, c));
    ch = int(c);
    return std::nullopt;
}

// --fps R (default 30). A bad rate is refused with exit status 1.
std::optional<int> fpsOption(const Parsed& p, TimeBase& tb) {
    // `tb` is written only after a good parse; without the option the caller's default stays.
    if (const auto v = p.get(QStringLiteral("--fps"))) {
        QString problem;
        const auto parsed = TimeBase::parse(v->first(), &problem);
        if (!parsed) return fail(QStringLiteral("--fps: ") + problem);
        tb = *parsed;
    }
    return std::nullopt;
}

// --format text|csv|xlsx (default text).
std::optional<int> formatOption(const Parsed& p, TableFormat& format) {
    if (const auto v = p.get(QStringLiteral("--format"))) {
        const auto f = TableFormatFromName(v->first());
        if (!f) return usage(QStringLiteral("--format needs text, csv or xlsx"));
        format = *f;
    }
    return std::nullopt;
}

// --smooth LIST, --derivative, --double-derivative.
std::optional<int> filterOptions(const Parsed& p, FilterFlags& f) {
    if (const auto v = p.get(QStringLiteral("--smooth"))) {
        // An empty list splits into one empty part and is refused, as is a stray comma in "1,,3".
        // Numbers may repeat and come in any order, since each one only sets its flag.
        const QStringList parts = v->first().split(u',');
        for (const QString& s : parts) {
            if (s == u"1")
                f.Smooth = true;
            else if (s == u"2")
                f.Smooth2 = true;
            else if (s == u"3")
                f.Smooth3 = true;
            else
                return usage(
                    QStringLiteral("--smooth needs a comma-separated choice of 1, 2 and 3"));
        }
    }
    // Both flags are set before the clash is tested, so the caller's flags are usable only when
    // nullopt comes back.
    f.Derivative = p.has(QStringLiteral("--derivative"));
    f.DoubleDerivative = p.has(QStringLiteral("--double-derivative"));
    if (f.Derivative && f.DoubleDerivative)
        return usage(QStringLiteral("--derivative and --double-derivative exclude each other"));
    return std::nullopt;
}

int info(const QStringList& args) {
    // No options exist here, so parse() is not used, and an argument that starts with "-" is
    // refused outright.
    if (args.size() != 1 || args[0].startsWith(u'-'))
        return usage(QStringLiteral("bdf info needs exactly one FILE"));
    // Comes before the file is opened: with standard output appended to FILE, the report would be
    // written into the data being described.
    if (StdoutRefused({args[0]})) return kFileFailed;
    TBiomechData d;
    if (auto r = openData(d, args[0])) return *r;
    QString text;
    // The report is collected in a string and sent as one UTF-8 block, while error messages use
    // the local 8-bit encoding.
    QTextStream o(&text);
    o << "File: " << args[0] << "\n";
    o << "Version: " << d.FileType << " (" << kBdfSignatures[d.FileType] << "), " << d.SampleWidth()
      << "-byte samples\n";
    o << "Channels: " << d.MaxCh << "\n";
    for (int c = 0; c < d.MaxCh; ++c)
        o << "  " << c << "\t" << d.ChannelName(c) << "\tunit " << d.ChannelUnitName(c)
          << "\tslope " << QString::number(d.ChannelSlope(c), 'g', 17) << "\tintercept "
          << QString::number(d.ChannelIntercept(c), 'g', 17) << "\n";
    const int64_t sets = d.SampleSets();
    // This command has no --fps, so the samples per second come from a default TimeBase.
    o << "Sample sets per frame (ChInt): " << d.ChInt << " ("
      << qint64(TimeBase().sampleRate(d.ChInt)) << " samples per second)\n";
    o << "DataStartTC: " << d.DataStartTC << "\n";
    o << "Whole sample sets: " << sets << "\n";
    // The frame of the last sample set is found by whole division. With a start of 100, 4 sets per
    // frame and 10 sets in all, (10 - 1) / 4 = 2 gives frames 100 to 102, the last holding just
    // two sets.
    if (sets > 0)
        o << "Frames: " << d.DataStartTC << " to " << d.DataStartTC + (sets - 1) / d.ChInt << "\n";
    else
        o << "Frames: none\n";
    // QTextStream buffers its output, so `text` is complete only after this flush.
    o.flush();
    const QByteArray b = text.toUtf8();
    std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
    // stdout is buffered too, so a full disk or closed pipe may show up only when it is flushed.
    return std::fflush(stdout) == 0 ? kOk : outputFailed();
}

int values(const QStringList& args) {
    QString problem;
    const auto p =
        parse(args, {{"--channel", 1}, {"--from", 1}, {"--to", 1}, {"--fps", 1}}, problem);
    if (!p) return usage(problem);
    // Raw values carry no time; the rate is checked so that every bdf command takes it alike.
    TimeBase tb;
    if (auto r = fpsOption(*p, tb)) return *r;
    // --channel has a default in channelOption, but this command insists on it being given.
    if (p->files.size() != 1 || !p->has("--channel") || !p->has("--from") || !p->has("--to"))
        return usage(QStringLiteral("bdf values needs FILE, --channel, --from and --to"));
    int64_t from = 0, to = 0;
    if (!toInt(p->get("--from")->first(), from) || !toInt(p->get("--to")->first(), to))
        return usage(QStringLiteral("--from and --to need frame numbers"));
    if (from > to) return usage(QStringLiteral("--from %1 comes after --to %2").arg(from).arg(to));
    const QString& file = p->files[0];
    if (StdoutRefused({file})) return kFileFailed;
    TBiomechData d;
    if (auto r = openData(d, file)) return *r;
    int ch = 0;
    if (auto r = channelOption(*p, d, file, ch)) return *r;
    if (auto r = scalingRefused(d, file, ch)) return *r;
    {
        // The frames asked for, cut to the data's (with a warning), before any arithmetic on them.
        const int64_t sets = d.SampleSets();
        // The frame limits are held in 64 bits, so the sums below cannot wrap even when the data
        // starts near the end of the 32-bit range.
        const int64_t firstFrame = d.DataStartTC;
        const int64_t lastFrame = firstFrame + (sets - 1) / std::max<int64_t>(1, d.ChInt);
        // G's first sample ends the print, so G one past the last frame still prints all of it.
        const int64_t f = std::max(from, firstFrame), t = std::min(to, lastFrame + 1);
        // Must come before the range test, since without sample sets `lastFrame` names no frame
        // that exists.
        if (sets <= 0)
            return fail(QStringLiteral("%1: The data file holds no samples to print.").arg(file));
        // The second test is needed because `t` may be one past the last frame. With data in
        // frames 100 to 102, asking for 103 to 103 gives f = t = 103, which passes the first test
        // yet holds no samples.
        if (f > t || f > lastFrame)
            return fail(QStringLiteral("%1: the frames %2 to %3 hold no samples (the data's frames "
                                       "are %4 to %5)")
                            .arg(file)
                            .arg(from)
                            .arg(to)
                            .arg(firstFrame)
                            .arg(lastFrame));
        // For data in frames 100 to 102, a request for 0 to 500 becomes 100 to 103 and warns,
        // naming 102 as the last frame printed. A --to of exactly 103 is left as it is, so it
        // gives no warning.
        if (f != from || t != to)
            warn(QStringLiteral("%1: the frames %2 to %3 reach outside the data's frames (%4 to "
                                "%5); printing frames %6 to %7")
                     .arg(file)
                     .arg(from)
                     .arg(to)
                     .arg(firstFrame)
                     .arg(lastFrame)
                     .arg(f)
                     .arg(std::min(t, lastFrame)));
        // From here on the range lies within the data, which the count and the sample offset below
        // depend on.
        from = f;
        to = t;
    }

    // Read and print in blocks, so that a long range needs no more memory than a short one.
    const int64_t total = d.ReadData2Count(from, to, ch);
    // Index of the first sample set to read, counted from the start of the data: frame 102 in data
    // that starts at 100 with 4 sets per frame gives (102 - 100) * 4 = 8.
    const int64_t first = (from - d.DataStartTC) * d.ChInt;
    constexpr int64_t kBlock = 1 << 16;
    std::vector<float> buf;
    std::vector<char> out;
    try {
        for (int64_t done = 0; done < total;) {
            const int64_t n = std::min(kBlock, total - done);
            buf.resize(size_t(n));
            d.ReadChannel(ch, first + done, n, buf.data());
            // 64 characters per line are enough for the longest one: 20 for a 64-bit frame, 19 for
            // the set within it, 15 for a nine-digit float, two tabs and the line end make 57. A
            // wider format needs a larger factor.
            out.resize(size_t(n) * 64);
            char* o = out.data();
            for (int64_t i = 0; i < n; ++i) {
                const int64_t k = done + i;
                // `k` counts from the first printed sample across blocks, so lines do not depend
                // on where a block ends. With from = 100 and 4 sets per frame, k = 9 prints frame
                // 102 and set 1.
                o = std::to_chars(o, o + 24, from + k / d.ChInt).ptr;
                *o++ = '\t';
                o = std::to_chars(o, o + 24, k % d.ChInt).ptr;
                *o++ = '\t';
                // Nine significant digits are enough to read back the same float. to_chars ignores
                // the locale, so the decimal separator is a point for every user.
                o = std::to_chars(o, o + 32, double(buf[size_t(i)]), std::chars_format::general, 9)
                        .ptr;
                *o++ = '\n';
            }
            const size_t len = size_t(o - out.data());
            // A short write ends the command at once, so a long range does not go on being read
            // for a pipe that has closed.
            if (std::fwrite(out.data(), 1, len, stdout) != len) return outputFailed();
            done += n;
        }
    } catch (const Error& e) {
        return fail(e.message());
    }
    return std::fflush(stdout) == 0 ? kOk : outputFailed();
}

int exportCommand(const QStringList& args) {
    QString problem;
    const auto p = parse(args,
                         {{"-o", 1},
                          {"--channel", 1},
                          {"--range", 2},
                          {"--format", 1},
                          {"--smooth", 1},
                          {"--derivative", 0},
                          {"--double-derivative", 0},
                          {"--fps", 1}},
                         problem);
    if (!p) return usage(problem);
    if (p->files.size() != 1 || !p->has("-o"))
        return usage(QStringLiteral("bdf export needs FILE and -o OUT"));
    // Format, filters and rate are settled before any file is touched, so a typing error is
    // reported even when FILE is missing.
    TableFormat format = TableFormat::Text;
    if (auto r = formatOption(*p, format)) return *r;
    FilterFlags flags;
    if (auto r = filterOptions(*p, flags)) return *r;
    TimeBase tb;
    if (auto r = fpsOption(*p, tb)) return *r;
    bool ranged = false;
    // These values stand only when --range is absent; `ranged` goes along with them so that the
    // range check can tell the two cases apart.
    int64_t start = -1, end = 0;
    if (const auto v = p->get("--range")) {
        if (!toInt(v->at(0), start) || !toInt(v->at(1), end))
            return usage(QStringLiteral("--range needs two frame numbers"));
        if (start > end)
            return usage(
                QStringLiteral("--range %1 %2 runs backwards: START must not come after END")
                    .arg(start)
                    .arg(end));
        ranged = true;
    }
    const QString& file = p->files[0];
    const QString out = p->get("-o")->first();
    // Must come before the data is opened and the output created, as an OUT that is the same file
    // as FILE would be overwritten while it is being read.
    if (OutputRefused(out, {file})) return kFileFailed;
    TBiomechData d;
    if (auto r = openData(d, file)) return *r;
    int ch = 0;
    if (auto r = channelOption(*p, d, file, ch)) return *r;
    if (auto r = scalingRefused(d, file, ch)) return *r;
    // Gives either an error, which ends the command, or a usable range with an optional warning.
    // The start and end it returns replace those typed, so the header and the samples describe the
    // same frames.
    const ExportRange range = CheckNonSegmentRange(d, ranged, start, end);
    if (!range.ok()) return fail(QStringLiteral("%1: %2").arg(file, range.error));
    if (!range.warning.isEmpty()) warn(QStringLiteral("%1: %2").arg(file, range.warning));
    start = range.start;
    end = range.end;
    try {
        const TZKTHeaderInfo h =
            NonSegmentHeader(file, ChannelEntry(d, ch),
                             ChannelUnitText(d.ChannelUnitName(ch), flags), ranged, start, end);
        // Text goes straight to OUT with the user's decimal separator. For csv and xlsx,
        // WriteDataExportTable is given a callback that writes the same text export to a path it
        // is handed, there with a point whatever the user's setting. Header, filters and range
        // must stay the same in both calls, or the formats would differ in content.
        if (format == TableFormat::Text)
            CreateNonSegmentFile(out, d, ch, range.span(), h, flags, UserDecimalSeparator(), {},
                                 tb);
        else
            WriteDataExportTable(
                format, out, DataExportKind::NonSegmented, h.Line[2],
                ValueHeading(h.Line[2], ChannelUnitText(d.ChannelUnitName(ch), flags)),
                [&](const QString& text) {
                    CreateNonSegmentFile(text, d, ch, range.span(), h, flags, u'.', {}, tb);
                });
    } catch (const Error& e) {
        return fail(e.message());
    }
    return kOk;
}

int segment(const QStringList& args) {
    QString problem;
    const auto p = parse(args,
                         {{"-o", 1},
                          {"--record", 1},
                          {"--event", 1},
                          {"--format", 1},
                          {"--channel", 1},
                          {"--smooth", 1},
                          {"--derivative", 0},
                          {"--double-derivative", 0},
                          {"--fps", 1}},
                         problem);
    if (!p) return usage(problem);
    // Two positional arguments are needed in this order: the data file, then the document.
    if (p->files.size() != 2 || !p->has("-o") || !p->has("--record") || !p->has("--event"))
        return usage(QStringLiteral("bdf segment needs FILE, DOC, -o OUT, --record and --event"));
    TableFormat format = TableFormat::Text;
    if (auto r = formatOption(*p, format)) return *r;
    FilterFlags flags;
    if (auto r = filterOptions(*p, flags)) return *r;
    TimeBase tb;
    if (auto r = fpsOption(*p, tb)) return *r;
    int64_t record = 0, event = 0;
    // Only the sign can be checked here; the upper limits depend on the document and are tested
    // once it is open.
    if (!toInt(p->get("--record")->first(), record) || record < 0)
        return usage(QStringLiteral("--record needs a record number from 0"));
    if (!toInt(p->get("--event")->first(), event) || event < 0)
        return usage(QStringLiteral("--event needs an element number from 0"));
    const QString& file = p->files[0];
    const QString& docPath = p->files[1];
    const QString out = p->get("-o")->first();
    // Both inputs are listed, so OUT may be neither the data file nor the document.
    if (OutputRefused(out, {file, docPath})) return kFileFailed;

    // The export reads only the document's labels and breakpoints, so magnitudes written with a
    // point read as well as those with the user's separator.
    TBKEvent doc;
    // The inner try deals with magnitudes written with another separator than the user's; the
    // outer one reports what is left. If the user's separator is already a point, a second reading
    // would fail the same way, so the exception is passed on.
    try {
        bool valid = false;
        try {
            valid = doc.Open(docPath, UserDecimalSeparator());
        } catch (const ConvertError&) {
            if (UserDecimalSeparator() == u'.') throw;
            // Starts the second reading from an empty document, so nothing the broken-off first
            // one may have added remains.
            doc = TBKEvent();
            valid = doc.Open(docPath, u'.');
        }
        // Open returns false, without throwing, when the header is none of the known document
        // headers.
        if (!valid)
            return fail(QStringLiteral("%1 is an invalid Motion Analysis File").arg(docPath));
    } catch (const Error& e) {
        return fail(QStringLiteral("%1: %2").arg(docPath, e.message()));
    }
    // Compared in 64 bits before `record` is cut to int below. The record must be checked before
    // the element, since the element count is asked of that record.
    if (record >= doc.RecordCount())
        return usage(QStringLiteral("%1 has no record %2 (it has %3, counted from 0)")
                         .arg(docPath)
                         .arg(record)
                         .arg(doc.RecordCount()));
    if (event >= doc.CountEventInfo(int(record)))
        return usage(QStringLiteral("record %1 of %2 has no element %3 (it has %4, counted from 0)")
                         .arg(record)
                         .arg(docPath)
                         .arg(event)
                         .arg(doc.CountEventInfo(int(record))));
    TBiomechData d;
    if (auto r = openData(d, file)) return *r;
    int ch = 0;
    if (auto r = channelOption(*p, d, file, ch)) return *r;
    if (auto r = scalingRefused(d, file, ch)) return *r;
    // An empty text means there are samples. This is asked before the export starts, so no OUT is
    // created for a file without any.
    if (const QString none = NoSamplesToExport(d); !none.isEmpty())
        return fail(QStringLiteral("%1: %2").arg(file, none));
    try {
        const TZKTHeaderInfo h =
            SegmentHeader(docPath, file, doc.RecordLabel(int(record)),
                          doc.EventName(int(record), int(event)), ChannelEntry(d, ch));
        // As in exportCommand, the text format is written directly and the table formats go
        // through a callback, with the same document, header, flags and rate in both.
        if (format == TableFormat::Text)
            CreateSegmentFile(out, doc, d, h, int(event), int(record), ch, flags, {}, tb);
        else
            WriteDataExportTable(
                format, out, DataExportKind::Segmented, h.Line[5] + u' ' + h.Line[4],
                ValueHeading(h.Line[5], ChannelUnitText(d.ChannelUnitName(ch), flags)),
                [&](const QString& text) {
                    CreateSegmentFile(text, doc, d, h, int(event), int(record), ch, flags, {}, tb);
                });
    } catch (const Error& e) {
        return fail(e.message());
    }
    return kOk;
}

int save(const QStringList& args) {
    QString problem;
    const auto p = parse(
        args, {{"--name", 1}, {"--unit", 1}, {"--slope", 1}, {"--intercept", 1}, {"--resync", 2}},
        problem);
    if (!p) return usage(problem);
    if (p->files.size() != 2) return usage(QStringLiteral("bdf save needs FILE and OUT"));

    // Every edit is checked before the file is read.
    struct Edit {
        QString option;
        int64_t channel = 0;
        QString text;
        double value = 0;
        int64_t v = 0, dd = 0;
    };
    // One entry per option in the order typed, so the same option may be given for several
    // channels.
    std::vector<Edit> edits;
    for (const auto& [opt, vals] : p->options) {
        Edit e;
        e.option = opt;
        if (opt == u"--resync") {
            if (!toInt(vals[0], e.v) || !toInt(vals[1], e.dd))
                return usage(QStringLiteral("--resync needs two frame numbers"));
        } else {
            // Splits at the first "=", so a name may hold more of them: "0=a=b" names channel 0
            // "a=b". Text after it is taken as it stands, blanks and empty text included. "=x" is
            // refused, because an empty channel number does not parse.
            const qsizetype eq = vals[0].indexOf(u'=');
            if (eq < 0 || !toInt(vals[0].left(eq), e.channel) || e.channel < 0)
                return usage(
                    QStringLiteral("%1 needs C=VALUE with a channel number C from 0").arg(opt));
            e.text = vals[0].mid(eq + 1);
            if (opt == u"--slope" || opt == u"--intercept") {
                try {
                    // The separator is a point whatever the user's setting, so a command line
                    // means the same for every user.
                    e.value = StrToFloat(e.text, u'.');
                    // The result is not kept; the call stands in this try block so that a
                    // ConvertError from it is reported before the file is opened.
                    DoubleToReal48(e.value);
                    // The file is not open yet, so the channel's other number is unknown: a new
                    // slope is tested with an intercept of 0, a new intercept with a slope of 1.
                    if (!scalingFits(opt == u"--slope" ? e.value : 1.0,
                                     opt == u"--intercept" ? e.value : 0.0))
                        return usage(
                            QStringLiteral("%1 %2: channel %3 would take values beyond the "
                                           "numbers an export can hold")
                                .arg(opt, vals[0])
                                .arg(e.channel));
                } catch (const ConvertError& err) {
                    return usage(QStringLiteral("%1: %2").arg(opt, err.message()));
                }
            }
        }
        edits.push_back(e);
    }

    const QString& file = p->files[0];
    const QString& out = p->files[1];
    if (OutputRefused(out, {file})) return kFileFailed;
    TBiomechData d;
    if (auto r = openData(d, file)) return *r;
    // Edits are applied in memory in the order typed. For the same channel and option the last one
    // wins, while several --resync shifts add up. A refusal in this loop comes before Save, so OUT
    // has not been written.
    for (const Edit& e : edits) {
        if (e.option == u"--resync") {
            int64_t shift = 0, tc = 0;
            // The start moves by the first number minus the second: "--resync 150 100" with data
            // starting at frame 10 gives 10 + 50 = 60. Both steps are checked for 64-bit overflow,
            // and the sum must then fit the 32-bit start; the order of the tests matters, as `tc`
            // has a meaning only if neither step overflowed.
            if (__builtin_sub_overflow(e.v, e.dd, &shift) ||
                __builtin_add_overflow(int64_t(d.DataStartTC), shift, &tc) ||
                tc < std::numeric_limits<int32_t>::min() ||
                tc > std::numeric_limits<int32_t>::max())
                return usage(QStringLiteral("--resync %1 %2 moves the start beyond the frames a "
                                            "data file can hold")
                                 .arg(e.v)
                                 .arg(e.dd));
            d.DataStartTC = int32_t(tc);
            continue;
        }
        // Channel numbers can be checked only now that the file tells how many it has; the test
        // also makes the narrowing to int below exact.
        if (e.channel >= d.MaxCh) return usage(channelProblem(d, file, e.channel));
        const int c = int(e.channel);
        // --resync has been dealt with above and parse() admits no other names, so the last branch
        // can only be --intercept. A new option in the parse() table needs its own branch here.
        if (e.option == u"--name")
            d.SetChannelName(c, e.text);
        else if (e.option == u"--unit")
            d.SetChannelUnitName(c, e.text);
        else if (e.option == u"--slope")
            d.SetChannelSlope(c, e.value);
        else
            d.SetChannelIntercept(c, e.value);
    }
    // Save, CopyData and WriteClose must all succeed for the command to return 0. An Error from
    // any of them leads to WriteCancel before the message is printed.
    try {
        d.Save(out);
        d.CopyData();
        d.WriteClose();
    } catch (const Error& e) {
        d.WriteCancel();
        return fail(e.message());
    }
    return kOk;
}

int elementStatsCommand(const QStringList& args) {
    QString problem;
    const auto p = parse(args,
                         {{"--record", 1},
                          {"--channel", 1},
                          {"--smooth", 1},
                          {"--derivative", 0},
                          {"--double-derivative", 0},
                          {"--fps", 1}},
                         problem);
    if (!p) return usage(problem);
    if (p->files.size() != 2 || !p->has("--record") || !p->has("--channel"))
        return usage(QStringLiteral("bdf element-stats needs FILE, DOC, --record and --channel"));
    FilterFlags flags;
    if (auto r = filterOptions(*p, flags)) return *r;
    TimeBase tb;
    if (auto r = fpsOption(*p, tb)) return *r;
    int64_t record = 0, channel = 0;
    // The document is not opened here, so the record has no count to be compared with. The limit
    // of 0x7fffffff keeps the cast to int below from changing the number; the channel is passed on
    // in 64 bits and needs no such limit.
    if (!toInt(p->get("--record")->first(), record) || record < 0 || record > 0x7fffffff)
        return usage(QStringLiteral("--record needs a record number from 0"));
    if (!toInt(p->get("--channel")->first(), channel) || channel < 0)
        return usage(QStringLiteral("--channel needs a channel number from 0"));
    return elementStats(p->files[0], p->files[1], int(record), channel, flags, tb);
}

} // namespace

// Takes the arguments after "bdf". The subcommand's name is cut off before its handler runs, so
// handlers count their files from 0; a missing or unknown name prints the usage and returns 2.
int bdfCommand(const QStringList& args) {
    if (args.isEmpty())
        return usage(QStringLiteral("bdf needs info, values, export, segment or save"));
    const QString sub = args[0];
    const QStringList rest = args.mid(1);
    if (sub == u"info") return info(rest);
    if (sub == u"values") return values(rest);
    if (sub == u"export") return exportCommand(rest);
    if (sub == u"segment") return segment(rest);
    if (sub == u"save") return save(rest);
    if (sub == u"element-stats") return elementStatsCommand(rest);
    return usage(QStringLiteral("unknown bdf command '%1'").arg(sub));
}

} // namespace zuka::tool
