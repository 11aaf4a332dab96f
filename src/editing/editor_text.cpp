#include "editing/editor_text.h"

EditorText::EditorText(QString initial, QObject *parent)
    : QObject(parent)
    , m_text(std::move(initial))
{ }

void EditorText::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged(m_text);
}

void EditorText::setValueText(const QString &text, double metricValue)
{
    m_writtenText = text;
    m_writtenValue = metricValue;
    setText(text);
}

std::optional<double> EditorText::writtenValue() const
{
    if (m_writtenValue && m_text == m_writtenText)
        return m_writtenValue;
    return std::nullopt;
}
