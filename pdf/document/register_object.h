#pragma once

namespace pdf {

class TPDFStructure;
class TPDFObject;
class TPDFIndRef;

// Gives obj a number through the structure's register event and returns a new reference to it;
// a structure without the event leaves number and generation at 0.
TPDFIndRef *RegisterIndirectObject(TPDFStructure &structure, TPDFObject *obj);

}  // namespace pdf
