#pragma once

// Attacks on signed PDFs, each made in the test beside the file it changes (signed with the test
// PKI's OpenSSL keys): the shadow attacks (hide, replace, hide-and-replace), certification attacks,
// incremental saving attacks, signature wrapping and universal forgery, with the verdict a sound
// check gives each signature, as the maker knows it from how it made the file.

#include "signing_material.h"

#include <filesystem>
#include <string>
#include <vector>

namespace signtest {

struct AttackCase {
    std::string name;  // file name without ".pdf"
    std::string attackClass;  // "shadow-hide", "certification", ...
    std::string bytes;
    std::string original;  // the signed file before the attack ("" for a forged file made whole)
    // Per signature field in the form's order: "gültig", "ungültig" or "nicht vertrauenswürdig".
    std::vector<std::string> verdicts;
    // The attack changes what a reader shows after the first signature's revision.
    bool changedAfterSigning = false;
    bool allChecked = true;  // false: the file holds more signatures than a check reads
    // The file as a whole passes: every signature valid and none left out.
    bool FileValid() const;
};

// Every case, made anew (a few seconds).
std::vector<AttackCase> MakeAttackCases(const Pki &pki);

// The cases as files in folder ("<name>.pdf" and "<name>.orig.pdf") with a manifest
// ("attacks.tsv": name, class, verdicts joined by ',', changed 0/1, the file's verdict) and the test
// root's certificate
// ("wurzel.pem"), for running other programs over the same set.
void WriteAttackSet(const std::vector<AttackCase> &cases, const Pki &pki, const std::filesystem::path &folder);

// Two large files for the cost of a check, into folder: "fields-256-64mb.pdf" (a 64 MB file whose
// 256 signature fields share one valid signature) and "contents-50mb.pdf" (a signature whose
// /Contents holds 50 MB), with the root's certificate ("wurzel.pem").
void WriteLargeSet(const Pki &pki, const std::filesystem::path &folder);

}  // namespace signtest
