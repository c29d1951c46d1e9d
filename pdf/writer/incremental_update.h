#pragma once

// Adding to an existing PDF file without changing a byte of it: the new and changed objects and a
// new cross-reference section (a table when the file's newest section is a table, a stream when it
// is a stream, /Prev to it) are appended. A page that gets a text layer keeps its content as it
// was, wrapped in "q" / "Q" streams (a page shown straightened: the turn follows the "q"),
// followed by the layer's stream; its resources gain the glyphless font.
//
//   TPDFIncrementalUpdate update("in.pdf");          // raises TPDFException with the reason
//   for (each page i without text) update.AddTextLayer(i, words);   // 0-based, view points
//   std::string tail = update.Finish();               // append to a copy of in.pdf's bytes
//
// The original is read through a file stream while the object lives; it is never written to.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "pdf/writer/text_layer.h"

namespace pdf {
class TSmartPDFDocument;
}

namespace pdfwriter {

class TPDFIncrementalUpdate {
public:
    // Reads the file. Raises TPDFException when it cannot be read, is no PDF, is encrypted ("Die
    // Datei ist verschlüsselt"), or has no pages.
    explicit TPDFIncrementalUpdate(const std::string &path);
    ~TPDFIncrementalUpdate();
    TPDFIncrementalUpdate(const TPDFIncrementalUpdate &) = delete;
    TPDFIncrementalUpdate &operator=(const TPDFIncrementalUpdate &) = delete;

    int PageCount() const;
    // The page (0-based) as shown: its crop box and rotation; view width and height are
    // Width x Height, swapped for 90 and 270.
    TPageFrame PageFrame(int index) const;
    // True when the engine finds text on the page (0-based), visible or not: such pages need no
    // layer.
    bool PageHasText(int index) const;
    // True when the file holds signatures (SigFlags, or a signed signature field): an update follows them.
    bool Signed() const;
    // Why the file itself must not get the update (a signature, an e-invoice), or "".
    std::string InPlaceRefusal() const;
    // The original file's size in bytes: the prefix the result keeps.
    std::size_t OriginalSize() const;

    // Queues a text layer for the page (0-based); raises "Out of range" for a bad index. A page
    // given twice gets both layers.
    void AddTextLayer(int index, const std::vector<TOcrWord> &words);
    // Queues a layer that takes the place of the one an earlier update of this kind gave the page
    // (its last content stream, after the wrapped content); any other text of the page stays.
    void ReplaceTextLayer(int index, const std::vector<TOcrWord> &words);
    // Gives the page (0-based) a new picture in place of all it showed: a JPEG (the file's bytes,
    // pixelWidth x pixelHeight, grey or RGB) filling a page of width x height points, upright.
    // The page's boxes and rotation become the picture's; its other entries stay. A layer queued
    // for the page goes over the picture, in its points. Raises "Out of range" for a bad index.
    void ReplacePagePicture(int index, std::string jpeg, int pixelWidth, int pixelHeight, bool grey, double width,
                            double height);
    // Turns the page (0-based) as shown by degrees clockwise (a multiple of 90; its /Rotate grows
    // by them), so that a page scanned sideways or upside down is shown and read upright. Its
    // content stays; a layer queued for it is in points of the page as it will be shown. Raises
    // "Out of range" for a bad index.
    void TurnPage(int index, int degrees);
    // Shows the page's (0-based) content turned by degrees clockwise about the middle of its crop
    // box, as a sheet fed askew is shown straight: its content stays, drawn through that turn ("q"
    // and the turn's "cm" before it), what the turn takes past the box's edge is cut off. A layer
    // queued for the page is in points of the page as it will be shown; a layer that replaces an
    // earlier one of this kind keeps that one's turn and adds this one. Raises "Out of range" for
    // a bad index.
    void StraightenPage(int index, double degrees);
    // Leaves the pages (0-based) out of the page tree; their objects stay in the file, unreached.
    // Raises TPDFException (nothing queued) when the tree names a node twice, a page is written
    // straight into its node, or no page would remain.
    void DropPages(const std::set<int> &indices);
    // For the writers of other changes (form values): the original as the engine reads it, a new
    // object number, and objects appended in the order given. AppendObject replaces the object of
    // that number (or adds it) by a dictionary of the given "/Key value" lines; AppendStream adds a
    // Flate-packed stream whose dictionary gets the given lines too and returns its number.
    pdf::TSmartPDFDocument &Document() const;
    int NewObjectNumber();
    void AppendObject(int number, int generation, const std::string &entries);
    int AppendStream(const std::string &entries, const std::string &data);

    // Gives the stream object (number, generation) new dictionary entries ("/Key value" lines; its
    // Length is added) and data, for the whole file only: a tail keeps the object as the original
    // holds it, whose bytes stay in the file anyway. For a picture stored smaller.
    void ReplaceStream(int number, int generation, const std::string &entries, std::string data);

    // The bytes to append to the original: objects, cross-reference section, trailer. Empty when
    // nothing was queued or appended. Call once.
    std::string Finish();
    // The whole file instead of a tail (whole_file.h): the original's objects that its Root and
    // Info reach, the queued changes and replaced streams in place of what they replace; earlier
    // revisions and what nothing reaches any more stay behind. keepGoing is asked before each
    // object: false ends the work with an empty result. May be called before Finish, which then
    // still gives the tail (without the replaced streams); not after it. Raises TPDFException when
    // the file names no catalog.
    std::string FinishWhole(const std::function<bool()> &keepGoing = {});

private:
    struct TState;
    std::unique_ptr<TState> state_;
};

}  // namespace pdfwriter
