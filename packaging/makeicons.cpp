// Renders the program's SVG icon into the PNG sizes the icon theme wants, at build time:
// makeicons ICON.svg OUTDIR SIZE... writes OUTDIR/SIZExSIZE/zukascope.png for each size.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char* argv[]) {
    // The platform is chosen while the application object is built, so this comes first; offscreen
    // lets the tool run on a build machine without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 4) {
        std::fputs("usage: makeicons ICON.svg OUTDIR SIZE...\n", stderr);
        return 2;
    }
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid()) {
        std::fprintf(stderr, "makeicons: cannot read %s\n", argv[1]);
        return 1;
    }
    const QString out = QString::fromLocal8Bit(argv[2]);
    for (int i = 3; i < argc; ++i) {
        // Text that is no number gives 0, so "abc" and "0" both end the run with code 2. Icons
        // already written for earlier sizes stay.
        const int size = QByteArray(argv[i]).toInt();
        if (size <= 0) return 2;
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        svg.render(&p);
        // Painting is finished before the image is saved below.
        p.end();
        // The second placeholder is used twice: size 48 gives OUTDIR/48x48.
        const QString folder = QStringLiteral("%1/%2x%2").arg(out).arg(size);
        if (!QDir().mkpath(folder) || !image.save(folder + QStringLiteral("/zukascope.png"))) {
            std::fprintf(stderr, "makeicons: cannot write the %d pixel icon in %s\n", size,
                         qPrintable(folder));
            return 1;
        }
    }
    return 0;
}
