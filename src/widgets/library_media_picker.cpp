/*
 * Builds the sheet for choosing media of the library and hands the ticked items to the coroutine
 * that opened it. The constructor makes one check box per item in list order; each toggle runs
 * sync, which enables Add while something is ticked. Add closes the overlay with the result of
 * chosen as a QVariant, and showLibraryMediaPicker unpacks that into a list or none.
 */
#include "widgets/library_media_picker.h"

#include "api/http_api.h"
#include "l10n/ui_copy.h"
#include "widgets/library_media_thumb.h"
#include "widgets/overlay_host.h"
#include "widgets/root_modal_sheet.h"
#include "widgets/row_check_box.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

LibraryMediaPicker::LibraryMediaPicker(
    QList<LogbookMedia> items, HttpKestrovaneApi &api, std::optional<QString> accessToken, QWidget *parent)
    : QWidget(parent)
    , m_items(std::move(items))
{
    setObjectName(QStringLiteral("dive-library-media"));
    if (m_items.size() > itemLimit)
        m_items.resize(itemLimit);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 0, 8, 16);
    auto *heading = new QLabel(UiCopy::t("fromLogbook"), this);
    heading->setObjectName(QStringLiteral("dive-library-media-title"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    column->addWidget(heading);
    if (m_items.isEmpty()) {
        auto *none = new QLabel(UiCopy::t("noResults"), this);
        none->setObjectName(QStringLiteral("dive-library-media-empty"));
        none->setContentsMargins(16, 16, 16, 16);
        none->setForegroundRole(QPalette::PlaceholderText);
        column->addWidget(none);
    } else {
        auto *scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("dive-library-media-list"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *list = new QWidget;
        auto *rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        // m_boxes gets one box per item in this same order. chosen pairs the two lists by index,
        // so a skipped or reordered row here would return the wrong items.
        for (const LogbookMedia &item : std::as_const(m_items)) {
            auto *row = new QWidget(list);
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(4, 2, 4, 2);
            auto *box = new RowCheckBox(item.displayTitle(), row);
            box->setObjectName(QStringLiteral("dive-library-media-") + item.id);
            box->setAccessibleName(item.displayTitle());
            connect(box, &QCheckBox::toggled, this, &LibraryMediaPicker::sync);
            line->addWidget(box, 1);
            line->addWidget(new LibraryMediaThumb(item, api, accessToken, 44, 44, 44, QStringLiteral("thumb"), row));
            rows->addWidget(row);
            m_boxes << box;
        }
        rows->addStretch(1);
        scroll->setWidget(list);
        // At most half the window's height.
        const int half = parent && parent->window() ? parent->window()->height() / 2 : 400;
        scroll->setMaximumHeight(std::max(120, half));
        // Reserves 52 pixels a row up to the maximum height. With half at 400, three items ask for
        // 156 pixels and twenty for 400; a low window still leaves the limit at 120.
        scroll->setMinimumHeight(std::min(std::max(120, half), int(m_items.size()) * 52));
        column->addWidget(scroll);
    }
    m_add = new QPushButton(UiCopy::t("add"), this);
    m_add->setObjectName(QStringLiteral("dive-library-media-add"));
    m_add->setAccessibleName(UiCopy::t("add"));
    m_add->setDefault(true);
    connect(m_add, &QPushButton::clicked, this, [this] { OverlayHost::close(this, QVariant::fromValue(chosen())); });
    column->addWidget(m_add, 0, Qt::AlignRight);
    // Sets the starting state: no box is ticked yet, so Add is disabled, and in an empty library
    // it stays so.
    sync();
}

QList<LogbookMedia> LibraryMediaPicker::chosen() const
{
    QList<LogbookMedia> out;
    for (qsizetype i = 0; i < m_boxes.size(); ++i) {
        if (m_boxes.at(i)->isChecked())
            out << m_items.at(i);
    }
    return out;
}

void LibraryMediaPicker::sync()
{
    m_add->setEnabled(!chosen().isEmpty());
}

QCoro::Task<std::optional<QList<LogbookMedia>>> showLibraryMediaPicker(
    QWidget *context, HttpKestrovaneApi &api, std::optional<QString> accessToken, QList<LogbookMedia> items)
{
    // The builder copies the token and the items but keeps just a pointer to the API object, which
    // therefore has to outlive the sheet and its thumbnails.
    HttpKestrovaneApi *client = &api;
    const auto builder = [client, accessToken, items](QWidget *sheet) -> QWidget * {
        return new LibraryMediaPicker(items, *client, accessToken, sheet);
    };
    const QVariant result = co_await showRootModalSheet(context, builder);
    // Only Add closes the sheet with a list from here; a result that cannot be read as one counts
    // as dismissed.
    if (!result.canConvert<QList<LogbookMedia>>())
        co_return std::nullopt;
    co_return result.value<QList<LogbookMedia>>();
}
