#pragma once

#include "engine/taliease.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace hs {

// One chip of the consultation as a saved visit keeps it, without its widget.
struct VisitChip
{
    // Category: "8" disease; "0", "1", "11" symptoms; "5" tongue; "6" pulse;
    // "9" TCM diagnosis; "10" syndrome.
    QString classId;
    QString id; // the alias id as the chip holds it (no leading zeros)
    QString name; // the chip's label
    QString gender = QStringLiteral("3"); // sex code: "1" male, "2" female, "3" both
    bool main = false; // the main-symptom mark

    bool operator==(const VisitChip &) const = default;
};

// The chips of the five arrays of the consultation, each in slot order.
struct ConsultSelection
{
    QList<VisitChip> diseases;
    QList<VisitChip> symptoms;
    QList<VisitChip> tongues;
    QList<VisitChip> pulses;
    QList<VisitChip> diagnoses; // TCM diagnoses ("9") and syndromes ("10")

    bool isEmpty() const
    {
        return diseases.isEmpty() && symptoms.isEmpty() && tongues.isEmpty() && pulses.isEmpty()
            && diagnoses.isEmpty();
    }
    bool operator==(const ConsultSelection &) const = default;
};

// The texts a visit save writes from the selection (GetMed).
struct MedTexts
{
    QString symIds; // items "category,id,sex,main" joined by "|"
    QString primaryId; // id of the symptom chip marked main; empty when none is
    QString tcmDisease; // GetMed_1: the diagnosis chips' names joined by "，"
};

// symIds: disease, symptom (always written "0"), tongue, pulse and diagnosis
// chips in this order. Tongue, pulse and diagnosis items carry sex "3" and
// never the main mark.
MedTexts GetMed(const ConsultSelection &selection);
QString GetMed_1(const ConsultSelection &selection);

// A diagnosis chip's name as tcmDisease keeps it: the label trimmed and cut
// before the first blank or, without one, before the first "，".
QString DiagnosisName(const QString &label);

struct SymIdsParse
{
    ConsultSelection selection;
    QString error; // not empty: the text is damaged, nothing should be restored
    QStringList skipped; // items of an unknown category, left out
};

// The chips of a stored symIds text (GetSymBySymIds without the widgets).
// Names come from the alias list: category "9" from entries of type "8", "10"
// from type "2", any other from type "1", always the standard name (stdTag "1")
// of the item's id read as a whole number; a diagnosis name is cut before its
// first "[" and trimmed. A diagnosis item whose name is no longer in the list
// keeps the name the visit stored at its place in tcmDisease; other items
// without a name come back with an empty one. An item with fewer than four
// fields or an id that is not a whole number makes the whole text a data
// error: nothing of it is returned, so a caller that reads first loses nothing.
// Every main mark is kept (also a disease's), so a restored visit saves back
// to the same text.
SymIdsParse GetSymBySymIds(
    const QString &symIds, const TAlieaseList &aliases, const QString &tcmDisease = {});

// The parts of a stored prContent, each by its first character, raw as the
// owning editor reads it (SetHerbRcd, SetOpe, the patent record).
struct PrContentParts
{
    QString herbal1; // "1|…"
    QString herbal2; // "2|…"
    QString patent; // "3|…"
    QString treatment; // "4|…"
    QStringList unknown; // parts of another kind, or a second part of one kind

    bool isEmpty() const
    {
        return herbal1.isEmpty() && herbal2.isEmpty() && patent.isEmpty() && treatment.isEmpty();
    }
};

// Splits at "&" only (blanks belong to the parts); empty parts are skipped.
PrContentParts SplitPrContent(const QString &prContent);

} // namespace hs
