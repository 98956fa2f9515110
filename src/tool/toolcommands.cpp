#include "tool/toolcommands.h"

#include "common/errors.h"
#include "common/numtext.h"
#include "common/textfile.h"
#include "taskdoc/bkevent.h"

#include <QFileInfo>
#include <QLocale>
#include <QTextStream>
#include <cstdio>
#include <map>
#include <optional>

namespace zuka::tool {

namespace {

constexpr int kOk = 0;
constexpr int kFileFailed = 1;
constexpr int kUsage = 2;

const char* const kUsageText =
    "Usage:\n"
    "  zukatool convert IN OUT [--format mdf3|mdf|mdt|mdt-old]\n"
    "      Reads a task-analysis document or template and writes it in another format.\n"
    "      Without --format, OUT's extension decides: .MDF3 -> mdf3, .MDF or .MAF -> mdf,\n"
    "      .MDT or .DEF -> mdt.\n"
    "  zukatool info DOC\n"
    "      Shows the records, their elements and their breakpoint counts.\n"
    "\n"
    "Magnitudes are read and written with the decimal separator of LC_NUMERIC.\n"
    "Exit status: 0 done, 1 a file could not be read or written, 2 wrong usage.\n";

void printErr(const QString& s) {
    const QByteArray b = s.toLocal8Bit();
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stderr);
    std::fputc('\n', stderr);
}

int usage(const QString& problem = {}) {
    if (!problem.isEmpty()) printErr(QStringLiteral("zukatool: ") + problem);
    std::fputs(kUsageText, stderr);
    return kUsage;
}

int fail(const QString& message) {
    printErr(QStringLiteral("zukatool: ") + message);
    return kFileFailed;
}

// The decimal separator of LC_ALL / LC_NUMERIC / LANG, as the user's other programs use it.
QChar decimalSeparator() {
    const QString dp = QLocale::system().decimalPoint();
    return dp.isEmpty() ? QChar(u'.') : dp.at(0);
}

enum class Kind { Document, Template, Invalid };

struct Loaded {
    Kind kind = Kind::Invalid;
    QString header;
};

// Reads IN as a document or a template, by its first line.
Loaded load(const QString& path, TBKEvent& doc, QChar sep) {
    const QByteArray bytes = ReadFileBytes(path);
    const TextLines t = ParseTextLines(bytes);
    Loaded l;
    if (t.lines.empty()) return l;
    l.header = t.lines.front().toString();
    if (l.header == kHeaderMAF3 || l.header == kHeaderMAF || l.header == kHeaderMAF2) {
        l.kind = Kind::Document;
        doc.MAFFileName = path;
        doc.ReadDocument(bytes, sep);
    } else if (l.header == kHeaderDefault2 || l.header == kHeaderDefault) {
        l.kind = Kind::Template;
        doc.ReadTemplate(bytes, sep);
    }
    return l;
}

std::optional<QString> formatFromExtension(const QString& out) {
    const QString ext = QFileInfo(out).suffix().toUpper();
    if (ext == u"MDF3") return QStringLiteral("mdf3");
    if (ext == u"MDF" || ext == u"MAF") return QStringLiteral("mdf");
    if (ext == u"MDT" || ext == u"DEF") return QStringLiteral("mdt");
    return std::nullopt;
}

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
    const QChar sep = decimalSeparator();
    TBKEvent doc;
    try {
        if (load(in, doc, sep).kind == Kind::Invalid)
            return fail(QStringLiteral("%1 is an invalid Motion Analysis File").arg(in));
    } catch (const Error& e) {
        return fail(QStringLiteral("%1: %2").arg(in, e.message()));
    }
    if (doc.RecordCount() == 0) {
        printErr(QStringLiteral("zukatool: %1 holds no records; %2 was not written").arg(in, out));
        return kOk;
    }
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

QString colourText(TColor c) {
    return QStringLiteral("%1 (red %2, green %3, blue %4)")
        .arg(c)
        .arg(c & 0xff)
        .arg((c >> 8) & 0xff)
        .arg((c >> 16) & 0xff);
}

int info(const QStringList& args) {
    if (args.size() != 1 || args[0].startsWith(u"--"))
        return usage(QStringLiteral("info needs exactly one DOC"));
    const QString& path = args[0];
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

    QString text;
    QTextStream o(&text);
    o << "File: " << path << "\n";
    o << "Format: " << l.header << (l.kind == Kind::Template ? " (template)" : " (document)") << "\n";
    o << "Records: " << doc.RecordCount() << "\n";
    for (int r = 0; r < doc.RecordCount(); ++r) {
        const TBKList* bks = doc.BKEvent(r);
        // Breakpoints per event index; a damaged string counts apart.
        std::map<int, qsizetype> perEvent;
        qsizetype damaged = 0;
        bks->forEach([&](const BKEntry& e) {
            try {
                ++perEvent[e.event()];
            } catch (const Error&) {
                ++damaged;
            }
        });
        o << "\nRecord " << r << ": " << doc.RecordLabels[r] << "\n";
        o << "  Parent mark: " << doc.ParentList.value(r) << "\n";
        o << "  Breakpoints: " << bks->Count() << "\n";
        o << "  Elements: " << doc.CountEventInfo(r) << "\n";
        for (int e = 0; e < doc.CountEventInfo(r); ++e) {
            TEventInfoRec info;
            doc.ReadEventInfo(r, e, info);
            o << "    " << e << ": " << info.Name << "\n";
            o << "       colour " << colourText(info.Color) << ", key " << info.Key
              << ", magnitude " << FormatFixed(info.Magnitude, 3, sep) << " " << info.Unitlabel;
            if (l.kind == Kind::Document) o << ", breakpoints " << perEvent[e];
            o << "\n";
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
    const QByteArray b = text.toLocal8Bit();
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stdout);
    return kOk;
}

} // namespace

int run(const QStringList& args) {
    if (args.isEmpty()) return usage();
    const QString cmd = args[0];
    const QStringList rest = args.mid(1);
    if (cmd == u"convert") return convert(rest);
    if (cmd == u"info") return info(rest);
    if (cmd == u"help" || cmd == u"--help" || cmd == u"-h") {
        std::fputs(kUsageText, stdout);
        return kOk;
    }
    return usage(QStringLiteral("unknown command '%1'").arg(cmd));
}

} // namespace zuka::tool
