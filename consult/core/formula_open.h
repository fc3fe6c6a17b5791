#pragma once

#include <QMetaType>
#include <QString>

namespace hs::consult {

// What the result pane hands the formula panel when a formula is clicked: a
// syndrome's formula (TSynFrm::lblPre1Click) or a herb group
// (TSynFrm::Pre1lblNameClick).
struct FormulaOpen
{
    bool group = false;   // a herb-group row
    QString synId;        // syndrome id; a group's id, or "0" when it names no syndrome
    QString synName;      // the shown syndrome name
    QString preId;        // formula id ("0" for a herb group)
    QString preName;      // formula name cut before its first blank
    QString modPreId = QStringLiteral("0");
    int fromType = 0;
    // Herb groups only.
    QString herIds;       // the group herbs ("id,name,dosage,unit" joined by "|")
    QString herIdsSub;    // the sub-formula's herbs
    QString preSub;       // the sub-formula's name
    int preGrpId = 0;
    QString acuIds;
    QString acuUseway;
    QString primaryId;    // the consultation's main symptom
};

} // namespace hs::consult

Q_DECLARE_METATYPE(hs::consult::FormulaOpen)
