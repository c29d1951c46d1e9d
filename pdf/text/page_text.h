#pragma once

#include <string>
#include <vector>

#include "pdf/render/outputs/text_funnel.h"
#include "pdf/render/targets/page_geometry.h"
#include "pdf/text/text_word.h"

// The words and lines of a page, made from the text funnel's runs in one place, so that the
// index, the words Pelmora sends for find and selection, and every other reader of a page's text
// split and join it alike.
namespace pdf {

class TSmartPDFDocument;
class TPDFIndRef;

// The words of runs the funnel collected word by word (its separate-runs mode), in reading order:
// lines in the order the content gives them, words within a line by their place along it. Runs
// wholly outside visible (the box the page shows) are left out; a word broken by a hyphen at a
// line's end is joined to the next line's first word (see JoinLineEndHyphens).
std::vector<TPDFTextWord> WordsOfRuns(const std::vector<TPDFFunnelRun> &runs, const TPageBox &visible);

// The words of a page read through the funnel. error gets why the content could not be read whole
// (the words up to there are kept); visible, when given, the box the page shows (in the words'
// coordinates), from whose corners the page's places are measured.
std::vector<TPDFTextWord> ReadWordsOfPage(TSmartPDFDocument &document, const TPDFIndRef &page, std::string &error,
                                          TPageBox *visible = nullptr);

// The words as text: a blank between the words of a line, a line break between lines, and between
// the halves of a word joined over a line end the mark of a joined break (platform::utf8::
// kJoinedBreak), so that the index finds the word whole and each half alone.
std::string TextOfWords(const std::vector<TPDFTextWord> &words);

}  // namespace pdf
