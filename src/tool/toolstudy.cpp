/*
 * Turns task-analysis documents, and for elementStats a biomechanical data file too, into one
 * tab-separated table on standard output. Each command first settles its arguments, then asks
 * StdoutRefused about its input files, loads them, builds the whole table in memory and hands it
 * to writeTable as the last step. Messages and warnings go to standard error, so standard output
 * carries nothing but the table. The helpers return exit codes, which lets a command end with the
 * result of usage, fail or writeTable directly. No state is kept between calls.
 */
#include "toolstudy.h"

#include "toolargs.h"

#include "common/errors.h"
#include "common/numtext.h"
#include "common/timebase.h"
#include "data/biomechdata.h"
#include "data/conditioning.h"
#include "data/elementstats.h"
#include "data/exportrange.h"
#include "reports/agreement.h"
#include "reports/exposure.h"
#include "reports/resulttext.h"
#include "taskdoc/bkevent.h"

#include <QFileInfo>
#include <cstdio>
#include <optional>

namespace zuka::tool {

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

void printErr(const QString& s) {
    const QByteArray b = (QStringLiteral("zukatool: ") + s + u'\n').toLocal8Bit();
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stderr);
}

// The text goes out through fputs, not as a printf format, so a percent sign in it would be
// printed as it stands.
int usage(const QString& problem, const char* text) {
    printErr(problem);
    std::fputs("Usage:\n", stderr);
    std::fputs(text, stderr);
    return kUsage;
}

int fail(const QString& message) {
    printErr(message);
    return kFailed;
}

bool toInt(const QString& text, int& value) {
    return TryStrToInt(text, value);
}

// Reads a task-analysis document; magnitudes written with a point read as well as those with the
// user's separator (only labels and breakpoints matter here). Returns the exit code on failure.
std::optional<int> loadDocument(const QString& path, TBKEvent& doc) {
    try {
        bool valid = false;
        try {
            valid = doc.Open(path, UserDecimalSeparator());
        } catch (const ConvertError&) {
            // With a point as the user's separator the second attempt would only repeat the first,
            // so the error is passed on instead.
            if (UserDecimalSeparator() == u'.') throw;
            // The failed Open may have filled part of the document; a fresh one keeps those
            // leftovers out of the second reading.
            doc = TBKEvent();
            valid = doc.Open(path, u'.');
        }
        // Open reports trouble in two ways, a false result and an exception; both end here as exit
        // code 1 with the path in the message.
        if (!valid) return fail(QStringLiteral("%1 is an invalid Motion Analysis File").arg(path));
    } catch (const Error& e) {
        return fail(QStringLiteral("%1: %2").arg(path, e.message()));
    }
    // Warnings do not stop the command: the document is still used. Further lines are indented so
    // that they read as part of the same message.
    const QString warnings = FormatReadWarnings(doc.ReadWarnings);
    if (!warnings.isEmpty()) {
        QString text = warnings;
        text.replace(u'\n', QStringLiteral("\n    "));
        printErr(QStringLiteral("warning: %1: %2").arg(path, text));
    }
    return std::nullopt;
}

// The flush belongs to the check: stdout is buffered, so a full disk may show up only when the
// buffer is written out, after fwrite has reported every byte as taken.
int writeTable(const QByteArray& bytes) {
    if (std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout) !=
            static_cast<size_t>(bytes.size()) ||
        std::fflush(stdout) != 0)
        return fail(QStringLiteral("cannot write to standard output"));
    return kOk;
}

} // namespace

int agree(const QStringList& args) {
    QStringList files;
    // Left empty without --record, which Agreement receives as it is and takes to mean all
    // records.
    std::optional<int> record;
    int tolerance = kDefaultAgreementTolerance;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == u"--record") {
            int r = 0;
            // The bounds test comes first, so args[++i] is never read past the end when the option
            // is the last argument. The increment also keeps the value from being taken as a file
            // name.
            if (i + 1 >= args.size() || !toInt(args[++i], r) || r < 0)
                return usage(QStringLiteral("--record needs a record number from 0"),
                             ZUKA_TOOL_STUDY_USAGE);
            record = r;
        } else if (a == u"--tolerance") {
            if (i + 1 >= args.size() || !toInt(args[++i], tolerance) || tolerance < 0)
                return usage(QStringLiteral("--tolerance needs a number of frames from 0"),
                             ZUKA_TOOL_STUDY_USAGE);
        } else if (a.startsWith(u"--")) {
            // Only a double dash marks an option here; an argument such as -x is counted as a
            // document name.
            return usage(QStringLiteral("agree has no option '%1'").arg(a), ZUKA_TOOL_STUDY_USAGE);
        } else {
            files << a;
        }
    }
    if (files.size() != 2)
        return usage(QStringLiteral("agree needs two documents, A and B"), ZUKA_TOOL_STUDY_USAGE);
    if (StdoutRefused(files)) return kFailed;
    TBKEvent A, B;
    // A value in r means the load failed and its message is already printed, so the code is
    // returned without another one.
    if (auto r = loadDocument(files[0], A)) return *r;
    if (auto r = loadDocument(files[1], B)) return *r;
    QByteArray text;
    try {
        const std::vector<AgreementRow> rows = Agreement(A, B, record, tolerance);
        // The table is always written with a point, whatever separator the documents were read
        // with.
        text = TabSeparatedText(AgreementTable(rows, files[0], files[1], tolerance, u'.'));
    } catch (const Error& e) {
        return fail(QStringLiteral("%1 and %2: %3").arg(files[0], files[1], e.message()));
    }
    return writeTable(text);
}

int exposure(const QStringList& args) {
    QString path, list;
    // -1 stands for "not given": a parsed record below 0 is refused, so the check after the loop
    // can tell a missing --record from record 0.
    int record = -1;
    int start = 0, end = kFullRangeEnd;
    TimeBase tb;
    // Kept apart from the list itself, so an empty --exertions value counts as given and is left
    // to ExertionElements.
    bool haveList = false;
    const auto problem = [](const QString& text) { return usage(text, ZUKA_TOOL_STUDY_USAGE); };
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool value = i + 1 < args.size();
        if (a == u"--record") {
            if (!value || !toInt(args[++i], record) || record < 0)
                return problem(QStringLiteral("--record needs a record number from 0"));
        } else if (a == u"--exertions") {
            if (!value) return problem(QStringLiteral("--exertions needs element names"));
            list = args[++i];
            haveList = true;
        } else if (a == u"--range") {
            // Both numbers must follow: with 5 arguments and --range at index 3, 3 + 2 >= 5 gives
            // the usage text. Equal numbers pass, as a range of one frame.
            if (i + 2 >= args.size() || !toInt(args[i + 1], start) || !toInt(args[i + 2], end))
                return problem(QStringLiteral("--range needs two frame numbers"));
            if (start > end)
                return problem(QStringLiteral("--range: ") + BackwardRangeProblem(start, end));
            i += 2;
        } else if (a == u"--fps") {
            if (!value) return problem(QStringLiteral("--fps needs a value"));
            QString why;
            const auto parsed = TimeBase::parse(args[++i], &why);
            if (!parsed) return fail(QStringLiteral("--fps: ") + why);
            tb = *parsed;
        } else if (a.startsWith(u"--")) {
            return problem(QStringLiteral("exposure has no option '%1'").arg(a));
        } else if (path.isEmpty()) {
            path = a;
        } else {
            return problem(QStringLiteral("exposure takes one DOC"));
        }
    }
    if (path.isEmpty() || record < 0 || !haveList)
        return problem(QStringLiteral("exposure needs DOC, --record and --exertions"));
    if (StdoutRefused({path})) return kFailed;
    TBKEvent doc;
    if (auto r = loadDocument(path, doc)) return *r;
    // Records count from 0, so a document with 3 records has 0 to 2 and asking for 3 is refused
    // before any computing.
    if (!doc.IsRecord(record))
        return fail(QStringLiteral("%1 has no record %2 (it has %3, counted from 0)")
                        .arg(path)
                        .arg(record)
                        .arg(doc.RecordCount()));
    QByteArray text;
    try {
        const std::vector<int> exertions = ExertionElements(doc, record, list);
        const ExposureResult r = Exposure(doc, record, exertions, start, end, tb);
        text = TabSeparatedText(ExposureTable(doc, record, r, exertions, start, end, tb, u'.'));
    } catch (const Error& e) {
        return fail(QStringLiteral("%1: %2").arg(path, e.message()));
    }
    return writeTable(text);
}

// Takes values that are already parsed. The channel must be 0 or more on entry, since only its
// upper bound is tested here.
int elementStats(const QString& dataFile, const QString& docFile, int record, int64_t channel,
                 const FilterFlags& flags, TimeBase tb) {
    if (StdoutRefused({dataFile, docFile})) return kFailed;
    TBKEvent doc;
    if (auto r = loadDocument(docFile, doc)) return *r;
    if (!doc.IsRecord(record))
        return fail(QStringLiteral("%1 has no record %2 (it has %3, counted from 0)")
                        .arg(docFile)
                        .arg(record)
                        .arg(doc.RecordCount()));
    TBiomechData data;
    try {
        data.Open(dataFile);
    } catch (const Error& e) {
        return fail(e.message());
    }
    if (channel >= data.MaxCh)
        return fail(QStringLiteral("%1 has no channel %2 (it has %3, counted from 0)")
                        .arg(dataFile)
                        .arg(channel)
                        .arg(data.MaxCh));
    // Narrowed only after the test against MaxCh in 64 bits; done earlier, 4294967296 would turn
    // into channel 0 and pass.
    const int ch = static_cast<int>(channel);
    QByteArray text;
    try {
        const ChannelSpan span{data.DataStartTC, data.ChInt, data.ChannelSamples(ch)};
        const ElementStatsResult r = ElementStats(
            doc, record, span,
            [&](int64_t first, int64_t count, float* out) {
                ReadConditioned(data, ch, first, count, flags, tb, out);
            },
            tb);
        // Frames outside the data are a warning, not a failure: the table is still written from
        // the samples that exist.
        if (r.framesOutside > 0)
            printErr(QStringLiteral("warning: %1 frames of record %2 lie outside the data file; "
                                    "their samples are left out")
                         .arg(r.framesOutside)
                         .arg(record));
        text = TabSeparatedText(ElementStatsTable(r, {}, u'.'));
    } catch (const Error& e) {
        return fail(QStringLiteral("%1 and %2: %3").arg(dataFile, docFile, e.message()));
    }
    return writeTable(text);
}

} // namespace zuka::tool
