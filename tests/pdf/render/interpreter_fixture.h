#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/recording_canvas.h"
#include "pdf/objects/objects.h"
#include "pdf/objects/structure.h"
#include "pdf/render/interpret/content_interpreter.h"

namespace pdftest {

// A page of one content stream over a recording canvas, with numbered objects for references.
// The device matrix is that of a 612 × 792 page at 72 DPI: y flipped, origin at the bottom left.
class InterpreterFixture {
public:
    InterpreterFixture();

    // Object number n (generation 0) as the PDF text describes it.
    pdf::TPDFObject *Add(int n, const std::string &text);
    // Object number n: a stream of the dictionary text and the (unfiltered) data.
    pdf::TPDFStream *AddStream(int n, const std::string &dictText, const std::string &data);
    pdf::TPDFObject *Parse(const std::string &text);

    // Interprets the content with the resources (a dictionary text) on a fresh page; the canvas
    // calls that start with one of the prefixes (all calls for none), "; "-joined.
    std::string Run(const std::string &content, const std::string &resources = "",
                    const std::vector<std::string> &prefixes = {});
    // The calls of the last run, filtered the same way.
    std::string Calls(const std::vector<std::string> &prefixes = {}) const;

    pdf::TPDFStructure structure;
    pdf::TPDFRecordingCanvas canvas;
    // The render's settings, budget and caches the interpreter reads.
    pdf::TPDFRenderContext context;
    pdf::TPDFContentInterpreter interpreter{context};
    // When set, Run sends what the content draws here instead of to the canvas (not owned).
    pdf::TPDFRenderOutput *output = nullptr;
    std::map<int, pdf::TPDFObject *> objects;
};

// Path geometry and painting only.
inline const std::vector<std::string> kPathCalls = {"BeginPath", "MoveTo", "LineTo", "CurveTo", "ClosePath",
                                                    "StrokePath", "FillPath", "FillStrokePath", "FlushPath",
                                                    "Clip", "SaveState", "RestoreState", "DrawImage"};

}  // namespace pdftest
