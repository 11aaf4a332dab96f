#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class PanelPickerToggle;

// The compact, searchable list of the globe's side panels: a heading and a
// list of rows. A list of at least the collapse threshold folds away behind
// its heading, and a search field filters the rows as the diver types. The
// search text stays while the list is folded and applies again when it opens.
//
// PanelPicker<T> is the typed form; this base holds everything that does not
// depend on the item type.
class PanelPickerBase : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        QString title; // the heading; the toggle row's key is the title followed by "-toggle"
        QString searchHint; // empty: the word for searching
        QString emptyText; // shown when nothing matches; empty: "No results"
        QString searchFieldKey;
        QString listKey;
        std::optional<bool> initiallyOpen; // none: open while shorter than the threshold
        int collapseThreshold = 4; // from this many items on, the list folds
        int maxListHeight = 240;
        std::optional<bool> showSearch; // none: shown for more than 7 items
    };

    explicit PanelPickerBase(Options options, QWidget *parent = nullptr);
    ~PanelPickerBase() override;

    const Options &options() const { return m_options; }
    int itemCount() const { return int(m_rows.size()); }
    bool isFoldable() const { return itemCount() >= m_options.collapseThreshold; }
    bool isOpen() const { return !isFoldable() || m_open; }
    bool isSearchVisible() const { return m_options.showSearch.value_or(itemCount() > 7); }
    QString searchText() const;
    // The positions of the items that match the search, in list order.
    QList<int> filteredIndexes() const;

    // What the diver did with the picker: the typed search, whether the list
    // is open, and how far it is scrolled. A picker built anew for the same
    // list (its items changed) takes it over, so nothing typed is lost.
    struct ViewState
    {
        QString search;
        bool open = false;
        int scroll = 0;
    };
    ViewState viewState() const;
    void restoreViewState(const ViewState &state);

protected:
    struct Row
    {
        QString label;
        QString subtitle; // empty: no second line
        QWidget *leading = nullptr; // taken over by the picker
        QWidget *trailing = nullptr; // taken over by the picker
    };
    // Replaces the rows, one per item in list order. Rows are tappable when
    // tappable is set, and report a tap through activateRow.
    void resetRows(std::vector<Row> rows, bool tappable);
    virtual void activateRow(int index) = 0;

    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct RowView
    {
        QString label;
        QString subtitle;
        QWidget *widget = nullptr;
    };
    void setOpen(bool open);
    void refresh();
    void applyFilter();
    void applyColors();
    void retranslate();

    Options m_options;
    bool m_open = false;
    bool m_started = false;
    bool m_tappable = false;
    // The list's scroll to take once its range allows it; -1: none.
    int m_pendingScroll = -1;
    std::vector<RowView> m_rows;
    PanelPickerToggle *m_toggle = nullptr;
    QLabel *m_heading = nullptr;
    QWidget *m_searchBox = nullptr;
    QLineEdit *m_search = nullptr;
    QWidget *m_body = nullptr;
    QLabel *m_empty = nullptr;
    QScrollArea *m_list = nullptr;
    QWidget *m_listContent = nullptr;
    QVBoxLayout *m_listColumn = nullptr;
};

template <typename T> class PanelPicker : public PanelPickerBase
{
public:
    struct Describe
    {
        std::function<QString(const T &)> labelOf; // the row's title, searched
        std::function<std::optional<QString>(const T &)> subtitleOf; // second line, searched; may be unset
        std::function<QWidget *(const T &)> leadingOf; // may be unset or give nullptr
        std::function<QWidget *(const T &)> trailingOf; // may be unset or give nullptr
        std::function<void(const T &)> onTap; // unset: rows are not tappable
    };

    PanelPicker(Options options, Describe describe, QList<T> items = {}, QWidget *parent = nullptr)
        : PanelPickerBase(std::move(options), parent)
        , m_describe(std::move(describe))
    {
        setItems(std::move(items));
    }

    const QList<T> &items() const { return m_items; }
    // New items; a list of another length folds or opens again by the
    // threshold unless the picker was told how to start.
    void setItems(QList<T> items)
    {
        m_items = std::move(items);
        std::vector<Row> rows;
        rows.reserve(size_t(m_items.size()));
        for (const T &item : std::as_const(m_items)) {
            Row row;
            row.label = m_describe.labelOf ? m_describe.labelOf(item) : QString();
            if (m_describe.subtitleOf)
                row.subtitle = m_describe.subtitleOf(item).value_or(QString());
            if (m_describe.leadingOf)
                row.leading = m_describe.leadingOf(item);
            if (m_describe.trailingOf)
                row.trailing = m_describe.trailingOf(item);
            rows.push_back(std::move(row));
        }
        resetRows(std::move(rows), bool(m_describe.onTap));
    }

protected:
    void activateRow(int index) override
    {
        if (m_describe.onTap && index >= 0 && index < m_items.size())
            m_describe.onTap(m_items.at(index));
    }

private:
    Describe m_describe;
    QList<T> m_items;
};
