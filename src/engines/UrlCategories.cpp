/*
 * Holds the display names of the URL categories, each paired with a string number, and looks them
 * up by bit position.
 */
#include "engines/UrlCategories.h"

#include <array>

#include "core/Strings.h"

namespace ql {
namespace {

// The row index is the bit number in category1: "Games" is row 9, thus bit 9 or 0x200. Lists name
// categories by the same index, so moving a row would change what they mean.
constexpr std::array<StringEntry, kUrlCategoryCount> kUrlCategoryTable{{
    {44000, "Company Specific"},
    {44001, "Alternative Journal"},
    {44002, "Art and Culture"},
    {44003, "Chat Web Gateway"},
    {44004, "Criminal Skills Content"},
    {44005, "Cult/Occult"},
    {44006, "Dating and Introduction Service"},
    {44007, "Entertainment"},
    {44008, "Extreme/Gross/Indecent Content"},
    {44009, "Games"},
    {44010, "General News"},
    {44011, "Hate Speech Content"},
    {44012, "Humor"},
    {44013, "Illegal Drugs"},
    {44014, "Investing Information"},
    {44015, "Job Search"},
    {44016, "Nonbusiness Worthless Content"},
    {44017, "Online Gambling"},
    {44018, "Online Sales/Merchandising"},
    {44019, "Personal Lifestyle"},
    {44020, "Personal page / Personal Ads"},
    {44021, "Politics, Opinion, Religion"},
    {44022, "Self Help"},
    {44023, "Sexual Content"},
    {44024, "Sports"},
    {44025, "Travel"},
    {44026, "UseNet News Site on Web"},
}};

}  // namespace

// A position of 27 or more makes at() throw std::out_of_range.
std::string UrlCategoryName(size_t position) {
    return Text(kUrlCategoryTable.at(position));
}

}  // namespace ql
