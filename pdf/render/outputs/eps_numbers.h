#pragma once

#include <string>

// Numbers as the EPS text writes them: the PostScript operands of paths, matrices, placements and
// image dictionaries.
namespace pdf {

// The finest step numbers in steps are written in: 10^-kMostEPSPlaces.
constexpr int kMostEPSPlaces = 6;
// 10^places, places 0 to kMostEPSPlaces.
double EPSPower(int places);

// x as the EPS text writes numbers: cut after 4 decimals, trailing zeros and point removed, one blank.
std::string EPSNumber(double x);
// Appends x so, cut after places decimals (0 to 20).
void AppendEPSNumber(std::string &out, double x, int places);
// x as above without the blank, cut after places decimals.
std::string EPSNumberText(double x, int places);
// v in steps of 10^-places (0 to kMostEPSPlaces), kept in range for a long long.
long long EPSSteps(double v, int places);
// Appends the number q * 10^-places exactly, trailing zeros removed, and one blank.
void AppendEPSSteps(std::string &out, long long q, int places);
// A whole number and one blank.
std::string EPSInteger(long long n);

}  // namespace pdf
