// One scroll step of a long list whose every row fades under a header,
// against the same list without the fade, in the same run: 5,000 rows, 30 of
// them visible, the whole viewport painted after each step (a header laid
// over the list keeps the window from moving pixels, so it paints all rows).

#include "widgets/fade_under_header.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStringListModel>
#include <QStyledItemDelegate>

#include <chrono>
#include <memory>

namespace {

constexpr int kRows = 5000;
constexpr int kRowHeight = 24;
constexpr int kVisible = 30;

// A logbook-like row: a fill, a mark and two texts.
class DiveRows : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QRect r = option.rect;
        painter->fillRect(r, index.row() % 2 ? QColor(0xF1, 0xF5, 0xF9) : QColor(0xFF, 0xFF, 0xFF));
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0x14, 0xB8, 0xA6));
        painter->drawEllipse(QRect(r.left() + 6, r.top() + 4, 16, 16));
        painter->setPen(Qt::black);
        painter->drawText(r.adjusted(30, 0, -80, 0), Qt::AlignVCenter, index.data().toString());
        painter->drawText(r.adjusted(0, 0, -8, 0), Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("18.4 m"));
    }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {400, kRowHeight}; }
};

struct List
{
    std::unique_ptr<QListView> view;
    QImage target;

    explicit List(bool fade, QStringListModel *model)
        : view(std::make_unique<QListView>())
        , target(400, kVisible * kRowHeight, QImage::Format_ARGB32_Premultiplied)
    {
        view->setFrameShape(QFrame::NoFrame);
        view->setUniformItemSizes(true);
        view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->resize(400, kVisible * kRowHeight);
        view->setModel(model);
        auto *rows = new DiveRows(view.get());
        if (fade)
            view->setItemDelegate(new FadeUnderHeaderDelegate(view.get(), rows, FadeZone::between(40)));
        else
            view->setItemDelegate(rows);
        view->show();
        view->doItemsLayout();
    }

    // One step down the list and the paint that follows it.
    void step(int value)
    {
        view->verticalScrollBar()->setValue(value);
        view->viewport()->render(&target);
    }
};

void BM_FadeUnderHeaderScrollStep(benchmark::State &state)
{
    QStringList names;
    for (int i = 0; i < kRows; ++i)
        names.append(QStringLiteral("Dive %1 · Blue Hole, Dahab").arg(i + 1));
    QStringListModel model(names);
    List plain(false, &model);
    List faded(true, &model);
    const int range = plain.view->verticalScrollBar()->maximum();

    using Clock = std::chrono::steady_clock;
    Clock::duration plainTime{};
    Clock::duration fadedTime{};
    int value = 0;
    for (auto _ : state) {
        value = (value + 7) % range; // a wheel step of a few pixels
        const auto a = Clock::now();
        plain.step(value);
        const auto b = Clock::now();
        faded.step(value);
        const auto c = Clock::now();
        plainTime += b - a;
        fadedTime += c - b;
        benchmark::DoNotOptimize(faded.target.constBits());
    }
    const double plainUs = std::chrono::duration<double, std::micro>(plainTime).count() / double(state.iterations());
    const double fadedUs = std::chrono::duration<double, std::micro>(fadedTime).count() / double(state.iterations());
    state.counters["plain_us"] = plainUs;
    state.counters["faded_us"] = fadedUs;
    state.counters["ratio"] = fadedUs / plainUs; // the budget is 1.3
}
BENCHMARK(BM_FadeUnderHeaderScrollStep)->Unit(benchmark::kMicrosecond);

} // namespace
