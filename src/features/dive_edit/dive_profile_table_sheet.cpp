/*
 * Lets the diver edit the samples of one profile as a table of time, depth, temperature and
 * pressure. The sheet keeps the original profile and gives the model a copy of its points; the
 * view paints cells through a delegate and opens a line edit only for the cell being edited. Typed
 * text goes into the model as text and is parsed only when needed. Apply first commits the open
 * editor, then turns the rows into metric samples sorted by time and closes the overlay with a
 * changed copy, which showDiveProfileTable() returns to its caller.
 */
#include "features/dive_edit/dive_profile_table_sheet.h"

#include "data/format.h"
#include "l10n/ui_copy.h"
#include "theme/glass_panel.h"
#include "theme/material_icons.h"
#include "theme/pixel_font.h"
#include "theme/velko_surfaces.h"
#include "widgets/editor_sheet.h"
#include "widgets/overlay_host.h"
#include "data/unit_factors.h"

#include <QAbstractTableModel>
#include <QBoxLayout>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QValidator>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

// The text columns come first and without gaps. kTextColumns, kFlex and the edit arrays are
// indexed by these values, and a column at or past kTextColumns counts as the delete button.
enum Column : int { TimeColumn, DepthColumn, TempColumn, PressureColumn, RemoveColumn, ColumnCount };
constexpr int kTextColumns = 4;
// Relative widths, not pixels: layoutColumns() shares out the free width in 43 parts.
constexpr std::array<int, kTextColumns> kFlex = {11, 12, 10, 10};
constexpr int kRemoveWidth = 36;
constexpr int kRowGap = 4;
constexpr int kCellGap = 4; // right of every cell
constexpr int kRowHeight = 36; // a dense 13 px field with 8 px above and below, and the gap
constexpr int kCellFontPx = 13;

// A typed foot is exactly this many metres; a shown metre is 3.280839895 ft.
constexpr double kMetresPerFoot = 0.3048000000012192;

QLabel *tableLabel(QWidget *parent, int pixelSize, QFont::Weight weight = QFont::Normal)
{
    auto *label = new QLabel(parent);
    label->setFont(pixelFont(label->font(), pixelSize, weight));
    return label;
}

QIcon sharpGlyphIcon(char16_t glyph, int pixelSize, const QColor &color, qreal devicePixelRatio)
{
    // The pixmap is sized in device pixels while the drawing below stays in logical ones. At a
    // ratio of 2 an 18 px glyph gets 36 by 36 pixels, and the ratio must be set before the painter
    // starts for the coordinates to match.
    QPixmap pixmap(QSize(pixelSize, pixelSize) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap has undefined content, so it is cleared before the glyph is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setFont(materialIconFont(pixelSize));
    painter.setPen(color);
    painter.drawText(QRect(0, 0, pixelSize, pixelSize), Qt::AlignCenter, QString(QChar(glyph)));
    return QIcon(pixmap);
}

// A typed or pasted number; text that reads as no finite number is none.
std::optional<double> cellNumber(const QString &text)
{
    const std::optional<double> value = parseLocaleNumber(text);
    // Infinity and NaN are refused because they would spread through the unit conversions into the
    // samples.
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

// A whole number with an optional sign, as the time cells take it.
std::optional<qint64> wholeNumber(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        const QChar ch = trimmed.at(i);
        // A sign counts only in front and with something after it: "-5" passes, "-" alone and "5-"
        // do not.
        const bool sign = i == 0 && (ch == u'-' || ch == u'+') && trimmed.size() > 1;
        if (!sign && (ch < u'0' || ch > u'9'))
            return std::nullopt;
    }
    // The characters are known to be good by now, so a failure here means that the number doesn't
    // fit in 64 bits.
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

// Lets only digits and ":", ".", "," and "-" into a cell; a paste keeps its
// allowed characters.
class CellFilter : public QValidator
{
public:
    using QValidator::QValidator;

    // Filters in place: kept never runs ahead of i, so no unread character is overwritten. The
    // cursor moves back by what was dropped before it. Pasting "12 m:3" with the cursor at 6
    // leaves "12:3" with the cursor at 4.
    State validate(QString &input, int &pos) const override
    {
        qsizetype kept = 0;
        int droppedBeforeCursor = 0;
        for (qsizetype i = 0; i < input.size(); ++i) {
            const QChar ch = input.at(i);
            const bool allowed = (ch >= u'0' && ch <= u'9') || ch == u':' || ch == u'.' || ch == u',' || ch == u'-';
            if (allowed)
                input[kept++] = ch;
            else if (i < pos)
                ++droppedBeforeCursor;
        }
        input.truncate(kept);
        pos -= droppedBeforeCursor;
        // Text like "1:-" is accepted as well, since a line edit reports Return only for
        // acceptable text. Whether a cell can be read is decided later, in the model's points().
        return Acceptable;
    }
};

} // namespace

// The rows of the table. A row shown from a sample keeps that sample's exact
// values until the diver edits one of its cells: only edited cells are read
// back from their text, so opening and applying never rounds an untouched
// sample to what a cell shows. Texts are made when the view asks for them, so
// a long recording opens at once.
class DiveProfileTableModel final : public QAbstractTableModel
{
public:
    DiveProfileTableModel(QList<DiveProfilePoint> samples, bool imperial, bool fahrenheit, QObject *parent)
        : QAbstractTableModel(parent)
        , m_samples(std::move(samples))
        , m_imperial(imperial)
        , m_fahrenheit(fahrenheit)
    {
        // Rows point to their samples by index, so the samples aren't copied or formatted here.
        m_rows.resize(m_samples.size());
        for (qsizetype i = 0; i < m_rows.size(); ++i)
            m_rows[i].source = i;
        // A profile without samples still gets one row, at 0:00. removeTableRow() never takes the
        // last row, so the table always has at least one, and addRow() relies on that.
        if (m_rows.isEmpty())
            appendRow(0);
    }

    // A valid parent has no children, as Qt expects of a flat table.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : ColumnCount; }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        // The delegate draws the button itself, so this column offers only a name for screen
        // readers.
        if (index.column() == RemoveColumn)
            return role == Qt::AccessibleTextRole ? QVariant(UiCopy::t("delete")) : QVariant();
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            // Display and edit text are the same on purpose: setData() recognises an untouched
            // cell by comparing with it.
            return cellText(index.row(), index.column());
        case Qt::AccessibleTextRole:
            return heading(index.column()) + QStringLiteral(": ") + cellText(index.row(), index.column());
        default:
            return {};
        }
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (!index.isValid() || role != Qt::EditRole || index.column() >= kTextColumns)
            return false;
        const QString text = value.toString();
        // Leaving a cell as it was shown is no edit: its exact value stays.
        if (text == cellText(index.row(), index.column()))
            return true;
        Row &row = m_rows[index.row()];
        // If a sample of 12.34 m shows as 12.3, typing 13 and then 12.3 again drops the edit and
        // brings 12.34 back. An added row has no sample to return to, so its texts are only
        // replaced.
        if (row.source >= 0 && row.edits >= 0 && text == sampleText(row.source, index.column())) {
            m_edits[row.edits][index.column()].reset(); // typed back as it was shown
            emit dataChanged(index, index);
            return true;
        }
        // A row from a sample gets its entry in m_edits with its first edit, so a long recording
        // costs no texts until it is changed.
        if (row.edits < 0) {
            row.edits = m_edits.size();
            m_edits.append(CellTexts{});
        }
        // The text is kept even if it can't be read as a number, so the diver sees what was typed
        // and can correct it.
        m_edits[row.edits][index.column()] = text;
        emit dataChanged(index, index);
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        // The last row can't be deleted. Without the enabled flag its button is painted faded.
        if (index.column() == RemoveColumn)
            return m_rows.size() > 1 ? Qt::ItemIsEnabled : Qt::NoItemFlags;
        return Qt::ItemIsEnabled | Qt::ItemIsEditable;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // The delete column has no heading, and HeadingRow paints nothing for an empty text.
        if (orientation != Qt::Horizontal || section >= kTextColumns)
            return {};
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return heading(section);
        return {};
    }

    QString heading(int column) const
    {
        const auto withUnit = [](const char *key, const QString &unit) {
            return UiCopy::t(key) + QStringLiteral(" (") + unit + QLatin1Char(')');
        };
        switch (column) {
        case TimeColumn:
            return UiCopy::t("profileColTime");
        case DepthColumn:
            return withUnit("profileColDepth", depthUnit(m_imperial));
        case TempColumn:
            return withUnit("profileColTemp", tempUnit(m_fahrenheit));
        case PressureColumn:
            return withUnit("profileColPressure", m_imperial ? QStringLiteral("psi") : QStringLiteral("bar"));
        default:
            return {};
        }
    }

    // Enough for a change of language: cell texts are asked for when they are painted, while a
    // header needs this signal to update.
    void retranslate() { emit headerDataChanged(Qt::Horizontal, 0, kTextColumns - 1); }

    QString cellText(int rowIndex, int column) const
    {
        const Row &row = m_rows.at(rowIndex);
        // An edited cell wins over its sample, even when the edit is an empty string. The sample
        // shows only where no edit is stored.
        if (row.edits >= 0 && m_edits.at(row.edits)[column])
            return *m_edits.at(row.edits)[column];
        return row.source < 0 ? QString() : sampleText(row.source, column);
    }

    // What a cell shows of a sample.
    QString sampleText(qsizetype source, int column) const
    {
        const DiveProfilePoint &sample = m_samples.at(source);
        switch (column) {
        case TimeColumn:
            return DiveProfileTableSheet::formatTime(sample.t);
        case DepthColumn:
            // Rounded for display only. Reading such texts back would change the data, so points()
            // uses the sample itself for cells that were not edited.
            return formatInputDecimal(metersToDisplay(m_imperial, sample.d), 1);
        case TempColumn:
            return sample.c ? formatTempValue(m_fahrenheit, *sample.c, 1) : QString();
        case PressureColumn:
            // Whole units: 200 bar shows as about 2901 psi. Read back, that would be slightly more
            // than 200 bar, one reason why untouched cells are not parsed.
            return sample.p ? formatInputDecimal(m_imperial ? *sample.p * kPsiPerBar : *sample.p, 0) : QString();
        default:
            return {};
        }
    }

    std::optional<qint64> time(int rowIndex) const
    {
        // An edited time that can't be read gives none and does not fall back to the sample's old
        // time.
        if (const QString *text = edited(rowIndex, TimeColumn))
            return DiveProfileTableSheet::parseTime(*text);
        const qsizetype source = m_rows.at(rowIndex).source;
        return source >= 0 ? std::optional<qint64>(m_samples.at(source).t) : std::nullopt;
    }

    // Builds the result in metric units. Time and depth are required, so a row where either can't
    // be read is left out, while a missing temperature or pressure only leaves that field empty.
    // An added row whose depth was never typed therefore disappears on Apply.
    QList<DiveProfilePoint> points() const
    {
        QList<DiveProfilePoint> out;
        out.reserve(m_rows.size());
        for (int i = 0; i < int(m_rows.size()); ++i) {
            const Row &row = m_rows.at(i);
            if (row.edits < 0) { // untouched: the sample as it came, or an added row left empty
                if (row.source >= 0)
                    out.append(m_samples.at(row.source));
                continue;
            }
            // A row with an entry in m_edits is read cell by cell. Its unedited cells still give
            // the sample's exact values through time() and value().
            const std::optional<qint64> t = time(i);
            if (!t)
                continue;
            const std::optional<double> depth = value(i, DepthColumn);
            if (!depth)
                continue;
            DiveProfilePoint point;
            point.t = *t;
            point.d = *depth;
            point.c = value(i, TempColumn);
            point.p = value(i, PressureColumn);
            out.append(point);
        }
        const auto earlier = [](const DiveProfilePoint &a, const DiveProfilePoint &b) { return a.t < b.t; };
        // Rows may be added or retimed in any order: times 0:30 and 0:10 come out as 0:10 and
        // 0:30. The stable sort keeps rows with equal times in table order, and a list already in
        // order is left alone.
        if (!std::is_sorted(out.cbegin(), out.cend(), earlier))
            std::stable_sort(out.begin(), out.end(), earlier);
        return out;
    }

    void addRow()
    {
        // The new row is set 30 seconds after the last one, so 1:45 is followed by 2:15. If the
        // last time can't be read, counting starts from 0 and the new row gets 0:30.
        const qint64 last = time(int(m_rows.size()) - 1).value_or(0);
        // Compared before adding, because signed overflow is undefined. A time too close to the
        // limit is repeated instead.
        const qint64 next = last > std::numeric_limits<qint64>::max() - 30 ? last : last + 30;
        const int row = int(m_rows.size());
        // The view learns of the new row through this pair, so the change to m_rows has to happen
        // between the two calls.
        beginInsertRows({}, row, row);
        appendRow(next);
        endInsertRows();
        // An index of 1 means the table had a single row whose delete button was off. Its flags
        // have changed now, and the signal makes the view repaint it.
        if (row == 1)
            emit dataChanged(index(0, RemoveColumn), index(0, RemoveColumn));
    }

    void removeTableRow(int rowIndex)
    {
        if (m_rows.size() <= 1 || rowIndex < 0 || rowIndex >= m_rows.size())
            return;
        beginRemoveRows({}, rowIndex, rowIndex);
        // The entry is emptied but stays in the list. Rows refer to m_edits by index, and removing
        // one would shift the texts of all later entries onto the wrong rows.
        if (m_rows.at(rowIndex).edits >= 0)
            m_edits[m_rows.at(rowIndex).edits] = {}; // the row's texts go with it
        m_rows.remove(rowIndex);
        endRemoveRows();
        // The row that is left can't be deleted any more, so its button is repainted faded.
        if (m_rows.size() == 1)
            emit dataChanged(index(0, RemoveColumn), index(0, RemoveColumn));
    }

private:
    // Both fields are indexes, with -1 for none, and at least one of them is set. A row from a
    // sample starts with a source only; an added row has edits only.
    struct Row
    {
        qsizetype source = -1; // the sample it was shown from
        qsizetype edits = -1; // its typed texts in m_edits
    };
    using CellTexts = std::array<std::optional<QString>, kTextColumns>;

    // Fills all four cells, with empty strings where there is no value yet. An unset optional
    // would mean "not edited" and point to a sample that an added row doesn't have. Once a view is
    // attached, the caller must wrap this in beginInsertRows() and endInsertRows().
    void appendRow(qint64 seconds)
    {
        Row row;
        row.edits = m_edits.size();
        CellTexts texts;
        texts[TimeColumn] = DiveProfileTableSheet::formatTime(seconds);
        texts[DepthColumn] = texts[TempColumn] = texts[PressureColumn] = QString();
        m_edits.append(texts);
        m_rows.append(row);
    }

    // Null means the cell was not edited, which differs from a cell edited to be empty. The
    // pointer leads into m_edits, so use it before that list changes.
    const QString *edited(int rowIndex, int column) const
    {
        const Row &row = m_rows.at(rowIndex);
        if (row.edits < 0 || !m_edits.at(row.edits)[column])
            return nullptr;
        return &*m_edits.at(row.edits)[column];
    }

    // A depth, temperature or pressure in metric units: typed cells are read
    // and converted, untouched ones keep the sample's value.
    std::optional<double> value(int rowIndex, int column) const
    {
        if (const QString *text = edited(rowIndex, column)) {
            const std::optional<double> typed = cellNumber(*text);
            // No falling back to the sample here: clearing a temperature or pressure cell is how
            // the diver removes that value.
            if (!typed)
                return std::nullopt;
            switch (column) {
            case DepthColumn:
                // Typing 33 in feet gives about 10.0584 m.
                return m_imperial ? *typed * kMetresPerFoot : *typed;
            case TempColumn:
                // 50 °F gives (50 - 32) * 5 / 9 = 10 °C. The typed value is a double, so the
                // division is not an integer one.
                return m_fahrenheit ? (*typed - 32) * 5 / 9 : *typed;
            default:
                // Pressure is the default case, because callers pass only the depth, temperature
                // and pressure columns.
                return m_imperial ? *typed / kPsiPerBar : *typed;
            }
        }
        const qsizetype source = m_rows.at(rowIndex).source;
        if (source < 0)
            return std::nullopt;
        const DiveProfilePoint &sample = m_samples.at(source);
        switch (column) {
        case DepthColumn:
            return sample.d;
        case TempColumn:
            return sample.c;
        default:
            return sample.p;
        }
    }

    // Not changed after construction, also when rows are removed, since Row::source indexes into
    // it.
    QList<DiveProfilePoint> m_samples;
    bool m_imperial;
    bool m_fahrenheit;
    QList<Row> m_rows;
    QList<CellTexts> m_edits;
};

namespace {

// Shared by the painted field and the line edit, so that an editor opens exactly over the field it
// replaces. The gaps are on the right and below, which leaves 32 px of a 36 px row.
QRect fieldRect(const QRect &cell)
{
    return cell.adjusted(0, 0, -kCellGap, -kRowGap);
}

// Paints the cells as dense text fields and the delete buttons; the one cell
// being edited gets a line edit.
class CellDelegate : public QStyledItemDelegate
{
public:
    explicit CellDelegate(QWidget *view)
        : QStyledItemDelegate(view)
        , m_view(view)
    { }

    // Draws every cell without a widget behind it. Colours are read from the view's theme on each
    // call, so a repaint is enough after a theme change.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const VelkoSurfaces surfaces = VelkoSurfaces::of(m_view);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect field = fieldRect(option.rect);
        if (index.column() == RemoveColumn) {
            const bool enabled = index.flags().testFlag(Qt::ItemIsEnabled);
            QColor color = surfaces.mutedInk;
            if (!enabled)
                color.setAlphaF(color.alphaF() * 0.38);
            // The delete button is only a drawing, so keyboard focus has to be drawn too: a ring
            // of 29 px around the glyph.
            if (enabled && option.state.testFlag(QStyle::State_HasFocus)) {
                painter->setPen(QPen(surfaces.accent, 1.5));
                painter->setBrush(Qt::NoBrush);
                painter->drawEllipse(QRectF(field.center().x() - 14.5, field.center().y() - 14.5, 29, 29));
            }
            painter->setFont(materialIconFont(20));
            painter->setPen(color);
            painter->drawText(field, Qt::AlignCenter, QString(QChar(MaterialIcon::removeCircleOutline)));
        } else {
            const bool current = option.state.testFlag(QStyle::State_HasFocus);
            painter->setPen(QPen(current ? surfaces.accent : surfaces.panelBorder, current ? 1.5 : 1));
            painter->setBrush(surfaces.chipFill);
            // Half a pixel inwards puts a 1 px border on the pixel centres, where it comes out
            // crisp, and keeps it inside the field.
            painter->drawRoundedRect(QRectF(field).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
            painter->setFont(pixelFont(option.font, kCellFontPx));
            painter->setPen(surfaces.ink);
            const QRect textRect = field.adjusted(6, 0, -6, 0);
            // The cell font must be set on the painter before this, because the text is cut with
            // the painter's metrics.
            const QString text = painter->fontMetrics().elidedText(
                index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textRect.width());
            painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        return QSize(index.column() == RemoveColumn ? kRemoveWidth : 60, kRowHeight);
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // A null editor keeps the delete column from going into editing.
        if (index.column() >= kTextColumns)
            return nullptr;
        auto *editor = new QLineEdit(parent);
        editor->setObjectName(QStringLiteral("dive-profile-table-cell"));
        editor->setAccessibleName(index.model()->headerData(index.column(), Qt::Horizontal).toString());
        editor->setFont(pixelFont(option.font, kCellFontPx));
        // The editor owns its validator, so the filter goes away when the editor closes.
        editor->setValidator(new CellFilter(editor));
        editor->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        const VelkoSurfaces surfaces = VelkoSurfaces::of(m_view);
        editor->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1.5px solid %3;"
                                             " border-radius: 6px; padding: 0 5px; }")
                                  .arg(surfaces.chipFill.name(QColor::HexArgb), surfaces.ink.name(QColor::HexArgb),
                                      surfaces.accent.name(QColor::HexArgb)));
        return editor;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // The cast relies on createEditor() making nothing but QLineEdit.
        static_cast<QLineEdit *>(editor)->setText(index.data(Qt::EditRole).toString());
    }

    // Called by the view when an editor is committed, and directly by commitEditor(). Writing the
    // same text twice does no harm, as setData() takes an unchanged cell as no edit.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        model->setData(index, static_cast<QLineEdit *>(editor)->text(), Qt::EditRole);
    }

    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        editor->setGeometry(fieldRect(option.rect));
    }

private:
    QWidget *m_view;
};

// The column headings with their units, in the weights of the cells.
class HeadingRow : public QHeaderView
{
public:
    explicit HeadingRow(QWidget *parent)
        : QHeaderView(Qt::Horizontal, parent)
    {
        setSectionsClickable(false);
        setHighlightSections(false);
        // Fixed sections can't be dragged by the user, so the widths are those that
        // layoutColumns() sets.
        setSectionResizeMode(QHeaderView::Fixed);
        setFont(pixelFont(font(), 11, QFont::DemiBold));
        setFixedHeight(QFontMetrics(font()).height() + 4);
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        setFrameShape(QFrame::NoFrame);
    }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        const QString text = model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString();
        if (text.isEmpty())
            return;
        painter->save();
        painter->setFont(font());
        painter->setPen(VelkoSurfaces::of(this).ink);
        // The lower 4 px stay free as a gap to the first row; the constructor adds the same 4 px
        // to the font height.
        const QRect textRect = rect.adjusted(4, 0, -4, -4);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
            painter->fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
        painter->restore();
    }
};

// The rows: a table over the model, painted, with one editor for the cell
// being edited. Enter or Space on a delete button deletes its row.
class ProfileRowsView : public QTableView
{
public:
    ProfileRowsView(DiveProfileTableSheet *sheet, QWidget *parent)
        : QTableView(parent)
        , m_sheet(sheet)
    {
        setHorizontalHeader(new HeadingRow(this));
        verticalHeader()->hide();
        // Fixed rows of one height spare the view from measuring contents, which matters with
        // thousands of samples.
        verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        verticalHeader()->setDefaultSectionSize(kRowHeight);
        setShowGrid(false);
        setFrameShape(QFrame::NoFrame);
        setSelectionMode(QAbstractItemView::NoSelection);
        setWordWrap(false);
        setCornerButtonEnabled(false);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        // CurrentChanged opens the editor as soon as a cell becomes current, so the diver can move
        // through the table and type without a further key or click.
        setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked
            | QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
            | QAbstractItemView::AnyKeyPressed);
        setItemDelegate(new CellDelegate(this));
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        setStyleSheet(QStringLiteral("QTableView { background: transparent; }"));
    }

    void layoutColumns()
    {
        // Shares out what the delete column leaves. At a viewport width of 336 there are 300 px to
        // split: 76, 83 and 69 rounded down, and the last text column takes the remaining 72. This
        // way rounding leaves no strip at the edge, and max() covers a viewport narrower than the
        // button.
        const int flex = std::max(0, viewport()->width() - kRemoveWidth);
        const int total = kFlex[0] + kFlex[1] + kFlex[2] + kFlex[3];
        int used = 0;
        for (int column = 0; column < kTextColumns; ++column) {
            const int width = column == kTextColumns - 1 ? flex - used : flex * kFlex[column] / total;
            setColumnWidth(column, width);
            used += width;
        }
        setColumnWidth(RemoveColumn, kRemoveWidth);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        const QModelIndex current = currentIndex();
        const bool press
            = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
        // A delete cell has no editor and no widget that could take the key, so the view acts for
        // it. The event ends here and doesn't reach the table's own key handling.
        if (current.isValid() && current.column() == RemoveColumn && press && event->modifiers() == Qt::NoModifier) {
            m_sheet->removeRow(current.row());
            return;
        }
        QTableView::keyPressEvent(event);
    }

    void resizeEvent(QResizeEvent *event) override
    {
        QTableView::resizeEvent(event);
        // No section stretches by itself, so the widths are worked out again on each resize. That
        // includes the vertical scroll bar appearing, which narrows the viewport.
        layoutColumns();
    }

private:
    DiveProfileTableSheet *m_sheet;
};

} // namespace

DiveProfileTableSheet::DiveProfileTableSheet(DiveProfile profile, bool imperial, bool fahrenheit, QWidget *parent)
    : QWidget(parent)
    , m_profile(std::move(profile))
{
    setObjectName(QStringLiteral("dive-profile-table-sheet"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *panel = new GlassPanel(12, this);
    panel->setObjectName(QStringLiteral("dive-profile-table"));
    panel->setRadii({24, 24, 0, 0});
    panel->setPadding(QMargins(12, 8, 12, 12));
    outer->addWidget(panel);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *heading = new QHBoxLayout;
    m_heading = tableLabel(panel, 16, QFont::Bold);
    m_heading->setObjectName(QStringLiteral("dive-profile-table-title"));
    heading->addWidget(m_heading, 1);
    heading->addWidget(new VelkoSheetCloseButton(QStringLiteral("dive-profile-table-close"), {}, panel));
    column->addLayout(heading);

    m_hint = tableLabel(panel, 12);
    m_hint->setObjectName(QStringLiteral("dive-profile-table-hint"));
    m_hint->setWordWrap(true);
    column->addWidget(m_hint);
    column->addSpacing(8);

    // The model works on its own list. m_profile stays as it was handed in, and apply() needs it
    // to make the changed copy.
    m_model = new DiveProfileTableModel(m_profile.points, imperial, fahrenheit, this);
    auto *rows = new ProfileRowsView(this, panel);
    m_rows = rows;
    m_rows->setObjectName(QStringLiteral("dive-profile-table-rows"));
    m_rows->setModel(m_model);
    // Must follow setModel(): without a model the header has no sections to give a width to.
    rows->layoutColumns();
    // The view selects nothing, so its SelectedClicked trigger can't reopen a cell that is already
    // current. This handler does it, and leaves an open editor alone.
    connect(m_rows, &QTableView::clicked, this, [this](const QModelIndex &index) {
        if (index.column() == RemoveColumn)
            removeRow(index.row());
        else if (!m_rows->indexWidget(index))
            m_rows->edit(index); // a click on the current cell opens it too
    });
    column->addWidget(m_rows, 1);

    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(0, 8, 0, 0);
    m_addRow = new QPushButton(panel);
    m_addRow->setObjectName(QStringLiteral("dive-profile-table-add"));
    m_addRow->setCursor(Qt::PointingHandCursor);
    m_addRow->setMinimumHeight(40);
    m_addRow->setIconSize(QSize(18, 18));
    m_addRow->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: palette(highlight);"
                                           " border: 2px solid transparent; border-radius: 20px; padding: 0 12px; }"
                                           "QPushButton:hover { background: rgba(127,127,127,0.12); }"
                                           "QPushButton:focus { border-color: palette(highlight); }"));
    connect(m_addRow, &QPushButton::clicked, this, &DiveProfileTableSheet::addRow);
    actions->addWidget(m_addRow);
    actions->addStretch(1);
    m_apply = new QPushButton(panel);
    m_apply->setObjectName(QStringLiteral("dive-profile-table-apply"));
    m_apply->setCursor(Qt::PointingHandCursor);
    m_apply->setMinimumSize(64, 40);
    m_apply->setStyleSheet(
        QStringLiteral("QPushButton { background: palette(highlight); color: palette(highlighted-text);"
                       " border: 2px solid transparent; border-radius: 20px; padding: 0 22px; }"
                       "QPushButton:focus { border-color: palette(window-text); }"));
    connect(m_apply, &QPushButton::clicked, this, &DiveProfileTableSheet::apply);
    actions->addWidget(m_apply);
    column->addLayout(actions);

    for (QPushButton *button : {m_addRow, m_apply})
        button->setFont(pixelFont(button->font(), 14, QFont::DemiBold));

    // The widgets were made without texts and theme colours. These two calls fill them in, so they
    // need everything above to exist.
    retranslate();
    applyColors();
}

DiveProfileTableSheet::~DiveProfileTableSheet() = default;

// Minutes are not carried into hours and seconds have two digits: 125 gives "2:05" and 3700 gives
// "61:40".
QString DiveProfileTableSheet::formatTime(qint64 seconds)
{
    // Negative times (typed before the start) keep their sign in front.
    const bool negative = seconds < 0;
    // Negated as an unsigned number, because the smallest qint64 has no positive counterpart and
    // plain negation would overflow.
    const quint64 magnitude = negative ? quint64(0) - quint64(seconds) : quint64(seconds);
    return (negative ? QStringLiteral("-") : QString()) + QString::number(magnitude / 60) + QLatin1Char(':')
        + QStringLiteral("%1").arg(magnitude % 60, 2, 10, QLatin1Char('0'));
}

std::optional<qint64> DiveProfileTableSheet::parseTime(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const qsizetype colon = trimmed.indexOf(u':');
    // Text without a colon is read as seconds, so "90" means a minute and a half.
    if (colon < 0)
        return wholeNumber(trimmed);
    // Hours are not a format here: "1:02:03" is refused instead of being read in part.
    if (trimmed.indexOf(u':', colon + 1) >= 0)
        return std::nullopt;
    const std::optional<qint64> minutes = wholeNumber(trimmed.left(colon));
    // Each side must be a whole number, so ":30" gives none. Seconds may go past 59: "1:90" is 150
    // seconds.
    const std::optional<qint64> seconds = wholeNumber(trimmed.mid(colon + 1));
    if (!minutes || !seconds)
        return std::nullopt;
    qint64 total = 0;
    // Very large minutes pass wholeNumber() but may not fit once multiplied by 60. The checked
    // builtins return none then, instead of a wrapped time.
    if (__builtin_mul_overflow(*minutes, qint64(60), &total) || __builtin_add_overflow(total, *seconds, &total))
        return std::nullopt;
    return total;
}

int DiveProfileTableSheet::rowCount() const
{
    return m_model->rowCount();
}

void DiveProfileTableSheet::commitEditor()
{
    // The cell being typed in counts, also when Apply is reached without
    // leaving it.
    const QModelIndex current = m_rows->currentIndex();
    // indexWidget() returns the line edit open on the current cell, or null if there is none, and
    // then nothing is written. The editor stays open; only its text is copied to the model.
    if (QWidget *editor = current.isValid() ? m_rows->indexWidget(current) : nullptr)
        m_rows->itemDelegate()->setModelData(editor, m_model, current);
}

// Not a plain getter: it commits the open editor first and can so change the model.
QList<DiveProfilePoint> DiveProfileTableSheet::points()
{
    commitEditor();
    return m_model->points();
}

void DiveProfileTableSheet::apply()
{
    QList<DiveProfilePoint> samples = points();
    // If no row has both a readable time and a depth, the sheet stays open with everything that
    // was typed.
    if (samples.isEmpty())
        return;
    // Only the points are replaced in the copy. The variant must hold a DiveProfile, the type that
    // showDiveProfileTable() waits for.
    OverlayHost::close(this, QVariant::fromValue(m_profile.copyWith(std::move(samples))));
}

void DiveProfileTableSheet::addRow()
{
    // Committed first because the new row's time is counted from the last row, whose time may
    // still be in the editor.
    commitEditor();
    m_model->addRow();
    const QModelIndex added = m_model->index(m_model->rowCount() - 1, TimeColumn);
    // The focus is on the add button after a click. It has to move to the table for the new cell
    // to take the typing.
    m_rows->setFocus(Qt::OtherFocusReason);
    m_rows->setCurrentIndex(added);
    m_rows->scrollTo(added);
    // Making the cell current normally opens its editor through the CurrentChanged trigger. This
    // opens it when that didn't happen.
    if (!m_rows->indexWidget(added))
        m_rows->edit(added);
}

// Reached both by a click on the delete column and by a key press in the view. The last row stays.
void DiveProfileTableSheet::removeRow(int row)
{
    if (m_model->rowCount() <= 1)
        return;
    m_model->removeTableRow(row);
}

void DiveProfileTableSheet::retranslate()
{
    m_heading->setText(UiCopy::t("profileTable"));
    m_hint->setText(UiCopy::t("profileTableSub"));
    m_addRow->setText(UiCopy::t("profileAddRow"));
    m_addRow->setAccessibleName(m_addRow->text());
    m_apply->setText(UiCopy::t("profileApplyEdits"));
    m_apply->setAccessibleName(m_apply->text());
    m_rows->setAccessibleName(UiCopy::t("profileTable"));
    m_model->retranslate();
}

void DiveProfileTableSheet::applyColors()
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    setTextColor(m_heading, surfaces.ink);
    setTextColor(m_hint, surfaces.mutedInk);
    // The icon is a pixmap with its colour and pixel ratio fixed, so it is drawn anew on each
    // theme change. The button texts use palette() in their style sheets and need no such step.
    m_addRow->setIcon(sharpGlyphIcon(MaterialIcon::add, 18, palette().color(QPalette::Highlight), devicePixelRatioF()));
    // Cells and headings look up their colours while painting, so asking for a repaint is all they
    // need.
    m_rows->viewport()->update();
    m_rows->horizontalHeader()->viewport()->update();
}

void DiveProfileTableSheet::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (event->type() == QEvent::PaletteChange)
        applyColors();
    QWidget::changeEvent(event);
}

void DiveProfileTableSheet::showEvent(QShowEvent *event)
{
    // Built before it reaches the window, the sheet learns its theme here.
    applyColors();
    QWidget::showEvent(event);
}

QCoro::Task<std::optional<DiveProfile>> showDiveProfileTable(
    QWidget *context, bool fahrenheit, bool imperial, DiveProfile profile)
{
    // The constructor takes imperial before fahrenheit, the reverse of this function's own order.
    // Both are bool, so the compiler would not notice a swap.
    auto *sheet = new DiveProfileTableSheet(std::move(profile), imperial, fahrenheit);
    // The result is empty when the sheet closes without a profile, and openTable() then changes
    // nothing.
    co_return co_await showEditorBottomSheet<DiveProfile>(context, sheet);
}
