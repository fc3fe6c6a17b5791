/*
 * Turns a prescription sheet into pages of positioned texts and lines, then draws such pages with
 * a painter. Builder moves one cursor, y, down the page, starts a new page before a block that
 * would not fit, and adds the footers at the end. The finished pages hold fonts, boxes and flags,
 * so drawing makes no layout decisions. Sizes are multiples of character measures taken on the
 * given device, so the surface painted later must have the same resolution.
 */
#include "rx/print/print_layout.h"

#include "data/text/clinic_utils.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <climits>

namespace hs {

namespace {

// Breaks lines between any two characters, since Chinese text has no spaces to wrap at.
constexpr int kWrap = Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere;
constexpr int kOneLine = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;

QFont sheetFont(int points, bool bold = false)
{
    // 宋体 where the clinic's system has it, else the GB Song face. A PDF's text
    // layer names each glyph by the lowest code point the font maps to it; the
    // Noto CJK faces (every regional one) map the Kangxi radicals to the glyphs
    // of 甘, 人, 示 …, so their text reads "⽢草" and a search for 甘草 finds
    // nothing. The GB face holds no radical code points. Noto Serif CJK SC is
    // the last resort (a system with neither).
    QFont f;
    f.setFamilies({ QStringLiteral("宋体"), QStringLiteral("AR PL SungtiL GB"),
        QStringLiteral("Noto Serif CJK SC") });
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

struct Cell
{
    int x = 0;
    QString text;
};

class Builder
{
public:
    Builder(const PrintSheet &sheet, QPaintDevice *device, const QSize &page)
        : s(sheet)
        , dev(device)
        , W(page.width())
        , H(page.height())
        , regular(sheetFont(11))
    {
        h = QFontMetrics(regular, dev).boundingRect(QStringLiteral("高")).height();
        w = QFontMetrics(regular, dev).horizontalAdvance(QStringLiteral("宽"));
        t = QFontMetrics(sheetFont(16), dev).boundingRect(QStringLiteral("高")).height();
    }

    // A page must exist before anything is placed, as put() writes to the last one. The footers
    // come last because they print the page count and treat the final page differently.
    QList<SheetPage> run()
    {
        startPage();
        items();
        usage();
        ensure(h);
        const QString blank = QStringLiteral("（以下为空白）");
        put((W - 4 * w) / 2, y, W, regular, blank, kOneLine);
        footers();
        return pages;
    }

private:
    // The width floor leaves room for one character per line, and the huge rectangle height lets
    // the text grow while staying clear of integer overflow. Empty text still counts as one line.
    int height(const QFont &font, const QString &text, int width) const
    {
        if (text.isEmpty())
            return QFontMetrics(font, dev).height();
        return QFontMetrics(font, dev)
            .boundingRect(QRect(0, 0, std::max(width, w), INT_MAX / 4), kWrap, text)
            .height();
    }

    // Places a text wrapped to `width`; its height.
    int put(int x, int top, int width, const QFont &font, const QString &text, int flags = kWrap)
    {
        width = std::max(width, 2 * w);
        const int hh
            = flags == kOneLine ? QFontMetrics(font, dev).height() : height(font, text, width);
        pages.last().texts.append({ QRect(x, top, width, hh), font, text, flags });
        return hh;
    }

    // The box is one character wider than the text, as slack against an accidental wrap. Text of
    // 10w on a page of 40w starts at 15w in a box of 11w; text too wide for the page starts at 2w
    // and wraps inside the margins.
    void centred(const QFont &font, const QString &text)
    {
        const int width = QFontMetrics(font, dev).horizontalAdvance(text);
        put(std::max((W - width) / 2, 2 * w), y, std::min(width + w, W - 4 * w), font, text);
    }

    // Cells side by side at the same top; the height of the tallest.
    int row(const QList<Cell> &cells, const QFont &font)
    {
        int tallest = h;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            // A cell ends half a character before the next one starts, and the last runs to the
            // right margin: with cells at 4w and 14w the first is 9.5w wide.
            const int right = i + 1 < cells.size() ? cells[i + 1].x - w / 2 : W - 2 * w;
            tallest
                = std::max(tallest, put(cells[i].x, y, right - cells[i].x, font, cells[i].text));
        }
        return tallest;
    }

    // Uses the same column edges as row() but places nothing, so the page break can be decided
    // first. Change both together, or rows would be measured at one width and drawn at another.
    int rowHeight(const QList<Cell> &cells, const QFont &font) const
    {
        int tallest = h;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            const int right = i + 1 < cells.size() ? cells[i + 1].x - w / 2 : W - 2 * w;
            tallest = std::max(tallest, height(font, cells[i].text, right - cells[i].x));
        }
        return tallest;
    }

    // Content ends above the amount, which stands above the footer line.
    int limit() const { return H - 4 * h - h - h / 2 - h / 2; }

    // The y > top test keeps a block taller than the page on the fresh page it already has;
    // without it the break would leave a page with only its header.
    void ensure(int needed)
    {
        if (y + needed > limit() && y > top)
            startPage();
    }

    void startPage()
    {
        pages.append(SheetPage {});
        const bool continued = pages.size() > 1;
        y = 2 * h;
        centred(sheetFont(11, true), s.clinicName);
        y += t + h / 2;
        centred(sheetFont(11, true), continued ? s.title + QStringLiteral("（续）") : s.title);
        y += t + h / 2;
        const QString date = s.visitDate.isValid()
            ? s.visitDate.toString(QString::fromLatin1(kShortDateFormat))
            : QString();
        y += row({ { 2 * w, QStringLiteral("ID：") + s.outpatNum },
                     { 25 * w, QStringLiteral("日期：") + date } },
                 regular)
            + h / 2;
        y += row({ { 2 * w, QStringLiteral("姓名：") + s.patName },
                     { 12 * w, QStringLiteral("性别：") + s.gender },
                     { 18 * w, QStringLiteral("年龄：") + s.age },
                     { 25 * w, QStringLiteral("电话：") + s.tel } },
                 regular)
            + h / 2;
        y += 2;
        pages.last().lines.append(QLine(2 * w, y, W - 2 * w, y));
        y += h / 2;
        y += put(2 * w, y, W - 4 * w, regular, QString::fromUtf8(kDiagnosisLabel) + s.diagnosis)
            + h / 2;
        pages.last().lines.append(QLine(2 * w, y + 2, W - 2 * w, y + 2));
        y += h / 2;
        const QFont pr = sheetFont(13, true);
        y += put(2 * w, y, W - 4 * w, pr, QStringLiteral("PR"), kOneLine) + h / 2;
        // The header's height depends on how far the patient fields and the diagnosis wrap, so the
        // start of the content is known only here.
        top = y;
    }

    void items()
    {
        const QFont title = sheetFont(12, true);
        ensure(h);
        put(4 * w, y, W - 6 * w, title, s.groupTitle);
        y += h + w / 2;

        // The list starts with one open row, so an ordinary first item needs no break. Seven plain
        // items give rows of 3, 3 and 1; an item with "--" in its first field starts a row
        // wherever it stands.
        QList<QList<Cell>> rows { {} };
        int x = 4 * w;
        for (qsizetype j = 0; j < s.items.size(); ++j) {
            QStringList f = s.items[j];
            const bool ownRow = !f.isEmpty() && f[0].contains(QStringLiteral("--"));
            if (ownRow || (j > 0 && j % 3 == 0)) {
                rows.append(QList<Cell> {});
                x = 4 * w;
            }
            // Each dash becomes four spaces, so "--" indents by eight.
            if (ownRow)
                f[0].replace(u'-', QStringLiteral("    "));
            QString text;
            if (f.size() == 3)
                text = f[0] + QStringLiteral("  ") + f[1] + f[2];
            else if (f.size() == 2)
                text = f[0] + QStringLiteral("  ") + f[1];
            rows.last().append({ x, text });
            x += 10 * w;
        }
        for (qsizetype r = 0; r < rows.size(); ++r) {
            // The whole row is measured before any cell is placed, so its cells stay together on
            // one page.
            ensure(rowHeight(rows[r], regular));
            const int tallest = row(rows[r], regular);
            y += r + 1 < rows.size() ? tallest + h / 2 : tallest + w / 2;
        }
    }

    void usage()
    {
        for (const QString &line : s.usage) {
            ensure(height(regular, line, W - 6 * w));
            y += put(4 * w, y, W - 6 * w, regular, line) + w / 2;
        }
    }

    void footers()
    {
        const int count = int(pages.size());
        const int line = H - 4 * h;
        const QString printed = s.printedAt.toString(
            QString::fromLatin1(kShortDateFormat) + u' ' + QString::fromLatin1(kLongTimeFormat));
        for (int i = 0; i < count; ++i) {
            SheetPage &page = pages[i];
            page.lines.append(QLine(2 * w, line, W - 2 * w, line));
            // One and a half line heights above the footer line and half a line below limit():
            // with H = 1000 and h = 20 the line is at 920, this at 890 and the content limit at
            // 880.
            const int above = line - h - h / 2;
            const bool last = i + 1 == count;
            const QString amount
                = last ? QStringLiteral("金额：￥") + s.fee : QStringLiteral("（接下页）");
            page.texts.append({ QRect(W - 14 * w, above, 12 * w, h), regular, amount, kOneLine });
            // A single page carries no page number.
            if (count > 1) {
                page.texts.append({ QRect(2 * w, above, 12 * w, h), regular,
                    QStringLiteral("第%1页，共%2页").arg(i + 1).arg(count), kOneLine });
            }
            const int bottom = line + w / 2;
            const int fh = QFontMetrics(regular, dev).height();
            page.texts.append({ QRect(2 * w, bottom, 8 * w - w / 2, fh * 2), regular,
                QStringLiteral("医生：") + s.doctor, kWrap });
            page.texts.append({ QRect(10 * w, bottom, 6 * w - w / 2, fh), regular,
                QStringLiteral("审核："), kOneLine });
            page.texts.append({ QRect(16 * w, bottom, W - 18 * w, fh * 2), regular,
                QStringLiteral("打印时间：") + printed, kWrap });
        }
    }

    // Held by reference, so the sheet must outlive the builder; LayOutSheet uses it up within one
    // call.
    const PrintSheet &s;
    QPaintDevice *dev;
    const int W;
    const int H;
    const QFont regular;
    int h = 0;
    int w = 0;
    int t = 0;
    int y = 0;
    int top = 0; // where the content of the current page starts
    QList<SheetPage> pages;
};

} // namespace

QList<SheetPage> LayOutSheet(const PrintSheet &sheet, QPaintDevice *device, const QSize &page)
{
    return Builder(sheet, device, page).run();
}

void PaintSheetPage(QPainter &painter, const SheetPage &page, const QSize &size)
{
    painter.save();
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    // Width 0 is a cosmetic pen: lines are one pixel thick at every scale.
    painter.setPen(QPen(Qt::black, 0, Qt::SolidLine));
    for (const QLine &line : page.lines)
        painter.drawLine(line);
    for (const SheetText &text : page.texts) {
        painter.setFont(text.font);
        painter.drawText(text.box, text.flags, text.text);
    }
    painter.restore();
}

} // namespace hs
