// Writes the signature attack set into a folder: each attacked file beside the signed file it
// came from, the verdicts a sound check gives them (attacks.tsv) and the test root's certificate,
// so that any checker (orvik-sign, pdfsig with an NSS database holding the root) can be run over
// the same files. Keys and certificates are made anew on each run.
#include "signature/signature_attacks.h"

#include <iostream>
#include <string>

// With --large: the two large files for the cost of a check instead (WriteLargeSet).
int main(int argc, char **argv) {
    const bool large = argc == 3 && std::string(argv[1]) == "--large";
    if (argc != 2 && !large) {
        std::cerr << "Aufruf: make_signature_attacks [--large] ORDNER\n";
        return 2;
    }
    const signtest::Pki pki;
    if (large) {
        signtest::WriteLargeSet(pki, argv[2]);
        return 0;
    }
    const auto cases = signtest::MakeAttackCases(pki);
    signtest::WriteAttackSet(cases, pki, argv[1]);
    std::cout << cases.size() << " Fälle in " << argv[1] << "\n";
    return 0;
}
