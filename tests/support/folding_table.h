#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

// One table of spellings for the search index and the preview's find bar: each query finds the
// pages listed, in the index on either back end and marked by the find bar alike. Pages are lines
// of words a blank apart.
namespace testsupport {

inline const std::vector<std::string> kFoldingPages = {
    "Die Mühle am Bach",
    "Muehle",
    "MUHLE",
    "Café Größe",
    "\xEF\xAC\x81nanzamt Ein\xEF\xAC\x82uss",  // the ligatures ﬁ and ﬂ
    "Straße Maß",
    "Stromrechnung 811,46 EUR",
    "per E-Mail",
};

inline const std::vector<std::pair<const char *, std::set<int>>> kFoldingQueries = {
    {"Muhle", {0, 1, 2}},   {"Muehle", {0, 1, 2}}, {"Mühle", {0, 1, 2}}, {"\"mühle am\"", {0}},
    {"\"am Mühle\"", {}},   {"cafe", {3}},          {"CAFÉ", {3}},         {"grosse", {3}},
    {"Finanzamt", {4}},     {"Einfluss", {4}},      {"fluss", {4}},        {"strasse", {5}},
    {"STRASE", {}},         {"mass", {5}},          {"Maß", {5}},          {"rechnung", {6}},
    {"strom", {6}},         {"ech", {}},            {"nung", {6}},         {"81146", {6}},
    {"811,46", {6}},        {"E-Mail", {7}},        {"email", {}},         {"mail", {7}},
};

}  // namespace testsupport
