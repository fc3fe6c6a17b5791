/*
 * Checks the lookups that search alias and catalogue lists in memory, without a database. The
 * fixture mixes usable entries with near misses that share an id but have the wrong kind, no name
 * or no standard mark, so a lookup that stops at the first equal id gives a wrong answer. The
 * adjustment cases reuse the same lists through a parameterised class derived from the fixture.
 */
#include "engine/knowledge_lookups.h"

#include <gtest/gtest.h>

namespace hs {
namespace {

// The standard mark is on by default; a synonym passes "0".
TAliease Alias(std::string types, std::string id, std::string name, std::string stdTag = "1",
    std::string ids = {})
{
    TAliease a;
    a.types = std::move(types);
    a.id = std::move(id);
    a.name = std::move(name);
    a.stdTag = std::move(stdTag);
    a.ids = std::move(ids);
    return a;
}

TAliease Catalogue(std::string classId, std::string id, std::string name, double price)
{
    TAliease a;
    a.classId = std::move(classId);
    a.id = std::move(id);
    a.name = std::move(name);
    a.price = price;
    return a;
}

class Lookups : public testing::Test
{
protected:
    TAlieaseList aliases = {
        Alias("1", "12", "头痛"),
        Alias("1", "12", "脑袋疼", "0"),
        Alias("1", "13", "偏头疼", "0"), // only a synonym
        Alias("5", "14", "发热"), // not a symptom
        Alias("1", "15", ""), // standard but nameless
        Alias("1", "15", "恶寒"),
        Alias("6", "700", "桂枝汤", "1", "1,9g,克|2,6g|3,10,g,x|4,3g,克"),
        Alias("6", "700", "桂枝汤方", "0", "1,9g,克"),
        Alias("6", "701", "麻黄汤", "1", "5,6g,克"),
    };
    // The order matters: the class 2 entry with id 1 stands before the herb with that id, and the
    // nameless entry before 白芍.
    TAlieaseList catalogue = {
        Catalogue("2", "1", "桂枝丸", 12.5), Catalogue("1", "1", "桂枝", 0.3),
        Catalogue("1", "2", "", 0.2), Catalogue("1", "2", "白芍", 0.25),
        Catalogue("3", "4", "艾灸", 30),
        Catalogue("3", "9", "推拿", 0), // local treatment: no price
    };
};

TEST_F(Lookups, SymptomNameIsTheStandardEntry)
{
    EXPECT_EQ(GetSymNameById(aliases, "12"), "头痛");
    EXPECT_EQ(GetSymNameById(aliases, "13"), ""); // synonyms only
    EXPECT_EQ(GetSymNameById(aliases, "14"), ""); // another kind
    EXPECT_EQ(GetSymNameById(aliases, "15"), "恶寒");
    EXPECT_EQ(GetSymNameById(aliases, "012"), ""); // ids compare as text
}

// Names are looked up in class 1 alone, so id 1 gives 桂枝 and not the earlier 桂枝丸, and id 4 gives
// nothing. Prices need the class as well, because ids repeat between classes.
TEST_F(Lookups, HerbNameAndPrice)
{
    EXPECT_EQ(GetHerbNameById(catalogue, "1"), "桂枝");
    EXPECT_EQ(GetHerbNameById(catalogue, "2"), "白芍");
    EXPECT_EQ(GetHerbNameById(catalogue, "4"), "");
    EXPECT_DOUBLE_EQ(GetHerbPriceById(catalogue, "1", "2"), 12.5);
    EXPECT_DOUBLE_EQ(GetHerbPriceById(catalogue, "1", "1"), 0.3);
    EXPECT_DOUBLE_EQ(GetHerbPriceById(catalogue, "4", "1"), 0); // only under another class
    EXPECT_DOUBLE_EQ(GetHerbPriceById(catalogue, "9", "3"), 0);
}

// A part needs exactly three fields, so "2,6g" and "3,10,g,x" are dropped. The herb name is put in
// after the id and stays empty for 4, which is no herb. Formulas follow the order of the alias
// list and not that of the request: 700 comes before 701.
TEST_F(Lookups, FormulaHerbsSkipMalformedPartsAndSynonyms)
{
    EXPECT_EQ(GetherbIds(aliases, catalogue, "700"), "1,桂枝,9g,克|4,,3g,克");
    EXPECT_EQ(GetherbIds(aliases, catalogue, "701,700"), "1,桂枝,9g,克|4,,3g,克|5,,6g,克");
    EXPECT_EQ(GetherbIds(aliases, catalogue, "999"), "");
    EXPECT_EQ(GetherbIds(aliases, catalogue, ""), "");
}

// symIds holds padded codes separated by commas. prAdSymIds holds groups separated by bars, with
// unpadded ids inside a group.
struct AdjustCase
{
    const char *symIds;
    const char *prAdSymIds;
    const char *expected;
};

// Lookups already derives from testing::Test, so the parameter comes from the interface class;
// TestWithParam would bring in a second Test base.
class AdjustSym : public Lookups, public testing::WithParamInterface<AdjustCase>
{
};

TEST_P(AdjustSym, NamesWhenEveryItemMatches)
{
    EXPECT_EQ(
        GetPrAdjustSym(aliases, GetParam().symIds, GetParam().prAdSymIds), GetParam().expected);
}

// In "99|15,12" the group 99 has no match, so the next one is tried; 15 and 12 both match and are
// named in the group's order. Padding is allowed for, so 12 meets 00012 but not 000120.
INSTANTIATE_TEST_SUITE_P(Cases, AdjustSym,
    testing::Values(AdjustCase { "00012,00015", "12", "头痛" },
        AdjustCase { "00012,00015", "12,15", "头痛，恶寒" },
        AdjustCase { "00012,00015", "99|15,12", "恶寒，头痛" },
        AdjustCase { "00012", "12,15", "" }, // one item unmatched
        AdjustCase { "00012", "", "" }, // no item at all
        AdjustCase { "00012", "12,", "" }, // an empty item never matches
        AdjustCase { "000120", "12", "" }, // whole ids only
        AdjustCase { "00013", "13", "" })); // matched, but no standard name

} // namespace
} // namespace hs
