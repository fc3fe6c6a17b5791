#pragma once

#include "engine/taliease.h"
#include "rx/core/safety_checker.h"
#include "rx/core/visit_symptoms.h"

#include <functional>

namespace hs::rx {

class RxData;

// What every prescription panel shares: the clinic's catalogue and the alias
// list (owned by the main window), the reads of formulas and sets, one safety
// checker with its gate, and the ways to reach the consultation and the user.
struct RxContext
{
    RxContext(const TAlieaseList &catalogue, const TAlieaseList &aliases)
        : catalogue(catalogue)
        , aliases(aliases)
        , checker(catalogue)
    {
    }

    const TAlieaseList &catalogue;
    const TAlieaseList &aliases;
    RxData *data = nullptr; // null: no formula or set reads (tests without a database)
    SafetyChecker checker;
    SafetyGate gate;
    VisitSymptomsFn symptoms;                       // the visit's chips; may be empty
    std::function<PatientFacts()> patient;          // the patient bar; empty: no age or sex checks
    ConfirmFn confirm;                              // "仍然使用" / "返回修改"
    std::function<void(const QString &)> showMessage; // the program's message box

    VisitSymptoms Visit() const { return symptoms ? symptoms() : VisitSymptoms(); }
    std::optional<PatientFacts> Patient() const
    {
        return patient ? std::optional<PatientFacts>(patient()) : std::nullopt;
    }
    AgeDose Age() const { return patient ? AgeDoseOf(patient().age) : AgeDose(); }
    void Message(const QString &text) const
    {
        if (showMessage)
            showMessage(text);
    }
};

} // namespace hs::rx
