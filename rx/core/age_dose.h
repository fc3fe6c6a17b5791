#pragma once

#include <QHash>
#include <QString>

namespace hs::rx {

// The patient a prescription is for, as the safety check needs it: the texts of
// the patient bar. An age of "" or "0" is not given (the bar stores "0" for a
// patient registered without one, and keeps whole years only).
struct PatientFacts
{
    QString age;
    QString gender; // "男", "女" or ""
};

// Children's doses by the rule of the textbook 《中医儿科学》 (national planning
// textbook, chapter 儿科治法概要, section 小儿用药剂量): 新生儿 1/6 of the adult dose,
// 乳婴儿 1/3, 幼儿 1/2, 学龄儿童 2/3 or near the adult dose. The patient bar keeps
// whole years, so: 1–2 years (幼儿期) 1/2; 3–6 years (学龄前期, which the rule does
// not name) the toddler's 1/2, the smaller of its neighbours; 7–13 years (学龄期) 2/3;
// from 14 years (the patient bar's adult age) the adult dose. Under one year the
// age box holds 0, which also means "not given": nothing is scaled and the check
// asks for the age (a new-born takes 1/6, an infant 1/3).
// The textbook 《中药学》 lowers doses for the old without a figure, so nothing is
// scaled for age at the other end.
struct AgeDose
{
    enum class Band { Adult, NotGiven, Toddler, Preschool, School };
    Band band = Band::Adult;
    int years = 0;
    int num = 1;
    int den = 1;

    bool scales() const { return num < den; }
    bool child() const { return band == Band::Toddler || band == Band::Preschool || band == Band::School; }
    // "3岁（学龄前期）用成人量的1/2"
    QString Rule() const;
};

inline constexpr int kChildAgeLimit = 14;
// 《中医儿科学》 儿科治法概要·小儿用药剂量
QString ChildDoseSource();

AgeDose AgeDoseOf(const QString &age);

// The child's share of an adult dose text, rounded down to sensible steps: whole
// grams from 10 g, 0.5 g from 1 g, 0.1 g below (at least 0.1 g). A text that is no
// positive number comes back unchanged.
QString ScaleDose(const QString &adultDose, const AgeDose &rule);

// A line scaled for a child: its dose and the formula's adult dose it came from.
struct ScaledDose
{
    QString dosage;
    QString adult;
};
using ScaledDoses = QHash<QString, ScaledDose>; // by herb id

// The mark of a scaled line: "小儿用量：成人量9g，3岁（学龄前期）用成人量的1/2（source）";
// empty when the line was not scaled.
QString ScaledNote(const QString &adultDosage, const AgeDose &rule);

// Women of child-bearing age (育龄妇女, 15–49 years as the population statistics
// count them): a herb forbidden in pregnancy is marked even without the 妊娠 chip.
bool ChildBearingAge(const PatientFacts &p);

} // namespace hs::rx
