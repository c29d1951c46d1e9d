#pragma once

#include <QImage>

// The pictures a page's barcode is read from: the scan's grey page prepared against the noise
// that hides a code from the reader. Each takes and gives an 8-bit grey picture.
namespace scan {

// A scanner's specks (single pixels far darker or lighter than all around them) brought back into
// the range of their eight neighbours: one speck on a matrix code's finder pattern hides the whole
// code from the reader. Anything two pixels wide keeps its pixels, so a bar of a linear code at
// 200 dpi (two pixels) stays as it is.
QImage Despeckled(const QImage &grey);

// The median of each pixel's 3 by 3 neighbourhood: a poor copy's grey noise (and its specks)
// breaks a code's bars and modules into many runs the reader cannot decode, while a median keeps
// every bar or module at least two pixels wide.
QImage Median3(const QImage &grey);

// How far the light pixels stray from their neighbourhood's median, on average: about 0.1 on a
// clean scan (JPEG's ringing included), 3 for a sensor's faint grain, 7 for a worn feeder's noise
// and 16 for a poor copy's.
double BackgroundNoise(const QImage &grey);

// For a linear code whose bars stand (lying: whose bars lie, the page then turned a quarter so
// they stand): each row the average of eight rows along the bars, one row kept of four, and each
// row stretched to twice its width. Noise averages out along the bars, and where a bar's edge
// falls between two pixels the stretched row keeps the edge where it is instead of rounding it
// to a whole pixel, which at two pixels a module turns a bar into one or three.
QImage LinearCodeRows(const QImage &grey, bool lying);

}  // namespace scan
