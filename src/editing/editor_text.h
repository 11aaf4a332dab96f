#pragma once

// The text of an editor's field, shared by every editor's state: the dive,
// site, buddy and dive-centre editors keep their texts as EditorText objects
// with a change signal, and the form tiles bind their line edits to them.

#include <QObject>
#include <QString>

#include <optional>

// One text of the form. setText is the user's typing; setValueText is the
// editor writing a metric value in the entry unit, which the unit readers
// return unchanged as long as the text is the one written (so a value that
// only went through one decimal in feet reads back as stored).
class EditorText : public QObject
{
    Q_OBJECT
public:
    explicit EditorText(QString initial = {}, QObject *parent = nullptr);

    const QString &text() const { return m_text; }
    void setText(const QString &text);
    void setValueText(const QString &text, double metricValue);
    // The metric value the current text was written from, or none once it changed.
    std::optional<double> writtenValue() const;

signals:
    void textChanged(const QString &text);

private:
    QString m_text;
    QString m_writtenText;
    std::optional<double> m_writtenValue;
};

// Whether a field holds nothing but blanks.
inline bool blank(const EditorText &field)
{
    return field.text().trimmed().isEmpty();
}
