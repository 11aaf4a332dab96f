#pragma once

#include "api/named_entity.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Built-in tables of diving vocabulary with the filters of the suggestion
// fields: training agencies, PADI's recreational courses, and the texts of the
// public dive-site catalogue (its numbered site scales and dive-school fields).
// These texts are the same in every interface language.

struct DiveAgency
{
    QString code;
    QString fullName;
};

// The 18 agencies, in table order.
const QList<DiveAgency> &diveAgencies();
// The agencies whose code or full name contains the trimmed query, any case;
// every agency for a blank query.
QList<DiveAgency> agenciesMatching(const QString &query);
// The suggestion rows of a training-agency field: every agency that matches,
// in table order, named by its code, with the source "agency" and the full
// name under it.
QList<NamedEntity> agencyChoicesFor(const QString &query);

// The 12 recreational course names of PADI, in order.
const QStringList &padiRecreationalCourses();
QStringList padiRecreationalMatching(const QString &query);

// The text of value on a catalogue site scale ("experience", "danger",
// "visibility", ...); the number itself when the scale or value is unknown.
QString quornelbyScaleLabel(const QString &scaleKey, int value);
// The label with "[m]" and "[Ft]" as units, single blanks, and no blank after
// an opening parenthesis: "Low ( < 2 knots)" reads "Low (< 2 knots)".
QString quornelbyScaleLabelCompact(const QString &scaleKey, int value);
// The chip of a scale value: its heading (the key when it has none), ": " and
// the label.
QString quornelbyChipText(const QString &scaleKey, int value);

// The choices of a catalogue dive-school field in order; empty for an unknown field.
QStringList quornelbySchoolChoices(const QString &field);
// The education choices that contain the trimmed query, any case.
QStringList quornelbySchoolMatching(const QString &query);
// What a stored school field shows: nothing for a blank or "not selected"
// value, the present text of an older education value, the text of a stored
// number, else the value as typed (trimmed).
std::optional<QString> quornelbySchoolStoredValue(const QString &field, const QString &value);
