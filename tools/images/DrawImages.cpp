// Draws every image the application's windows name, so that the resources hold only pictures of our own.
// Usage: ombrix_draw_images RESOURCES_DIR
#include <cstdint>
#include <cstdio>
#include <functional>
#include <set>

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "props/PropValueKeyTables.h"

namespace {

// The output folder, set by main before the first picture is drawn. The drawing helpers all end in
// save(), which supplies a transparent canvas, runs the given drawing function on it at once and
// writes a PNG into this folder.
QString g_dir;
// Failed writes are counted rather than ending the run, so one run names each file that could not
// be written; main turns the count into the exit code.
int g_failures = 0;

void save(const QString& name, int width, int height, const std::function<void(QPainter&, QRectF)>& draw)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it must be cleared before drawing.
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is saved.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        draw(painter, QRectF(0, 0, width, height));
    }
    if (!image.save(g_dir + "/" + name, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
        ++g_failures;
    }
}

void caption(QPainter& p, QRectF r, const QString& text, QColor colour, double size, bool bold = true)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // Sized in pixels, not points, so the text fills the same part of the picture at any screen
    // resolution. Fractions are cut off.
    font.setPixelSize(static_cast<int>(size));
    font.setBold(bold);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(r, Qt::AlignCenter, text);
}

// The status icon: a camera body, with 0 to 3 transfer dots lit while a camera is connected.
void statusIcon(int frame)
{
    save(QStringLiteral("M32_%1.png").arg(frame), 16, 16, [frame](QPainter& p, QRectF) {
        // Frame 0 is the grey body without a dot; the others have a dark body.
        const QColor body = frame == 0 ? QColor(120, 120, 120) : QColor(30, 30, 30);
        p.setPen(Qt::NoPen);
        p.setBrush(body);
        p.drawRoundedRect(QRectF(1, 4, 14, 10), 2, 2);
        // Reaches from y 2 to 5 and so overlaps the body, which starts at y 4, leaving no gap.
        p.drawRect(QRectF(5, 2, 6, 3));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(8, 9), 3.2, 3.2);
        // The body colour over the white disc leaves a white ring 1.2 pixels wide.
        p.setBrush(body);
        p.drawEllipse(QPointF(8, 9), 2, 2);
        if (frame > 0) {
            p.setBrush(QColor(40, 170, 60));
            // One dot per frame, moving right: x is 2.5, 5 and 7.5 for frames 1, 2 and 3.
            p.drawEllipse(QPointF(2.5 + 2.5 * (frame - 1), 15), 1.2, 1.2);
        }
    });
}

// Draws the plate the white balance pictures share, then the symbol on top. The plate's pen and
// brush are still set when the symbol runs, so a symbol must choose its own.
void whiteBalance(const QString& name, const std::function<void(QPainter&, QRectF)>& symbol)
{
    save(name, 32, 24, [&](QPainter& p, QRectF r) {
        p.setPen(QPen(QColor(200, 200, 200), 1));
        p.setBrush(QColor(60, 60, 60));
        // Half a pixel inwards, the one-pixel outline falls on whole pixels and is not cut at the
        // edge.
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        symbol(p, r);
    });
}

void textWB(const QString& name, const QString& text, double size = 10)
{
    whiteBalance(name, [&](QPainter& p, QRectF r) { caption(p, r, text, Qt::white, size); });
}

void sun(QPainter& p, QRectF r)
{
    p.setPen(QPen(QColor(255, 210, 60), 1.5));
    p.setBrush(QColor(255, 210, 60));
    const QPointF c = r.center();
    p.drawEllipse(c, 4, 4);
    for (int i = 0; i < 8; ++i) {
        // Each ray is turned about the centre from a fresh state; without save and restore the
        // shifts and angles would add up. Ray 1 is at 45 degrees, ray 2 at 90.
        p.save();
        p.translate(c);
        p.rotate(45 * i);
        // Starts at 6, outside the disc of radius 4, which leaves a gap between disc and ray.
        p.drawLine(QPointF(6, 0), QPointF(9, 0));
        p.restore();
    }
}

void sign(const QString& name, const QString& text)
{
    save(name, 16, 16, [&](QPainter& p, QRectF r) { caption(p, r, text, Qt::white, 14); });
}

// The status window's two buttons, in their four states: normal, hover, pressed, disabled.
void buttonStates(const QString& prefix, bool cross)
{
    // The three arrays go by the same index: state 3 is D, with the darker fill and the dimmest
    // mark. A new state needs an entry in each, and a higher loop bound.
    const char* states[] = {"N", "H", "P", "D"};
    const QColor fills[] = {QColor(95, 95, 95), QColor(125, 125, 125), QColor(60, 60, 60), QColor(80, 80, 80)};
    const QColor marks[] = {Qt::white, Qt::white, QColor(220, 220, 220), QColor(130, 130, 130)};
    for (int i = 0; i < 4; ++i)
        save(QStringLiteral("%1_%2.png").arg(prefix, states[i]), 16, 16, [&](QPainter& p, QRectF r) {
            p.setPen(Qt::NoPen);
            p.setBrush(fills[i]);
            p.drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
            p.setPen(QPen(marks[i], 1.8, Qt::SolidLine, Qt::RoundCap));
            if (cross) {
                p.drawLine(QPointF(5, 5), QPointF(11, 11));
                p.drawLine(QPointF(11, 5), QPointF(5, 11));
            } else {
                p.drawLine(QPointF(4.5, 8), QPointF(11.5, 8));
            }
        });
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s RESOURCES_DIR\n", argv[0]);
        return 2;
    }
    // Qt needs the application object before fonts can be used, so it comes before any drawing.
    QGuiApplication app(argc, argv);
    g_dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(g_dir);

    for (int frame = 0; frame < 4; ++frame)
        statusIcon(frame);

    // An empty text gives a fully transparent picture, but the file still exists under its name.
    sign("sign_n.png", QString());
    sign("sign_m.png", QStringLiteral("\u2212"));
    sign("sign_pm.png", QStringLiteral("\u00B1"));
    sign("sign_p.png", QStringLiteral("+"));

    // The empty symbol leaves just the plate.
    whiteBalance("WB_BLANK.png", [](QPainter&, QRectF) {});
    textWB("WB_AUTO.png", "AWB");
    textWB("WBA.png", "A");
    textWB("WBAW.png", "AW");
    textWB("WBAA.png", "AA");
    for (int i = 1; i <= 5; ++i)
        textWB(QStringLiteral("WB_CUS%1.png").arg(i), QStringLiteral("C%1").arg(i));
    whiteBalance("WB_DAYLIGHT.png", sun);
    for (int i = 1; i <= 3; ++i)
        textWB(QStringLiteral("WB_FL%1.png").arg(i), QStringLiteral("FL%1").arg(i));
    whiteBalance("WB_INC.png", [](QPainter& p, QRectF r) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 190, 90));
        p.drawEllipse(QPointF(r.center().x(), 10), 5, 5);
        p.setBrush(QColor(180, 180, 180));
        p.drawRect(QRectF(r.center().x() - 2.5, 15, 5, 4));
    });
    whiteBalance("WB_SHADE.png", [](QPainter& p, QRectF r) {
        QPainterPath roof;
        // The roof is left open at the bottom; the top edge of the wall drawn below it closes the
        // middle, and the eaves stand out 3 pixels on each side.
        roof.moveTo(r.center().x() - 9, 13);
        roof.lineTo(r.center().x(), 5);
        roof.lineTo(r.center().x() + 9, 13);
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(roof);
        p.drawRect(QRectF(r.center().x() - 6, 13, 12, 6));
    });
    textWB("WB_UW.png", "UW");
    // Every 100 K of the range, and every temperature the key table names (some lie between two of those).
    std::set<std::int64_t> temperatures;
    // Both ends are included, which makes 76 temperatures. The set drops those the table repeats,
    // so no file is drawn twice.
    for (std::int64_t kelvin = 2500; kelvin <= 10000; kelvin += 100)
        temperatures.insert(kelvin);
    // The table has no length; a row with a null key ends it.
    for (const PropValueKey* row = WBColorTempKeyTable; row->key; ++row)
        temperatures.insert(row->code);
    // 5600 gives WB_5600.png with the text 5600K. From 10000 the text has six characters and gets
    // a smaller size to fit the 32-pixel plate.
    for (const std::int64_t kelvin : temperatures)
        textWB(QStringLiteral("WB_%1.png").arg(kelvin), QStringLiteral("%1K").arg(kelvin), kelvin >= 10000 ? 7 : 8);

    buttonStates("ICON", false);
    buttonStates("EX", true);

    // Painted from back to front, as later shapes cover earlier ones: plate, camera body, the hump
    // on top, then the lens as two discs.
    save("ABOUT.png", 64, 64, [](QPainter& p, QRectF r) {
        QLinearGradient shade(r.topLeft(), r.bottomRight());
        shade.setColorAt(0, QColor(70, 90, 120));
        shade.setColorAt(1, QColor(30, 40, 60));
        p.setPen(Qt::NoPen);
        p.setBrush(shade);
        p.drawRoundedRect(r.adjusted(2, 2, -2, -2), 12, 12);
        p.setBrush(QColor(235, 235, 235));
        p.drawRoundedRect(QRectF(12, 22, 40, 26), 5, 5);
        // Ends at y 23, one pixel into the body that starts at 22, so no seam shows.
        p.drawRect(QRectF(24, 16, 16, 7));
        p.setBrush(QColor(40, 50, 70));
        p.drawEllipse(QPointF(32, 35), 9, 9);
        p.setBrush(QColor(120, 170, 230));
        p.drawEllipse(QPointF(32, 35), 5, 5);
    });
    // 1 means at least one picture was not written; wrong usage has returned 2 above.
    return g_failures == 0 ? 0 : 1;
}
