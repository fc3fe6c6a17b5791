#pragma once

#include <string>
#include <vector>

namespace hs {

// One entry of the alias list (searchable names) or of the catalogue list (the
// clinic's priced goods and treatments). Ids and numbers are held as text, as the
// screens show them; price is the one number.
struct TAliease
{
    std::string id = "0";
    std::string types = "0";
    std::string classId = "0";
    std::string pinyin;
    std::string name;
    double price = 0;
    std::string mutex;
    std::string gender;
    std::string bigUnit;
    std::string units;
    std::string useway;
    std::string taboo;
    std::string sbf;
    std::string ids;
    std::string tag;
    std::string stdTag;
    std::string toxicity;
    std::string dosage;
    std::string childTag = "0";
    std::string disPrice;
    std::string disDt1;
    std::string disDt2;
    std::string className;
    std::string extag;
    // Catalogue items: "1" offered, "0" disabled (no longer offered for new
    // prescriptions, still named and priced on stored ones).
    std::string flag = "1";
    // Largest daily dose of a catalogue piece in its unit (decimal text), empty when
    // none is set; the prescription's safety check warns above it.
    std::string maxDosage;
    // Degree of the pregnancy taboo of a catalogue piece: "禁用", "慎用" or empty.
    std::string pregnancy;
};

// A list of entries whose item text is the entry's name; it owns its entries.
using TAlieaseList = std::vector<TAliease>;

} // namespace hs
