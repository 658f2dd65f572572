/*
 * Builds the Unicode reference tables that tests compare against, by parsing text files in the
 * VESK_UCD_DIR directory. read() fills one Data object in a fixed order: property bits,
 * categories, single-character case mappings, the special mappings that replace some of them,
 * foldings, and last a coverage check. load() runs this once and keeps the table, or the failure,
 * for later calls.
 */
#include "core/unicode/ucd.h"

#include <fstream>
#include <sstream>

namespace vesk::testing::ucd {

namespace {

::std::string trim(const ::std::string& s) {
  const auto begin = s.find_first_not_of(" \t\r");
  // Without this, a blank string would pass npos to substr, which throws.
  if (begin == ::std::string::npos) return "";
  return s.substr(begin, s.find_last_not_of(" \t\r") - begin + 1);
}

::std::vector<::std::string> fields_of(const ::std::string& line) {
  ::std::vector<::std::string> fields;
  ::std::string field;
  ::std::istringstream in(line);
  while (::std::getline(in, field, ';')) fields.push_back(trim(field));
  // A trailing semicolon adds no empty field: "0041;;0061;" gives three, so callers check the size
  // before reading optional fields.
  return fields;
}

// Calls `each(fields)` for every data line of the file; false when it cannot be read.
template <class F> bool for_each_line(const ::std::string& path, F each) {
  ::std::ifstream in(path);
  if (!in) return false;
  ::std::string line;
  while (::std::getline(in, line)) {
    // Without a '#', find returns npos and substr keeps the whole line.
    line = trim(line.substr(0, line.find('#')));
    if (!line.empty()) each(fields_of(line));
  }
  return true;
}

// Both ends are inclusive: "0041..005A" gives 0x41 and 0x5A, and a single "00AA" gives 0xAA twice.
void parse_range(const ::std::string& text, uint32_t& first, uint32_t& last) {
  const auto dots = text.find("..");
  first = static_cast<uint32_t>(::std::stoul(text.substr(0, dots), nullptr, 16));
  last = dots == ::std::string::npos ? first : static_cast<uint32_t>(::std::stoul(text.substr(dots + 2), nullptr, 16));
}

// Reads hexadecimal values separated by spaces, so "0053 0053" gives two entries; empty text gives
// an empty mapping.
Mapping code_list(const ::std::string& text) {
  Mapping result;
  ::std::istringstream in(text);
  ::std::string item;
  while (in >> item) result.push_back(static_cast<uint32_t>(::std::stoul(item, nullptr, 16)));
  return result;
}

Data* read(const ::std::string& dir, ::std::string* error) {
  auto* data = new Data;
  // One entry for each code point up to 0x10FFFF, so the loops below can index by code point
  // directly.
  data->properties.assign(0x110000, 0);
  data->category.assign(0x110000, "");
  // The failure path for unreadable files: sets the message, frees the partly filled table and
  // returns null for read() to pass on.
  auto missing = [&](const char* name) {
    *error = "cannot read " + dir + "/" + name;
    delete data;
    return nullptr;
  };
  const auto set_property = [&](const ::std::vector<::std::string>& f) {
    static const ::std::unordered_map<::std::string, Property> names = {
        {"Alphabetic", ALPHABETIC},
        {"Lowercase", LOWERCASE},
        {"Uppercase", UPPERCASE},
        {"Case_Ignorable", CASE_IGNORABLE},
        {"Default_Ignorable_Code_Point", DEFAULT_IGNORABLE},
        {"Grapheme_Extend", GRAPHEME_EXTEND},
        {"White_Space", WHITE_SPACE},
    };
    auto found = names.find(f.at(1));
    // Properties not in the table are skipped.
    if (found == names.end()) return;
    uint32_t first, last;
    parse_range(f.at(0), first, last);
    // Bits are added, not assigned, because a code point can have several properties, from both
    // files.
    for (uint32_t c = first; c <= last; ++c) data->properties[c] |= found->second;
  };
  if (!for_each_line(dir + "/DerivedCoreProperties-17.0.0.subset.derived.txt", set_property))
    return missing("DerivedCoreProperties-17.0.0.subset.derived.txt");
  if (!for_each_line(dir + "/PropList-17.0.0.subset.derived.txt", set_property))
    return missing("PropList-17.0.0.subset.derived.txt");
  if (!for_each_line(dir + "/DerivedGeneralCategory-17.0.0.derived.txt", [&](const auto& f) {
        uint32_t first, last;
        parse_range(f.at(0), first, last);
        for (uint32_t c = first; c <= last; ++c) data->category[c] = f.at(1);
      }))
    return missing("DerivedGeneralCategory-17.0.0.derived.txt");
  if (!for_each_line(dir + "/UnicodeData-17.0.0.casemapping.derived.txt", [&](const auto& f) {
        const auto c = static_cast<uint32_t>(::std::stoul(f.at(0), nullptr, 16));
        const ::std::string upper = f.size() > 1 ? f[1] : "", lower = f.size() > 2 ? f[2] : "",
                            title = f.size() > 3 ? f[3] : "";
        // Only mappings that exist are stored.
        if (!upper.empty()) data->upper[c] = code_list(upper);
        if (!lower.empty()) data->lower[c] = code_list(lower);
        // An empty titlecase field means the uppercase mapping.
        if (!title.empty())
          data->title[c] = code_list(title);
        else if (!upper.empty())
          data->title[c] = code_list(upper);
      }))
    return missing("UnicodeData-17.0.0.casemapping.derived.txt");
  if (!for_each_line(dir + "/SpecialCasing-17.0.0.derived.txt", [&](const auto& f) {
        if (f.size() > 4 && !f[4].empty()) return; // conditional: not table data
        const auto c = static_cast<uint32_t>(::std::stoul(f.at(0), nullptr, 16));
        // Must run after the previous file, whose entries these replace. The columns come as
        // lower, title, upper, unlike the upper, lower, title order above.
        data->lower[c] = code_list(f.at(1));
        data->title[c] = code_list(f.at(2));
        data->upper[c] = code_list(f.at(3));
      }))
    return missing("SpecialCasing-17.0.0.derived.txt");
  if (!for_each_line(dir + "/CaseFolding-17.0.0.derived.txt", [&](const auto& f) {
        // C and F together make the full folding; lines with another status are skipped.
        if (f.at(1) == "C" || f.at(1) == "F")
          data->fold[static_cast<uint32_t>(::std::stoul(f.at(0), nullptr, 16))] = code_list(f.at(2));
      }))
    return missing("CaseFolding-17.0.0.derived.txt");
  for (uint32_t c = 0; c < 0x110000; ++c)
    if (data->category[c].empty()) {
      *error = "the general categories do not cover every code point";
      delete data;
      return nullptr;
    }
  return data;
}

} // namespace

const Data* load(::std::string* error) {
  // Declared before the table, because read() writes into it while the table is initialized.
  static ::std::string load_error;
  static const Data* data = read(VESK_UCD_DIR, &load_error);
  // A later call repeats the stored message without reading the files again; on success the
  // caller's string is left alone.
  if (data == nullptr) *error = load_error;
  return data;
}

} // namespace vesk::testing::ucd
