/*
 * Paints the client's images with QPainter from fixed coordinates, so each run gives the same
 * pixels. Each public function makes a Canvas of its image's size and draws on its painter back to
 * front with the shared helpers disc, ring, glow and logo, or builds a flag through pseudoFlag,
 * then returns Canvas::result(). disc and ring leave the pen at NoPen, and later fills such as the
 * house path in home rely on that. The functions share nothing but the constant colours, so they
 * can be called in any order.
 */
#include "DrawnArt.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <functional>

namespace {
const QColor BRAND(0x21, 0x5c, 0xac);
const QColor BRAND_DARK(0x16, 0x3f, 0x7a);
const QColor BRAND_LIGHT(0x5a, 0xa6, 0xff);
const QColor AMBER(0xf2, 0xa5, 0x3a);
const QColor GREEN(0x2f, 0xb4, 0x61);
const QColor GREY(0x86, 0x8e, 0x99);
const QColor RED(0xd6, 0x3a, 0x30);

// Premultiplied ARGB32 is the format QPainter draws into fastest. The transparent fill keeps every
// pixel that is not painted see-through in the saved PNG.
QImage blank(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Painting on a blank image, antialiased; the result is converted to plain ARGB32.
class Canvas
{
public:
    // image is declared before painter, so it is constructed first and painter begins on a
    // finished image. Swapping the two members would start the painter on an image not yet built.
    Canvas(int width, int height)
        : image(blank(width, height))
        , painter(&image)
    {
        // Without antialiasing the edges of discs and rings show stair steps, most of all on small
        // images like the 14 x 14 pushpin.
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
        // With no pen set, shapes that are filled straight away, such as rounded rects, get no
        // outline unless the caller sets one.
        painter.setPen(Qt::NoPen);
    }

    // Ending the painter before reading the pixels means the canvas cannot be drawn on after this
    // call. The conversion undoes the premultiplication for saving.
    QImage result()
    {
        painter.end();
        return image.convertToFormat(QImage::Format_ARGB32);
    }

    QImage image;
    QPainter painter;
};

// The brush may be a plain colour or a gradient, as glow passes.
void disc(QPainter &painter, const QPointF &centre, double radius, const QBrush &brush)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    painter.drawEllipse(centre, radius, radius);
}

// The radius is that of the stroke's centre line, and the stroke reaches width/2 to either side.
// ring(…, 17, 7, …) covers radii 13.5 to 20.5. The pen is reset so that later fills get no
// outline.
void ring(QPainter &painter, const QPointF &centre, double radius, double width, const QColor &colour)
{
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(centre, radius, radius);
    painter.setPen(Qt::NoPen);
}

// A soft disc of the colour, from the alpha at its centre through a middle stop
// (position, alpha) to nothing at its edge.
void glow(QPainter &painter, const QPointF &centre, double radius, QColor colour, int alpha,
          const QPair<double, int> &middle)
{
    QRadialGradient gradient(centre, radius);
    // colour is a copy, so setting its alpha for each stop leaves the caller's colour alone. For
    // marker the alpha is 150 at the centre, 90 at 0.55 × 30 = 16.5 px, and 0 at 30 px.
    for (const QPair<double, int> &stop : {qMakePair(0.0, alpha), middle, qMakePair(1.0, 0)}) {
        colour.setAlpha(stop.second);
        gradient.setColorAt(stop.first, colour);
    }
    disc(painter, centre, radius, gradient);
}

// The logo: a disc with a white ring inside it.
void logo(QPainter &painter, const QPointF &centre, double radius, const QColor &colour)
{
    disc(painter, centre, radius, colour);
    // The ring scales with the disc. For radius 21 its centre line is at 13.44 and its width is
    // 4.2, so the white band runs from 11.34 to 15.54 px.
    ring(painter, centre, radius * 0.64, radius * 0.2, Qt::white);
}

QFont boldFont(int pixelSize)
{
    // A pixel size rather than a point size gives the text the same size in pixels whatever the
    // screen's DPI.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(true);
    return font;
}

// A small flag of our own in the shape of the converted ones.
QImage pseudoFlag(const QColor &top, const QColor &bottom, const std::function<void(QPainter &)> &sign)
{
    // The sign is drawn after the gradient fill, while the brush is still the gradient and there
    // is no pen. The sign callback must therefore set its own pen or brush.
    Canvas canvas(32, 22);
    QLinearGradient gradient(0, 0, 0, 22);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    canvas.painter.setBrush(gradient);
    canvas.painter.drawRoundedRect(QRectF(0, 0, 32, 22), 2.5, 2.5);
    sign(canvas.painter);
    return canvas.result();
}
} // namespace

// Connecting and Connected share the brand disc and get a badge, amber or green. Disconnected and
// Held are grey, and of those only Held gets a badge.
QImage DrawnArt::trayIcon(TrayLook look)
{
    Canvas canvas(64, 64);
    QPainter &painter = canvas.painter;
    const QPointF centre(30, 30);
    const bool connected = look == TrayLook::Connecting || look == TrayLook::Connected;
    // The disc spans 2 to 58 on both axes, which leaves the lower right corner free for the badge.
    disc(painter, centre, 28, connected ? BRAND : GREY);
    if (look == TrayLook::Connecting) {
        // An open ring: still on its way.
        painter.setPen(QPen(Qt::white, 7, Qt::SolidLine, Qt::RoundCap));
        // Angles are in sixteenths of a degree. The arc starts at 12 o'clock and runs 270°
        // clockwise to 9 o'clock, so the upper left quarter is left open.
        painter.drawArc(QRectF(centre.x() - 17, centre.y() - 17, 34, 34), 90 * 16, -270 * 16);
        painter.setPen(Qt::NoPen);
    } else {
        ring(painter, centre, 17, 7, Qt::white);
    }
    const QPointF badge(51, 51);
    if (connected) {
        // The white disc is 3 px larger than the coloured one, which gives the badge a border that
        // sets it apart from the main disc.
        disc(painter, badge, 12, Qt::white);
        disc(painter, badge, 9, look == TrayLook::Connected ? GREEN : AMBER);
    } else if (look == TrayLook::Held) {
        // A no-entry sign: the traffic is held, not just disconnected.
        disc(painter, badge, 13, Qt::white);
        disc(painter, badge, 11, RED);
        // A 14 x 5 bar centred on the badge forms the sign's white stripe.
        painter.fillRect(QRectF(badge.x() - 7, badge.y() - 2.5, 14, 5), Qt::white);
    }
    return canvas.result();
}

QImage DrawnArt::mapBackground()
{
    Canvas canvas(1024, 1024);
    // The sea is dark at the top and bottom and lighter at mid-height.
    QLinearGradient sea(0, 0, 0, 1024);
    sea.setColorAt(0.0, QColor(0x0a, 0x1c, 0x33));
    sea.setColorAt(0.5, QColor(0x12, 0x35, 0x5c));
    sea.setColorAt(1.0, QColor(0x0a, 0x1c, 0x33));
    canvas.painter.fillRect(QRect(0, 0, 1024, 1024), sea);
    // The corners lie about 724 px from the centre, just beyond this 720 px radius, so the last
    // stop's alpha of 0 holds there.
    QRadialGradient glow(512, 512, 720);
    glow.setColorAt(0.0, QColor(0x2a, 0x6a, 0xa8, 70));
    glow.setColorAt(1.0, QColor(0x2a, 0x6a, 0xa8, 0));
    canvas.painter.fillRect(QRect(0, 0, 1024, 1024), glow);
    return canvas.result();
}

QImage DrawnArt::lightBackground()
{
    Canvas canvas(512, 512);
    QPainter &painter = canvas.painter;
    QLinearGradient gradient(0, 0, 512, 512);
    gradient.setColorAt(0.0, QColor(0xf8, 0xfa, 0xfd));
    gradient.setColorAt(1.0, QColor(0xd9, 0xe3, 0xef));
    painter.fillRect(QRect(0, 0, 512, 512), gradient);
    // A faint logo ring, cut by the lower right corner of a 381 x 242 dialog.
    const QPointF centre(330, 215);
    // The three rings have radii 70, 116 and 162 and alpha 14, 11 and 8, so each one is fainter
    // the further out it lies.
    for (int i = 0; i < 3; ++i)
        ring(painter, centre, 70 + i * 46, 14, QColor(0x21, 0x5c, 0xac, 14 - i * 3));
    return canvas.result();
}

QImage DrawnArt::banner()
{
    Canvas canvas(224, 79);
    QPainter &painter = canvas.painter;
    // The 1.5 px inset keeps the 1.5 px outline, which reaches 0.75 px outside the edge, within
    // the 224 x 79 image.
    const QRectF panel(1.5, 1.5, 221, 76);
    QLinearGradient gradient(0, 0, 0, 79);
    gradient.setColorAt(0, QColor(0x2b, 0x6c, 0xc4));
    gradient.setColorAt(1, BRAND_DARK);
    painter.setBrush(gradient);
    painter.setPen(QPen(QColor(255, 255, 255, 90), 1.5));
    painter.drawRoundedRect(panel, 14, 14);
    painter.setPen(Qt::NoPen);
    // The white disc is 5 px larger than the logo and frames it against the blue panel.
    disc(painter, QPointF(41, 39.5), 26, Qt::white);
    logo(painter, QPointF(41, 39.5), 21, BRAND);
    const QString name = QStringLiteral("OrvalVPN");
    const QRectF lettering(76, 0, 136, 79);
    // The font shrinks one pixel at a time until the name fits the 136 px column. It stops at 10
    // px even if the name still does not fit, and a name that fits at 30 px keeps that size.
    int pixelSize = 30;
    while (pixelSize > 10 && QFontMetricsF(boldFont(pixelSize)).horizontalAdvance(name) > lettering.width())
        --pixelSize;
    painter.setFont(boldFont(pixelSize));
    painter.setPen(Qt::white);
    // AlignVCenter centres the name on the image's full height, level with the logo.
    painter.drawText(lettering, Qt::AlignLeft | Qt::AlignVCenter, name);
    return canvas.result();
}

QImage DrawnArt::marker()
{
    Canvas canvas(60, 60);
    QPainter &painter = canvas.painter;
    const QPointF centre(30, 30);
    glow(painter, centre, 30, BRAND_LIGHT, 150, {0.55, 90});
    // The white disc is 3 px larger than the logo and gives it a rim against the blue glow.
    disc(painter, centre, 16, Qt::white);
    logo(painter, centre, 13, BRAND);
    return canvas.result();
}

QImage DrawnArt::nest()
{
    Canvas canvas(174, 174);
    QPainter &painter = canvas.painter;
    const QPointF centre(87, 87);
    // The glow's radius of 87 matches half the image, so it fades to nothing at the edges and the
    // corners stay transparent.
    glow(painter, centre, 87, QColor(0xff, 0xb3, 0x40), 120, {0.45, 50});
    // The shapes are drawn back to front: the ring, then the inner disc, then a white centre, each
    // lying on the one before.
    ring(painter, centre, 40, 9, QColor(0xff, 0xc2, 0x5e, 230));
    disc(painter, centre, 22, QColor(0xff, 0xd9, 0x8a));
    disc(painter, centre, 11, Qt::white);
    return canvas.result();
}

QImage DrawnArt::home()
{
    Canvas canvas(60, 60);
    QPainter &painter = canvas.painter;
    disc(painter, QPointF(30, 30), 29, Qt::white);
    disc(painter, QPointF(30, 30), 26, GREEN);
    QPainterPath house;
    // The roof apex is at (30, 13) and the eaves at x 14 and 46. The walls stand at x 19 and 41,
    // from y 28 down to 45.
    house.moveTo(30, 13);
    house.lineTo(46, 28);
    house.lineTo(41, 28);
    house.lineTo(41, 45);
    house.lineTo(19, 45);
    house.lineTo(19, 28);
    house.lineTo(14, 28);
    house.closeSubpath();
    QPainterPath door;
    door.addRect(26.5, 34, 7, 11);
    painter.setBrush(Qt::white);
    // Subtracting the door makes it a hole through which the green disc shows. The door reaches y
    // 45, the house's bottom edge.
    painter.drawPath(house.subtracted(door));
    return canvas.result();
}

QImage DrawnArt::factsBackground()
{
    Canvas canvas(170, 90);
    QPainter &painter = canvas.painter;
    painter.setBrush(QColor(0, 0, 0, 40));
    // This translucent black rect sits 1.5 px right of and 2.5 px below the panel drawn next. The
    // panel covers it except along its right and lower edges, where it shows as a shadow.
    painter.drawRoundedRect(QRectF(3, 4, 166, 85), 10, 10);
    QLinearGradient gradient(0, 0, 0, 90);
    // Alpha 245 and 240 leave the panel slightly see-through.
    gradient.setColorAt(0, QColor(255, 255, 255, 245));
    gradient.setColorAt(1, QColor(0xe9, 0xef, 0xf6, 240));
    painter.setBrush(gradient);
    painter.setPen(QPen(QColor(0x8c, 0x9d, 0xb1), 1));
    painter.drawRoundedRect(QRectF(1.5, 1.5, 165, 84), 9, 9);
    return canvas.result();
}

QImage DrawnArt::dedicatedIpFlag()
{
    return pseudoFlag(QColor(0x2b, 0x6c, 0xc4), BRAND_DARK, [](QPainter &painter) {
        painter.setPen(Qt::white);
        painter.setFont(boldFont(13));
        // The text is centred on the whole 32 x 22 flag.
        painter.drawText(QRectF(0, 0, 32, 22), Qt::AlignCenter, QStringLiteral("IP"));
    });
}

QImage DrawnArt::portForwardFlag()
{
    return pseudoFlag(QColor(0x27, 0xa0, 0x82), QColor(0x17, 0x6e, 0x59), [](QPainter &painter) {
        QPainterPath arrow;
        // The shaft runs from x 7 to 16 between y 9 and 13. The head runs from x 16 to the tip at
        // (25, 11), on the flag's mid-height.
        arrow.moveTo(7, 9);
        arrow.lineTo(16, 9);
        arrow.lineTo(16, 5);
        arrow.lineTo(25, 11);
        arrow.lineTo(16, 17);
        arrow.lineTo(16, 13);
        arrow.lineTo(7, 13);
        arrow.closeSubpath();
        painter.setBrush(Qt::white);
        painter.drawPath(arrow);
    });
}

QImage DrawnArt::pushpin(PinColour colour, bool enabled)
{
    Canvas canvas(14, 14);
    QPainter &painter = canvas.painter;
    // The opacity is set before any drawing, so it dims the needle, head and highlight alike.
    if (!enabled)
        painter.setOpacity(0.45);
    const QColor head = colour == PinColour::Red ? QColor(0xd8, 0x3a, 0x3a) : QColor(0x9a, 0x9f, 0xa6);
    const QColor rim = colour == PinColour::Red ? QColor(0x8e, 0x1f, 0x1f) : QColor(0x5f, 0x65, 0x6d);
    // The needle, pointing to the lower left.
    painter.setPen(QPen(QColor(0x55, 0x5a, 0x60), 1.4, Qt::SolidLine, Qt::RoundCap));
    // The needle is drawn first so that the head, centred 2.8 px away with radius 3.9, covers its
    // upper end at (7, 7).
    painter.drawLine(QPointF(7.0, 7.0), QPointF(1.5, 12.5));
    painter.setPen(QPen(rim, 1));
    painter.setBrush(head);
    painter.drawEllipse(QPointF(9.0, 5.0), 3.9, 3.9);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 170));
    // A small translucent white dot up and left of the head's centre makes a highlight.
    painter.drawEllipse(QPointF(8.0, 4.0), 1.2, 1.2);
    return canvas.result();
}

QImage DrawnArt::stealth()
{
    // A domino mask.
    Canvas canvas(64, 64);
    QPainter &painter = canvas.painter;
    QPainterPath mask;
    mask.moveTo(4, 24);
    // Six cubic curves trace the outline. They meet in the middle at (32, 22) on top and at (32,
    // 38) below.
    mask.cubicTo(10, 16, 24, 16, 32, 22);
    mask.cubicTo(40, 16, 54, 16, 60, 24);
    mask.cubicTo(63, 32, 60, 44, 50, 46);
    mask.cubicTo(42, 48, 36, 42, 32, 38);
    mask.cubicTo(28, 42, 22, 48, 14, 46);
    mask.cubicTo(4, 44, 1, 32, 4, 24);
    mask.closeSubpath();
    QPainterPath eyes;
    eyes.addEllipse(QPointF(18, 31), 7.5, 5);
    eyes.addEllipse(QPointF(46, 31), 7.5, 5);
    painter.setBrush(QColor(0x2c, 0x3e, 0x50));
    // Subtracting the eyes leaves them as holes in the image.
    painter.drawPath(mask.subtracted(eyes));
    painter.setPen(QPen(QColor(0x2c, 0x3e, 0x50), 3, Qt::SolidLine, Qt::RoundCap));
    // The two straps are stroked after the fill, with round caps, hanging from each side of the
    // mask.
    painter.drawLine(QPointF(4, 26), QPointF(1.5, 36));
    painter.drawLine(QPointF(60, 26), QPointF(62.5, 36));
    return canvas.result();
}

QImage DrawnArt::dedicatedIpBadge()
{
    // A gold star badge in the lower right, so that a pin drawn under it stays visible.
    Canvas canvas(32, 32);
    QPainter &painter = canvas.painter;
    const QPointF centre(21, 21);
    // Radii 10.5 and 8.5 leave a 2 px white rim around the gold.
    disc(painter, centre, 10.5, Qt::white);
    disc(painter, centre, 8.5, QColor(0xe0, 0x9b, 0x00));
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        // The points alternate between the outer radius 6 and the inner radius 2.6, 36° apart. For
        // i = 0 the angle is −90°, which puts the tip at (21, 15), straight up because y grows
        // downwards.
        const double radius = i % 2 == 0 ? 6.0 : 2.6;
        const double angle = -M_PI / 2 + i * M_PI / 5;
        star << centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
    }
    painter.setBrush(Qt::white);
    painter.drawPolygon(star);
    return canvas.result();
}
